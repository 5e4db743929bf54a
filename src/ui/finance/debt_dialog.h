#pragma once

#include "ui/common/app_context.h"

#include "core/state/ledger_entry.h"

#include <QDialog>

#include <optional>

class AmountField;
class AppState;
class Preferences;
class QLineEdit;

// The add and the edit dialog of a debt: the debtor's name (focused first;
// Enter moves on to the amount) and the amount, which may have decimals. A
// name empty after trimming, or an amount that is not a number above 0, shows
// "يرجى إدخال اسم ومبلغ صحيح" in the dialog, which stays open as typed.
//
// The debtor's phone ("debtPhone") is optional and kept beside the ledger
// (see debt_phones.h).
//
// Controls for tests: "debtName", "debtAmount", "debtCancel", "debtConfirm",
// title "debtDialogTitle".
class DebtDialog final : public QDialog {
    Q_OBJECT
public:
    // Adds a debt when `editing` is empty, otherwise edits the entry at index.
    DebtDialog(const AppContext& ctx, QWidget* messageHost, qsizetype index,
               std::optional<LedgerEntry> editing, QWidget* parent);

private:
    void submit();

    AppContext m_ctx;
    QWidget* m_messageHost = nullptr;
    qsizetype m_index = -1;
    std::optional<LedgerEntry> m_editing;
    QLineEdit* m_name = nullptr;
    AmountField* m_amount = nullptr;
    QLineEdit* m_phone = nullptr;
};
