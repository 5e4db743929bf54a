/*
 * Reads and writes the printers' settings and the category mapping in the preferences store, and
 * translates between printer keys and their names. Loading and saving walk the same list of
 * printers and derive each one's stored keys from its name, so the two meet on the same entries. A
 * save notes the store's current values, writes the new ones and commits; if an exception or a
 * refused commit interrupts it, the noted values go back.
 */
#include "core/printing/printer_settings_store.h"

#include "core/common/log.h"
#include "core/preferences/preference_keys.h"
#include "core/printing/print_error.h"

#include <QList>

#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

prefkeys::PrinterSettingKeys keysOf(PrinterKey printer) {
    return prefkeys::printer(PrinterKeys::name(printer));
}

// One stored key's value as the store held it (none when it held nothing),
// and how to put it back.
struct Held {
    std::function<void(Preferences&)> restore;
};

// The lambda captures the setting and its value by copy, because the key set it came from is a
// loop local in holdAll and is gone by the time restore runs. A key that held nothing is removed
// again, so it returns to being unset instead of gaining an explicit value.
template <typename T> Held hold(const Setting<T>& setting, const Preferences& prefs) {
    const std::optional<T> value = setting.stored(prefs);
    return {[setting, value](Preferences& p) {
        if (value)
            setting.write(p, *value);
        else
            setting.remove(p);
    }};
}

// Must cover every key that save writes, or a failed save would leave the new value behind: six
// for each of five printers plus four shared ones, 34 in all.
QList<Held> holdAll(const Preferences& prefs) {
    QList<Held> held;
    for (PrinterKey p : PrinterKeys::all) {
        const prefkeys::PrinterSettingKeys k = keysOf(p);
        held << hold(k.address, prefs) << hold(k.queue, prefs) << hold(k.printsReceipts, prefs)
             << hold(k.connection, prefs) << hold(k.device, prefs) << hold(k.dots, prefs);
    }
    held << hold(prefkeys::useNetworkPrinters, prefs) << hold(prefkeys::cashDrawerOnBill, prefs)
         << hold(prefkeys::cashDrawerOnWalkIn, prefs) << hold(prefkeys::categoryToPrinter, prefs);
    return held;
}

QString errorText(const std::exception& e) {
    if (const auto* pe = dynamic_cast<const PrintError*>(&e))
        return pe->message();
    return QString::fromUtf8(e.what());
}

} // namespace

// These words are part of the stored keys, so changing one makes load look under other keys and
// miss what was saved.
QString PrinterKeys::name(PrinterKey key) {
    switch (key) {
    case PrinterKey::Kitchen:
        return u"kitchen"_s;
    case PrinterKey::Barista:
        return u"barista"_s;
    case PrinterKey::Shisha:
        return u"shisha"_s;
    case PrinterKey::Cashier:
        return u"cashier"_s;
    case PrinterKey::Backup:
        return u"backup"_s;
    }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return u"backup"_s;
}

// The match is exact and case-sensitive: "kitchen" gives Kitchen, "Kitchen" gives none.
std::optional<PrinterKey> PrinterKeys::fromName(const QString& name) {
    for (PrinterKey key : all)
        if (name == PrinterKeys::name(key))
            return key;
    return std::nullopt;
}

PrinterSettings PrinterSettingsStore::load() const {
    // The constructor's defaults, such as the backup printer's receipts being off, are overwritten
    // below, so what an unstored key yields is up to its setting's read.
    PrinterSettings s;
    for (PrinterKey p : PrinterKeys::all) {
        const prefkeys::PrinterSettingKeys k = keysOf(p);
        PrinterRecord& r = s.of(p);
        r.address = k.address.read(m_prefs);
        r.queue = k.queue.read(m_prefs);
        r.printsReceipts = k.printsReceipts.read(m_prefs);
        PrinterConnection& c = r.connection;
        c.kind = PrinterConnection::kindFromName(k.connection.read(m_prefs),
                                                 PrinterConnection::Kind::Ipp);
        c.device = k.device.read(m_prefs);
        // Only the two widths the printers come in; anything else is the 80 mm roll.
        c.dots = k.dots.read(m_prefs) == PrinterConnection::dots72mm ? PrinterConnection::dots72mm
                                                                     : PrinterConnection::dots80mm;
    }
    s.useNetworkPrinters = prefkeys::useNetworkPrinters.read(m_prefs);
    s.drawerOnBill = prefkeys::cashDrawerOnBill.read(m_prefs);
    s.drawerOnWalkIn = prefkeys::cashDrawerOnWalkIn.read(m_prefs);
    return s;
}

// Text that cannot be parsed is logged and treated as no mapping, so a damaged entry does not stop
// the other settings from loading.
CategoryMapping PrinterSettingsStore::loadMapping() const {
    const QString stored = prefkeys::categoryToPrinter.read(m_prefs);
    if (stored.isEmpty() || stored == u"{}"_s)
        return {};
    QString error;
    if (auto mapping = CategoryMapping::fromJson(stored, &error))
        return std::move(*mapping);
    qCWarning(lcPrinting).noquote()
        << QString(u"❌ Error parsing category mapping JSON: "_s + error);
    return {};
}

// On failure `error` is written without a check, so it must not be null.
bool PrinterSettingsStore::save(const PrinterSettings& settings, const CategoryMapping& mapping,
                                QString* error) const {
    // What the store holds now, put back should the commit fail: values that
    // were never stored must not reach the file with a later commit.
    const QList<Held> held = holdAll(m_prefs);
    try {
        for (PrinterKey p : PrinterKeys::all) {
            const prefkeys::PrinterSettingKeys k = keysOf(p);
            const PrinterRecord& r = settings.of(p);
            k.address.write(m_prefs, r.address);
            k.queue.write(m_prefs, r.queue);
            k.printsReceipts.write(m_prefs, r.printsReceipts);
            k.connection.write(m_prefs, PrinterConnection::kindName(r.connection.kind));
            k.device.write(m_prefs, r.connection.device);
            k.dots.write(m_prefs, r.connection.dots);
        }
        prefkeys::useNetworkPrinters.write(m_prefs, settings.useNetworkPrinters);
        prefkeys::cashDrawerOnBill.write(m_prefs, settings.drawerOnBill);
        prefkeys::cashDrawerOnWalkIn.write(m_prefs, settings.drawerOnWalkIn);

        // An encoding failure is only logged and does not fail the save: "{}" is stored, which
        // loadMapping reads as an empty mapping.
        QString json = u"{}"_s;
        try {
            json = mapping.toJson();
        } catch (const std::exception& e) {
            json = u"{}"_s;
            qCWarning(lcPrinting).noquote()
                << QString(u"Error encoding category mapping: "_s + QString::fromUtf8(e.what()));
        }
        prefkeys::categoryToPrinter.write(m_prefs, json);
        // Throwing turns a refused commit into the same path as an exception: message, log, then
        // restore.
        if (!m_prefs.commit())
            throw PrintError(u"تعذر حفظ إعدادات الطابعات في ملف التفضيلات"_s);
        return true;
    } catch (const std::exception& e) {
        *error = errorText(e);
        qCWarning(lcPrinting).noquote() << QString(u"❌ Error saving settings: "_s + *error);
    }
    // Only a failed save gets here. The old values are written back without another commit.
    for (const Held& h : held)
        h.restore(m_prefs);
    return false;
}

// Three keys for each of five printers and the two drawer switches, 17 in all; addresses, queues,
// receipt switches, the network switch and the mapping are not included.
QStringList PrinterSettingsStore::connectionKeys() {
    QStringList list;
    for (PrinterKey p : PrinterKeys::all) {
        const prefkeys::PrinterSettingKeys k = keysOf(p);
        list << k.connection.key() << k.device.key() << k.dots.key();
    }
    list << prefkeys::cashDrawerOnBill.key() << prefkeys::cashDrawerOnWalkIn.key();
    return list;
}
