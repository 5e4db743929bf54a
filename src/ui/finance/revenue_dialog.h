#pragma once

#include "ui/common/app_context.h"

#include "core/state/ledger_entry.h"

#include <QDialog>

#include <optional>

class AmountField;
class AppState;
class QComboBox;

// The add and the edit dialog of a manual revenue entry: an amount (digits
// only) and the weekday drop-down, which only names the entry ("إيراد يوم
// الخميس"); the entry's date stays the moment it was made. A failed amount
// check shows its red message in the dialog, which stays open.
//
// Controls for tests: "revenueAmount", "revenueWeekday", "revenueCancel",
// "revenueSave", "revenueClose", title "revenueDialogTitle".
class RevenueDialog final : public QDialog {
    Q_OBJECT
public:
    // Adds a new entry when `editing` is empty, otherwise edits that entry.
    RevenueDialog(const AppContext& ctx, QWidget* messageHost, std::optional<LedgerEntry> editing,
                  QWidget* parent);

    // The first weekday name, Saturday first, found anywhere in the
    // description; "السبت" when none is.
    static QString weekdayOf(const QString& description);
    QString selectedWeekday() const;

    void _saveRevenue();
    void _updateRevenue();

private:
    void submit();

    AppContext m_ctx;
    QWidget* m_messageHost = nullptr;
    std::optional<LedgerEntry> m_editing;
    AmountField* m_amount = nullptr;
    QComboBox* m_weekday = nullptr;
};
