#pragma once

#include "ui/common/app_context.h"
#include "ui/common/gradient_page.h"

#include <optional>

class Card;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
struct JournalEntry;

// "إغلاق اليوم": the takings of the business day (everything the journal
// holds since the last close), the expenses entered since then and the cash
// the drawer should hold; the cashier types the counted cash and sees the
// difference. Closing records the close in the journal and prints the report
// on the cashier's printer; the recent closes are listed, newest first, each
// with a reprint button, and older ones are added a page at a time. A
// journal that was found damaged shows its notice at the top until the owner
// confirms having seen it.
//
// A sale rebuilds the day's figures only (read from the open day); the
// closes are read again only when a close is recorded.
//
// Controls: "dayStartLabel"; per kind ("Pc", "Arabia", "Table") the labels
// "kindCount_<kind>", "kindHours_<kind>", "kindIncome_<kind>"; "categoryRow"
// (one per category, with "rowCaption" and "categoryAmount"); "walkInValue", "voidsValue",
// "notesValue", "expensesValue", "takingsValue", "expectedCashValue", "countedCashField",
// "cashDifference", "closeDayButton", "closeRow_<number>" with
// "reprintClose_<number>", "closesEmpty", "olderClosesButton";
// "journalProblemBanner" with "journalProblemText" and "journalProblemSeen";
// header "backButton".
class DayCloseScreen final : public GradientPage {
    Q_OBJECT
public:
    explicit DayCloseScreen(const AppContext& ctx, QWidget* parent = nullptr);

    static constexpr int closesPerPage = 10;

    void refresh();
    void refreshDay();
    void refreshCloses();
    void showOlderCloses();
    // The counted cash as typed: a finite number of zero or more.
    std::optional<double> countedCash() const;

    void _closeDay();
    void _reprint(const JournalEntry& close);

private:
    QWidget* buildDay();
    QWidget* closeRow(const JournalEntry& close, QWidget* parent);
    void updateProblem();
    void updateDifference();
    void closeScreen();

    AppContext m_ctx;
    QScrollArea* m_body = nullptr;
    QWidget* m_problem = nullptr;
    QLabel* m_problemText = nullptr;
    QVBoxLayout* m_dayHolder = nullptr;
    QWidget* m_day = nullptr;
    Card* m_closes = nullptr;
    QWidget* m_closesEmpty = nullptr;
    QPushButton* m_older = nullptr;
    qint64 m_oldestShown = 0;
    QLineEdit* m_counted = nullptr;
    QLabel* m_difference = nullptr;
    QPushButton* m_close = nullptr;
    double m_expected = 0.0;
};
