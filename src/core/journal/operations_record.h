#pragma once

#include "core/journal/journal_entry.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class Journal;

// The owner's record of operations: the journal's entries of one day, by
// account and kind, each with a one-line summary, and the same as CSV.
namespace operationsrecord {

struct Filter {
    QDate day;
    QString account;                        // empty: every account
    std::optional<JournalEntry::Type> type; // none: every kind
};

// The kind as the owner reads it ("جلسة", "حذف طلب", ...).
QString kindTitle(JournalEntry::Type type);
// What the entry was, in one line (device, item, amount).
QString summary(const JournalEntry& entry);

// The day's entries (00:00 to 00:00) that pass the filter, by number.
QList<JournalEntry> read(const Journal& journal, const Filter& filter);
// The accounts named in these entries, in the order first seen.
QStringList accounts(const QList<JournalEntry>& entries);

// One header line, then one line per entry: number, time, kind, account,
// approved by, summary, the entry's stored text. Cells are quoted; a cell
// that a spreadsheet would take for a formula is led by an apostrophe.
QByteArray csv(const QList<JournalEntry>& entries);

} // namespace operationsrecord
