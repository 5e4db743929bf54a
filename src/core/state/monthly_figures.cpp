#include "core/state/monthly_figures.h"

QList<LedgerEntry> MonthlyFigures::entriesOfMonth(const QList<LedgerEntry>& ledger, int year,
                                                  int month) {
    QList<LedgerEntry> out;
    for (const LedgerEntry& e : ledger) {
        const auto date = e.date();
        if (date && date->year() == year && date->month() == month)
            out.append(e);
    }
    return out;
}

double MonthlyFigures::sumOfMonth(const QList<LedgerEntry>& ledger, int year, int month) {
    double sum = 0.0;
    for (const LedgerEntry& e : entriesOfMonth(ledger, year, month))
        sum += e.amount();
    return sum;
}

double MonthlyFigures::netProfit(const QList<LedgerEntry>& revenues,
                                 const QList<LedgerEntry>& expenses, int year, int month) {
    return sumOfMonth(revenues, year, month) - sumOfMonth(expenses, year, month);
}

QString MonthlyFigures::monthKey(const QDate& date) {
    return QString::asprintf("%04d-%02d", date.year(), date.month());
}
