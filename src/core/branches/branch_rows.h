#pragma once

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
//    cash, null otherwise), "entry"}.
namespace BranchRows {

nlohmann::ordered_json row(const JournalEntry& entry);
// A JSON array of the entries' rows, as one statement parameter.
QString batch(const QList<JournalEntry>& entries);

} // namespace BranchRows
