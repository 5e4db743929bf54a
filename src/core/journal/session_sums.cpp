/*
 * Keeps one row of whole-dinar sums per session or prepaid purchase and adds those rows up in SQL.
 * record writes the row for a single entry; fill finds entries of a period that have no row and
 * passes them to record in one transaction. perDevicePerDay reads only the session_sums table, so
 * a period has to be filled before it is summed, or its missing sessions are silently left out.
 * The three share no state but the database connection they are given.
 */
#include "core/journal/session_sums.h"

#include "core/journal/sqlite_db.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace sessionsums {

namespace {

bool counts(const JournalEntry& entry) {
    return entry.type == JournalEntry::Type::Session || entry.type == JournalEntry::Type::Prepaid;
}

} // namespace

void record(SqliteDb& db, const JournalEntry& entry) {
    if (!counts(entry))
        return;
    // The reference returned on the next line may point into storage, so storage has to live as
    // long as e.
    std::optional<JournalEntry> storage;
    const JournalEntry& e = JournalTotals::inWholeDinars(entry, storage);
    // As SessionTotals::add counts them: a purchase of time paid up front
    // brings its time bought and what it paid, nothing else.
    const bool prepaid = e.type == JournalEntry::Type::Prepaid;
    SqliteDb::Statement s(db, "INSERT OR REPLACE INTO session_sums(number, time, device, kind, "
                              "seconds, play, orders, note, total, discounted, discount, rounding, "
                              "prepaid, prepaid_seconds) "
                              "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // A purchase keeps its bought time in seconds and its payment in total, with the other money
    // columns at zero: 3600 seconds for 5000 dinars is stored as seconds 3600, total 5000, prepaid
    // 1. For a session, the part already paid is held within the time played, so 4000 prepaid
    // seconds against 3600 played are stored as 3600.
    s.bind(1, e.number)
        .bind(2, e.time.toString())
        .bind(3, e.device)
        .bind(4, e.kind)
        .bind(5, e.playSeconds)
        .bind(6, prepaid ? 0.0 : e.playPrice)
        .bind(7, prepaid ? 0.0 : e.linesAmount())
        .bind(8, prepaid ? 0.0 : e.notePrice)
        .bind(9, e.total)
        .bind(10, qint64(!prepaid && e.hasDiscount() ? 1 : 0))
        .bind(11, prepaid ? 0.0 : e.discount)
        .bind(12, prepaid ? 0.0 : e.rounding)
        .bind(13, qint64(prepaid ? 1 : 0))
        .bind(14, prepaid ? qint64(0) : std::clamp<qint64>(e.prepaidSeconds, 0, e.playSeconds));
    s.step();
}

qint64 fill(SqliteDb& db, const LocalDateTime& from, const LocalDateTime& to) {
    {
        // Two index counts say whether any is missing, without reading a row.
        SqliteDb::Statement s(
            db, "SELECT (SELECT count(*) FROM entries INDEXED BY entries_play_time "
                "WHERE type IN ('session', 'prepaid') AND time >= ?1 AND time < ?2) - "
                "(SELECT count(*) FROM session_sums WHERE time >= ?1 AND time < ?2)");
        s.bind(1, from.toString()).bind(2, to.toString());
        // With 120 entries and 117 rows the difference is 3 and the search below runs. An entry
        // that cannot be parsed never gets a row, so its period is searched again on each call.
        if (s.step() && s.integer(0) == 0)
            return 0;
    }
    // Gathered before the write transaction opens, so parsing does not hold the write lock and the
    // reading statement is already finalized.
    QList<JournalEntry> missing;
    {
        SqliteDb::Statement s(db, "SELECT time, json FROM entries e INDEXED BY "
                                  "entries_play_time WHERE type IN ('session', 'prepaid') AND "
                                  "time >= ? AND time < ? AND NOT EXISTS "
                                  "(SELECT 1 FROM session_sums s WHERE s.number = e.number)");
        s.bind(1, from.toString()).bind(2, to.toString());
        while (s.step()) {
            try {
                // The row must carry the time of the entries column: with a different one from the
                // JSON it could fall outside the range, and the two counts above would keep
                // disagreeing.
                JournalEntry e = JournalEntry::fromText(s.text(1));
                // Counted where the index has it.
                if (const std::optional<LocalDateTime> at = LocalDateTime::parse(s.text(0)))
                    e.time = *at;
                missing.append(std::move(e));
            } catch (const std::exception&) {
                // An entry that does not read is left out here as it is everywhere.
            }
        }
    }
    if (missing.isEmpty())
        return 0;
    // IMMEDIATE takes the write lock now rather than at the first insert. SQLite does not nest
    // BEGIN, so fill must not be called inside a transaction.
    db.exec("BEGIN IMMEDIATE");
    try {
        for (const JournalEntry& e : std::as_const(missing))
            record(db, e);
        db.exec("COMMIT");
    } catch (...) {
        // SQLite may already have rolled back by itself, which makes this ROLLBACK fail; that
        // error is dropped so the caller gets the original one.
        try {
            db.exec("ROLLBACK");
        } catch (const SqliteError&) {
        }
        throw;
    }
    return missing.size();
}

// Sessions and purchases share the table and are separated by the prepaid flag, which is 0 or 1. A
// session of 3600 seconds, 600 of them prepaid, and a purchase of 1800 seconds in one group give
// count 2 - 1 = 1, seconds 3600, prepaidCount 1, prepaidBoughtSeconds 1800 and prepaidPlaySeconds
// 600. The income column sums both kinds, so it includes what purchases paid.
QList<DeviceDayTotals> perDevicePerDay(SqliteDb& db, const LocalDateTime& from,
                                       const LocalDateTime& to) {
    // The text form starts with the local date ("2024-03-05T18:07:09.120").
    SqliteDb::Statement s(db, "SELECT substr(time, 1, 10) AS day, device, kind, "
                              "count(*) - sum(prepaid), sum(CASE WHEN prepaid THEN 0 ELSE seconds "
                              "END), sum(play), sum(orders), sum(note), sum(total), "
                              "sum(discounted), sum(discount), sum(rounding), sum(prepaid), "
                              "sum(CASE WHEN prepaid THEN seconds ELSE 0 END), "
                              "sum(CASE WHEN prepaid THEN total ELSE 0 END), sum(prepaid_seconds) "
                              "FROM session_sums "
                              "WHERE time >= ? AND time < ? GROUP BY day, device, kind "
                              "ORDER BY day, device, kind");
    s.bind(1, from.toString()).bind(2, to.toString());
    QList<DeviceDayTotals> rows;
    while (s.step()) {
        DeviceDayTotals row;
        row.date = QDate::fromString(s.text(0), Qt::ISODate);
        row.device = s.text(1);
        row.kind = s.text(2);
        // Columns are read by position from zero, so a change to the SELECT list must be matched
        // here.
        SessionTotals& t = row.sessions;
        t.count = s.integer(3);
        t.seconds = s.integer(4);
        t.playIncome = s.real(5);
        t.ordersIncome = s.real(6);
        t.noteIncome = s.real(7);
        t.income = s.real(8);
        t.discountCount = s.integer(9);
        t.discounts = s.real(10);
        t.rounding = s.real(11);
        t.prepaidCount = s.integer(12);
        t.prepaidBoughtSeconds = s.integer(13);
        t.prepaidIncome = s.real(14);
        t.prepaidPlaySeconds = s.integer(15);
        rows.append(row);
    }
    return rows;
}

} // namespace sessionsums
