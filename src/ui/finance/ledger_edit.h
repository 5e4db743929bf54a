#pragma once

#include "core/state/ledger_entry.h"

#include <QList>
#include <QString>

// Helpers of the finance dialogs that edit ledger entries.
namespace ledgeredit {

// The entry's "amount" in its shortest text form (750.0), or for a field
// that takes digits only without the ".0" of a whole amount (750); `missing`
// when the entry has no numeric amount.
QString amountText(const LedgerEntry& entry, const QString& missing, bool digitsOnly = false);

// `fresh` with the "date" of `old` as it is stored (an edit keeps the date,
// even one this program cannot read); the current time when old has none.
LedgerEntry withDateOf(const LedgerEntry& old, const LedgerEntry& fresh, const LocalDateTime& now);

// Whether that very entry (not an equal one) is in the ledger.
bool holds(const QList<LedgerEntry>& ledger, const LedgerEntry& entry);

} // namespace ledgeredit
