#include "core/journal/day_close.h"

#include "core/journal/journal.h"

DayCloseFigures DayClose::openDay(const Journal& journal) {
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
    } else if (!f.entries.isEmpty()) {
        f.dayStart = f.entries.first().time;
    }
    f.expenses = f.totals.drawerExpenses;
    f.expenseCount = f.totals.drawerExpenseCount;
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

AppendResult DayClose::close(Journal& journal, double countedCash) {
    if (!journal.isLoaded() && !journal.load())
        return AppendResult::failure(journal.openError());
    const DayCloseFigures f = openDay(journal);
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
