#pragma once

#include "ui/app/app_context.h"
#include "ui/common/gradient_page.h"

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
struct JournalEntry;

// "إغلاق اليوم": the takings of the business day (everything the journal
// holds since the last close), the expenses entered since then and the cash
// the drawer should hold; the cashier types the counted cash and sees the
// difference. Closing records the close in the journal and prints the report
// on the cashier's printer; earlier closes are listed, newest first, each
// with a reprint button.
//
// Controls: "dayStartLabel"; per kind ("Pc", "Arabia", "Table") the labels
// "kindCount_<kind>", "kindHours_<kind>", "kindIncome_<kind>"; "categoryRow"
// (one per category, with "rowCaption" and "categoryAmount"); "walkInValue", "voidsValue",
// "notesValue", "expensesValue", "takingsValue", "expectedCashValue", "countedCashField",
// "cashDifference", "closeDayButton", "closeRow_<number>" with
// "reprintClose_<number>", "closesEmpty"; header "backButton".
class DayCloseScreen final : public GradientPage {
    Q_OBJECT
public:
    explicit DayCloseScreen(const AppContext& ctx, QWidget* parent = nullptr);

    void refresh();
    // The counted cash as typed: a finite number of zero or more.
    std::optional<double> countedCash() const;

    void _closeDay();
    void _reprint(const JournalEntry& close);

private:
    QWidget* buildDay();
    QWidget* buildCloses();
    void updateDifference();
    void closeScreen();

    AppContext m_ctx;
    QScrollArea* m_body = nullptr;
    QLineEdit* m_counted = nullptr;
    QLabel* m_difference = nullptr;
    QPushButton* m_close = nullptr;
    double m_expected = 0.0;
};
