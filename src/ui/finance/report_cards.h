#pragma once

#include "core/journal/month_takings.h"

#include <QString>

#include <optional>

class QWidget;
class TapCard;

// The figures of one report month, as the reports screen draws them.
struct ReportFigures {
    QString monthName;
    int year = 0;
    double revenue = 0.0;  // R
    double expenses = 0.0; // E
    qsizetype closedMonths = 0;
    // The month's takings from the sales journal; none where no journal is kept.
    std::optional<MonthTakings> takings;

    double net() const { return revenue - expenses; }
    // Heading text: month name, a blank and the year.
    QString monthYear() const { return monthName + u' ' + QString::number(year); }
};

// The cards of the reports screen, drawn from the figures alone.
//
// Object names for tests: "summaryCard" with "summaryTitle", "summaryRevenue",
// "summaryExpenses", "summaryNet"; "monthlyRevenueCard" with
// "monthlyRevenueValue"; "netProfitCard" with "netProfitIcon" (property
// "glyph"), "netProfitWord", "netProfitValue", "netProfitBand";
// "monthlyExpensesCard" with "monthlyExpensesValue"; "completedMonthsButton"
// with "completedMonthsCount"; "monthTakingsCard" with "monthTakingsValue" and
// "monthTakingsDetail" (only with a journal). Coloured texts carry their colour's name in the
// property "tone".
namespace reportcards {

QWidget* buildFinancialSummary(const ReportFigures& f, QWidget* parent);
TapCard* buildMonthlyRevenue(const ReportFigures& f, QWidget* parent);
QWidget* buildNetProfitSection(const ReportFigures& f, QWidget* parent);
TapCard* buildExpensesSection(const ReportFigures& f, QWidget* parent);
TapCard* buildCompletedMonthsButton(const ReportFigures& f, QWidget* parent);
// The month's takings from the sales journal, a line of its own beside the
// ledgers' figures (which it is not part of).
QWidget* buildMonthTakings(const MonthTakings& takings, QWidget* parent);

} // namespace reportcards
