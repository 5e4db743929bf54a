#pragma once

#include "ui/common/app_context.h"

#include "core/state/ledger_entry.h"

#include <QDialog>

#include <optional>

class AmountField;
class AppState;
class QComboBox;
class QLineEdit;

// The add and the edit dialog of an expense: type, amount (digits only) and
// an optional description, and where it was paid from: the drawer (the
// default) or elsewhere. The amount is checked before the type; a failed
// check shows its red message in the dialog, which stays open with what was
// typed. Success messages go to the window of messageHost.
//
// Controls for tests: "expenseType", "expenseAmount", "expenseDescription",
// "expensePaidFrom" (0 the drawer, 1 elsewhere), "expenseCancel", "expenseSave", "expenseClose",
// title "expenseDialogTitle".
class ExpenseDialog final : public QDialog {
    Q_OBJECT
public:
    // Adds a new expense when `editing` is empty, otherwise edits that entry.
    ExpenseDialog(const AppContext& ctx, QWidget* messageHost, std::optional<LedgerEntry> editing,
                  QWidget* parent);

    // The icon of an expense type; the whole text must match one of the six
    // known kinds, anything else gets the receipt.
    static char16_t _getExpenseIcon(const QString& type);

    static QString drawerText();
    static QString elsewhereText();

    void _saveExpense();
    void _updateExpense();

private:
    void submit();
    bool paidElsewhere() const;
    // The amount and the trimmed type when both checks pass.
    std::optional<std::pair<double, QString>> checkedFields();

    AppContext m_ctx;
    QWidget* m_messageHost = nullptr;
    std::optional<LedgerEntry> m_editing;
    QLineEdit* m_type = nullptr;
    AmountField* m_amount = nullptr;
    QLineEdit* m_description = nullptr;
    QComboBox* m_paidFrom = nullptr;
};
