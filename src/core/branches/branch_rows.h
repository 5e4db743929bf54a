#pragma once

#include "core/journal/journal.h"
#include "core/journal/journal_entry.h"

#include <QList>
#include <nlohmann/json.hpp>

// The rows a batch sends: each entry's JSON form with the columns the
// owner's figures read, computed here by the program's own day arithmetic
// (JournalTotals), so the server adds up what the day close adds up:
//   {"number", "time", "type", "kind" (the device kind of a session, the
//    walk-in name for walk-in sales and their voids, null otherwise),
//    "takings" (what the entry adds to the day's takings), "categories"
//    ({category: [quantity, amount]}), "expected", "counted" (a close's
//    cash, null otherwise), "entry",
//    "hash", "prev" (the entry's hash and the one before it: its place in
//    the chain), "body" (the text as stored, which the hash covers, so the
//    entry can come back from the server and be verified)}.
namespace BranchRows {

nlohmann::ordered_json row(const JournalEntry& entry);
nlohmann::ordered_json row(const StoredEntry& stored, const QString& previousHash);
// A JSON array of the rows, as one statement parameter; `previousHash`
// is the hash of the entry before the first.
QString batch(const QList<StoredEntry>& entries, const QString& previousHash);

} // namespace BranchRows
