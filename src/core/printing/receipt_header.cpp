/*
 * Keeps the receipt's name and phone in the preferences, trimming both ways; an absent key stands
 * for the default name or for no phone.
 */
#include "core/printing/receipt_header.h"

#include "core/storage/preferences.h"

ReceiptHeader ReceiptHeader::from(const Preferences& prefs) {
    ReceiptHeader h;
    const QString name = prefs.getString(nameKey).value_or(QString()).trimmed();
    if (!name.isEmpty())
        h.name = name;
    h.phone = prefs.getString(phoneKey).value_or(QString()).trimmed();
    return h;
}

bool ReceiptHeader::store(Preferences& prefs) const {
    const QString n = name.trimmed();
    // The default is not written either, as a missing key reads back as defaultName.
    if (n.isEmpty() || n == defaultName)
        prefs.remove(nameKey);
    else
        prefs.setString(nameKey, n);
    const QString p = phone.trimmed();
    if (p.isEmpty())
        prefs.remove(phoneKey);
    else
        prefs.setString(phoneKey, p);
    return prefs.commit();
}
