#pragma once

#include "core/journal/journal.h"
#include "core/journal/journal_totals.h"

#include <QList>

#include <optional>

class Journal;

// The figures of one business day: from the previous close to the close
// (or to now, for the open day). The day runs from close to close, not from
// midnight. Everything comes from the journal: the expenses are the drawer
// expenses journalled in the day (the ledger itself may have been emptied by
// a month closing since).
struct DayCloseFigures {
    QList<JournalEntry> entries;
    DayTotals totals;
    std::optional<LocalDateTime> dayStart; // none: a first day with no entry yet
    qint64 previousClose = 0;
    double expenses = 0.0;
    qint64 expenseCount = 0;
    QString readError; // the journal could not be read: the figures are incomplete

    double expectedCash() const { return totals.expectedCash(expenses); }
};

class DayClose {
public:
    // The day as it stands.
    static DayCloseFigures openDay(const Journal& journal);
    // The day an earlier close closed, with the expenses it recorded.
    static DayCloseFigures closedDay(const Journal& journal, const JournalEntry& close);
    // Records the close of the open day with the counted cash; the next day
    // starts empty. The failure's reason when it was not stored (also when
    // the open day could not be read: a close must not record figures it
    // did not see).
    static AppendResult close(Journal& journal, double countedCash);
};
