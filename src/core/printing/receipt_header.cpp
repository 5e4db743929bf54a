/*
 * Reads and writes the receipt's heading texts, trimming them both ways so that a blank text
 * counts as not set.
 */
#include "core/printing/receipt_header.h"

#include "core/preferences/preference_keys.h"

ReceiptHeader ReceiptHeader::from(const Preferences& prefs) {
    ReceiptHeader h;
    const QString name = prefkeys::loungeName.read(prefs).trimmed();
    if (!name.isEmpty())
        h.name = name;
    h.phone = prefkeys::loungePhone.read(prefs).trimmed();
    return h;
}

bool ReceiptHeader::store(Preferences& prefs) const {
    const QString n = name.trimmed();
    // The default name is not stored either: from() supplies it when the key is missing.
    if (n.isEmpty() || n == defaultName)
        prefkeys::loungeName.remove(prefs);
    else
        prefkeys::loungeName.write(prefs, n);
    const QString p = phone.trimmed();
    if (p.isEmpty())
        prefkeys::loungePhone.remove(prefs);
    else
        prefkeys::loungePhone.write(prefs, p);
    return prefs.commit();
}
