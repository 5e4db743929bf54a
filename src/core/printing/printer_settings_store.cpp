#include "core/printing/printer_settings_store.h"

#include "core/common/log.h"
#include "core/printing/print_error.h"
#include "core/storage/preferences.h"

#include <QList>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

const QString kUseNetwork = u"use_network_printers"_s;
const QString kDrawerOnBill = u"cash_drawer_on_bill"_s;
const QString kDrawerOnWalkIn = u"cash_drawer_on_walk_in"_s;
const QString kMapping = u"category_to_printer_mapping"_s;

QString keyOf(PrinterKey printer, const char* what) {
    return PrinterKeys::name(printer) + u"_printer_"_s + QLatin1String(what);
}

QString switchKey(PrinterKey printer) {
    return u"print_"_s + PrinterKeys::name(printer) + u"_receipts"_s;
}

enum class Type { Text, Flag, Int };

struct StoredKey {
    QString name;
    Type type;
};

QList<StoredKey> storedKeys() {
    QList<StoredKey> list;
    for (PrinterKey p : PrinterKeys::all)
        list << StoredKey{keyOf(p, "ip"), Type::Text} << StoredKey{keyOf(p, "queue"), Type::Text}
             << StoredKey{switchKey(p), Type::Flag} << StoredKey{keyOf(p, "connection"), Type::Text}
             << StoredKey{keyOf(p, "device"), Type::Text} << StoredKey{keyOf(p, "dots"), Type::Int};
    list << StoredKey{kUseNetwork, Type::Flag} << StoredKey{kDrawerOnBill, Type::Flag}
         << StoredKey{kDrawerOnWalkIn, Type::Flag} << StoredKey{kMapping, Type::Text};
    return list;
}

// One key's value as the store held it; none when it held nothing.
struct Held {
    StoredKey key;
    std::optional<QString> text;
    std::optional<bool> flag;
    std::optional<qint64> number;
};

QString errorText(const std::exception& e) {
    if (const auto* pe = dynamic_cast<const PrintError*>(&e))
        return pe->message();
    return QString::fromUtf8(e.what());
}

} // namespace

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
    return u"backup"_s;
}

std::optional<PrinterKey> PrinterKeys::fromName(const QString& name) {
    for (PrinterKey key : all)
        if (name == PrinterKeys::name(key))
            return key;
    return std::nullopt;
}

PrinterSettings PrinterSettingsStore::load() const {
    PrinterSettings s;
    for (PrinterKey p : PrinterKeys::all) {
        PrinterRecord& r = s.of(p);
        r.address = m_prefs.getString(keyOf(p, "ip")).value_or(r.address);
        r.queue = m_prefs.getString(keyOf(p, "queue")).value_or(r.queue);
        r.printsReceipts = m_prefs.getBool(switchKey(p)).value_or(r.printsReceipts);
        PrinterConnection& c = r.connection;
        c.kind = PrinterConnection::kindFromName(
            m_prefs.getString(keyOf(p, "connection")).value_or(QString()),
            PrinterConnection::Kind::Ipp);
        c.device = m_prefs.getString(keyOf(p, "device")).value_or(QString());
        // Only the two widths the printers come in; anything else is the 80 mm roll.
        const qint64 dots = m_prefs.getInt(keyOf(p, "dots")).value_or(PrinterConnection::dots80mm);
        c.dots = dots == PrinterConnection::dots72mm ? PrinterConnection::dots72mm
                                                     : PrinterConnection::dots80mm;
    }
    s.useNetworkPrinters = m_prefs.getBool(kUseNetwork).value_or(s.useNetworkPrinters);
    s.drawerOnBill = m_prefs.getBool(kDrawerOnBill).value_or(s.drawerOnBill);
    s.drawerOnWalkIn = m_prefs.getBool(kDrawerOnWalkIn).value_or(s.drawerOnWalkIn);
    return s;
}

CategoryMapping PrinterSettingsStore::loadMapping() const {
    const QString stored = m_prefs.getString(kMapping).value_or(u"{}"_s);
    if (stored.isEmpty() || stored == u"{}"_s)
        return {};
    QString error;
    if (auto mapping = CategoryMapping::fromJson(stored, &error))
        return std::move(*mapping);
    qCWarning(lcPrinting).noquote()
        << QString(u"❌ Error parsing category mapping JSON: "_s + error);
    return {};
}

bool PrinterSettingsStore::save(const PrinterSettings& settings, const CategoryMapping& mapping,
                                QString* error) const {
    // What the store holds now, put back should the commit fail: values that
    // were never stored must not reach the file with a later commit.
    QList<Held> held;
    for (const StoredKey& key : storedKeys()) {
        Held h{key, std::nullopt, std::nullopt, std::nullopt};
        switch (key.type) {
        case Type::Text:
            h.text = m_prefs.getString(key.name);
            break;
        case Type::Flag:
            h.flag = m_prefs.getBool(key.name);
            break;
        case Type::Int:
            h.number = m_prefs.getInt(key.name);
            break;
        }
        held.append(h);
    }
    try {
        for (PrinterKey p : PrinterKeys::all) {
            const PrinterRecord& r = settings.of(p);
            m_prefs.setString(keyOf(p, "ip"), r.address);
            m_prefs.setString(keyOf(p, "queue"), r.queue);
            m_prefs.setBool(switchKey(p), r.printsReceipts);
            m_prefs.setString(keyOf(p, "connection"),
                              PrinterConnection::kindName(r.connection.kind));
            m_prefs.setString(keyOf(p, "device"), r.connection.device);
            m_prefs.setInt(keyOf(p, "dots"), r.connection.dots);
        }
        m_prefs.setBool(kUseNetwork, settings.useNetworkPrinters);
        m_prefs.setBool(kDrawerOnBill, settings.drawerOnBill);
        m_prefs.setBool(kDrawerOnWalkIn, settings.drawerOnWalkIn);

        QString json = u"{}"_s;
        try {
            json = mapping.toJson();
        } catch (const std::exception& e) {
            json = u"{}"_s;
            qCWarning(lcPrinting).noquote()
                << QString(u"Error encoding category mapping: "_s + QString::fromUtf8(e.what()));
        }
        m_prefs.setString(kMapping, json);
        if (!m_prefs.commit())
            throw PrintError(u"تعذر حفظ إعدادات الطابعات في ملف التفضيلات"_s);
        return true;
    } catch (const std::exception& e) {
        *error = errorText(e);
        qCWarning(lcPrinting).noquote() << QString(u"❌ Error saving settings: "_s + *error);
    }
    for (const Held& h : held) {
        const bool stored = h.text || h.flag || h.number;
        if (!stored)
            m_prefs.remove(h.key.name);
        else if (h.text)
            m_prefs.setString(h.key.name, *h.text);
        else if (h.flag)
            m_prefs.setBool(h.key.name, *h.flag);
        else
            m_prefs.setInt(h.key.name, *h.number);
    }
    return false;
}

QStringList PrinterSettingsStore::connectionKeys() {
    QStringList list;
    for (PrinterKey p : PrinterKeys::all)
        list << keyOf(p, "connection") << keyOf(p, "device") << keyOf(p, "dots");
    list << kDrawerOnBill << kDrawerOnWalkIn;
    return list;
}
