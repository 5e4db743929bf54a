#pragma once

#include "core/common/local_date_time.h"
#include "core/journal/journal_totals.h"

class SqliteDb;

// The money of each closed session (and each purchase of time paid up
// front) in whole dinars, in a table of its own
// beside the entries ("session_sums", indexed by time), so the statistics
// sum a month in SQL instead of reading and parsing every entry of it. Each
// row is worked out once from its entry, with JournalTotals::inWholeDinars:
// when the entry is appended, or, for entries recorded before the table
// existed or brought in another way (a restore, entries taken back), the
// first time a period that holds them is summed.
namespace sessionsums {

// Adds the session's or purchase's row (nothing for other entries); inside
// the caller's transaction.
void record(SqliteDb& db, const JournalEntry& entry);

// Rows for the sessions recorded at or after from and before to that have
// none yet, in one transaction. How many were added.
qint64 fill(SqliteDb& db, const LocalDateTime& from, const LocalDateTime& to);

// The sessions recorded at or after from and before to, per local date,
// device and kind, ordered by date, then device, then kind; the rows must be
// filled first.
QList<DeviceDayTotals> perDevicePerDay(SqliteDb& db, const LocalDateTime& from,
                                       const LocalDateTime& to);

} // namespace sessionsums
