/*
 * Keeps the phone numbers in one JSON preference, looked up by a key made from the debt; a write
 * first drops the keys that the given ledger no longer has.
 */
#include "ui/finance/debt_phones.h"

#include "core/preferences/preference_keys.h"
#include "core/preferences/preferences.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// A debt's own date (to the microsecond) and its debtor's name.
QString keyOf(const LedgerEntry& debt) {
    return debt.text("date") + u'|' + debt.text("name");
}

QJsonObject stored(const Preferences& prefs) {
    // A value that is empty or not valid JSON parses to an empty object, so lookups then give an
    // empty string.
    return QJsonDocument::fromJson(prefkeys::debtPhones.read(prefs).toUtf8()).object();
}

} // namespace

namespace debtphones {

QString of(const Preferences& prefs, const LedgerEntry& debt) {
    return stored(prefs).value(keyOf(debt)).toString();
}

bool set(Preferences& prefs, const LedgerEntry& debt, const QString& phone,
         const QList<LedgerEntry>& ledger) {
    const QString key = keyOf(debt);
    QJsonObject phones = stored(prefs);
    QSet<QString> live;
    for (const LedgerEntry& e : ledger)
        live.insert(keyOf(e));
    // Pruned before the insert, so this debt's number is kept even when the ledger passed in lacks
    // it.
    for (const QString& key : phones.keys())
        if (!live.contains(key))
            phones.remove(key);
    if (phone.trimmed().isEmpty())
        phones.remove(key);
    else
        phones.insert(key, phone.trimmed());
    prefkeys::debtPhones.write(
        prefs, QString::fromUtf8(QJsonDocument(phones).toJson(QJsonDocument::Compact)));
    return prefs.commit();
}

} // namespace debtphones
