#pragma once

#include "core/state/ledger_entry.h"

#include <QList>
#include <QString>

class Preferences;

// A debtor's phone number, kept beside the debt ledger rather than inside its
// entries (whose stored form has fixed keys): the preference "debt_phones",
// a JSON object from a debt's recorded date (its own, to the microsecond) and
// debtor's name to the number. The edit dialog writes the number again under
// the edited name; numbers of debts no longer in the ledger are dropped at
// the next write.
namespace debtphones {

QString of(const Preferences& prefs, const LedgerEntry& debt);
// Stores (or, for an empty number, removes) the debt's phone; false when
// the preferences could not be written.
bool set(Preferences& prefs, const LedgerEntry& debt, const QString& phone,
         const QList<LedgerEntry>& ledger);

} // namespace debtphones
