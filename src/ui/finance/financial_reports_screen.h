#pragma once

#include "core/auth/staff_role.h"
#include "core/common/local_date_time.h"
#include "core/journal/month_takings.h"
#include "core/state/ledger_entry.h"
#include "ui/common/app_context.h"

#include <QWidget>

#include <optional>

class QScrollArea;
struct ReportFigures;

// The monthly books: revenue, expenses and net profit of the report month,
// the monthly expense and revenue dialogs with their add / edit / delete
// dialogs, the closed months, and the closing of a month. Every figure is
// computed from AppState's ledgers on each draw; every change goes through
// its ledger operations. Where the sales journal is kept, a line of its own
// shows the report month's takings from it (read when the screen opens, when
// the journal records something and when the month moves; never per clock
// tick).
//
// The report month is the one of the moment the screen opens; only closing a
// month moves it (to the month of the closing moment), so a screen left open
// over a month's end keeps its month.
//
// Controls for tests: "backButton", "addMonthButton", the cards of
// report_cards.h; dialogs "monthlyExpensesDialog", "monthlyRevenueDialog",
// "completedMonthsDialog", "expenseDialog", "revenueDialog".
class FinancialReportsScreen final : public QWidget {
    Q_OBJECT
public:
    explicit FinancialReportsScreen(const AppContext& ctx, QWidget* parent = nullptr);

    const LocalDateTime& reportDate() const { return m_reportDate; }
    ReportFigures figures() const;

    void _showCompletedMonthsDialog();
    void _showMonthlyExpensesDialog();
    void _showMonthlyRevenueDialog();
    // Dialogs opened from a monthly dialog sit over it (`over`), else over
    // the screen.
    void _showAddExpenseDialog(QWidget* over = nullptr);
    void _editExpense(const LedgerEntry& entry, QWidget* over = nullptr);
    void _deleteExpense(const LedgerEntry& entry, QWidget* over = nullptr);
    void _showAddRevenueDialog(QWidget* over = nullptr);
    void _editRevenue(const LedgerEntry& entry, QWidget* over = nullptr);
    void _deleteRevenue(const LedgerEntry& entry, QWidget* over = nullptr);
    // The closing confirmation; on yes, _completeCurrentMonth.
    void _addNewMonth();
    void _completeCurrentMonth();

private:
    // Empty when the account at the counter may do it, else the reason.
    QString lockedReason(StaffAction action) const;
    // Says the reason and answers true when it may not.
    bool refused(StaffAction action);
    void refresh();
    void readTakings();
    QWidget* buildBody(const ReportFigures& f);
    void closeScreen();

    AppContext m_ctx;
    LocalDateTime m_reportDate;
    QScrollArea* m_body = nullptr;
    QString m_shown;
    std::optional<MonthTakings> m_takings;
};
