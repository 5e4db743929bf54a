#include "core/journal/month_takings.h"

#include "core/journal/journal.h"
#include "core/journal/journal_totals.h"

MonthTakings MonthTakings::of(const QList<JournalEntry>& entries) {
    const DayTotals d = JournalTotals::summarize(entries);
    MonthTakings t;
    t.sessions = d.sessions.count;
    t.play = d.sessions.playIncome;
    t.prepaid = d.sessions.prepaidIncome;
    t.orders = d.sessions.ordersIncome + d.sessions.noteIncome;
    t.walkIn = d.walkInAmount - d.walkInVoidAmount + d.walkInEditAmount;
    t.adjustments = d.sessions.rounding - d.sessions.discounts;
    t.total = d.takings();
    return t;
}

MonthTakings MonthTakings::ofMonth(const Journal& journal, int year, int month, QString* error) {
    const LocalDateTime from(year, month, 1, 0, 0);
    const int nextYear = month == 12 ? year + 1 : year;
    const int nextMonth = month == 12 ? 1 : month + 1;
    const LocalDateTime to(nextYear, nextMonth, 1, 0, 0);
    const QList<JournalEntry> entries = journal.between(from, to);
    if (error)
        *error = journal.readError();
    return of(entries);
}
