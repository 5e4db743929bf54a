#include "core/journal/day_close.h"

#include "core/journal/journal.h"

#include <cmath>

DayCloseFigures DayClose::openDay(const Journal& journal, const QList<LedgerEntry>& expenses) {
    DayCloseFigures f;
    f.entries = journal.openDay();
    f.readError = journal.readError();
    f.totals = JournalTotals::summarize(f.entries);
    const std::optional<JournalEntry> last = journal.lastClose();
    if (f.readError.isEmpty())
        f.readError = journal.readError();
    if (last) {
        f.previousClose = last->number;
        f.dayStart = last->time;
        f.expensesSince = last->time;
    } else {
        if (!f.entries.isEmpty())
            f.dayStart = f.entries.first().time;
        const QDate first = f.dayStart ? f.dayStart->date() : LocalDateTime::now().date();
        f.expensesSince = LocalDateTime(first.year(), first.month(), first.day());
    }
    for (const LedgerEntry& e : expenses) {
        const std::optional<LocalDateTime> date = e.date();
        // A first day counts from its midnight on; later days strictly after the close.
        const bool inDay =
            date && (f.previousClose == 0 ? *date >= f.expensesSince : *date > f.expensesSince);
        if (!inDay || !std::isfinite(e.amount()))
            continue;
        f.expenses += e.amount();
        ++f.expenseCount;
    }
    return f;
}

DayCloseFigures DayClose::closedDay(const Journal& journal, const JournalEntry& close) {
    DayCloseFigures f;
    f.entries = journal.dayClosedBy(close);
    f.readError = journal.readError();
    f.totals = JournalTotals::summarize(f.entries);
    f.dayStart = close.dayStart;
    f.previousClose = close.previousClose;
    f.expenses = close.expenses;
    f.expenseCount = close.expenseCount;
    return f;
}

AppendResult DayClose::close(Journal& journal, const QList<LedgerEntry>& expenses,
                             double countedCash) {
    if (!journal.isLoaded() && !journal.load())
        return AppendResult::failure(journal.openError());
    const DayCloseFigures f = openDay(journal, expenses);
    if (!f.readError.isEmpty())
        return AppendResult::failure(f.readError);
    JournalEntry e;
    e.type = JournalEntry::Type::Close;
    e.dayStart = f.dayStart;
    e.previousClose = f.previousClose;
    e.expenses = f.expenses;
    e.expenseCount = f.expenseCount;
    e.expectedCash = f.expectedCash();
    e.countedCash = countedCash;
    return journal.append(e);
}
