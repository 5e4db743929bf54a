#include "core/printing/printer_connection.h"

#include "core/storage/preferences.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

const QString kDrawerOnBill = u"cash_drawer_on_bill"_s;
const QString kDrawerOnWalkIn = u"cash_drawer_on_walk_in"_s;

QString keyOf(const QString& printer, const char* what) {
    return printer + u"_printer_"_s + QLatin1String(what);
}

} // namespace

QString PrinterConnection::kindName(Kind kind) {
    switch (kind) {
    case Kind::Queue:
        return u"queue"_s;
    case Kind::Ipp:
        return u"ipp"_s;
    case Kind::EscPosNetwork:
        return u"escpos_network"_s;
    case Kind::EscPosUsb:
        return u"escpos_usb"_s;
    }
    return u"ipp"_s;
}

PrinterConnection::Kind PrinterConnection::kindFromName(const QString& name, Kind fallback) {
    for (Kind k : {Kind::Queue, Kind::Ipp, Kind::EscPosNetwork, Kind::EscPosUsb})
        if (name == kindName(k))
            return k;
    return fallback;
}

const QStringList& PrinterConnections::keys() {
    static const QStringList list{u"kitchen"_s, u"barista"_s, u"shisha"_s, u"cashier"_s,
                                  u"backup"_s};
    return list;
}

PrinterConnection& PrinterConnections::of(const QString& key) {
    if (key == u"kitchen"_s)
        return kitchen;
    if (key == u"barista"_s)
        return barista;
    if (key == u"shisha"_s)
        return shisha;
    if (key == u"cashier"_s)
        return cashier;
    return backup;
}

const PrinterConnection& PrinterConnections::of(const QString& key) const {
    return const_cast<PrinterConnections*>(this)->of(key);
}

PrinterConnections PrinterConnections::load(const Preferences& prefs) {
    PrinterConnections all;
    for (const QString& key : keys()) {
        PrinterConnection& c = all.of(key);
        c.kind = PrinterConnection::kindFromName(
            prefs.getString(keyOf(key, "connection")).value_or(QString()),
            PrinterConnection::Kind::Ipp);
        c.device = prefs.getString(keyOf(key, "device")).value_or(QString());
        // Only the two widths the printers come in; anything else is the 80 mm roll.
        const qint64 dots = prefs.getInt(keyOf(key, "dots")).value_or(PrinterConnection::dots80mm);
        c.dots = dots == PrinterConnection::dots72mm ? PrinterConnection::dots72mm
                                                     : PrinterConnection::dots80mm;
    }
    all.drawerOnBill = prefs.getBool(kDrawerOnBill).value_or(true);
    all.drawerOnWalkIn = prefs.getBool(kDrawerOnWalkIn).value_or(true);
    return all;
}

QStringList PrinterConnections::textKeys() {
    QStringList list;
    for (const QString& key : keys())
        list << keyOf(key, "connection") << keyOf(key, "device");
    return list;
}

QStringList PrinterConnections::intKeys() {
    QStringList list;
    for (const QString& key : keys())
        list << keyOf(key, "dots");
    return list;
}

QStringList PrinterConnections::flagKeys() {
    return {kDrawerOnBill, kDrawerOnWalkIn};
}

void PrinterConnections::save(Preferences& prefs) const {
    for (const QString& key : keys()) {
        const PrinterConnection& c = of(key);
        prefs.setString(keyOf(key, "connection"), PrinterConnection::kindName(c.kind));
        prefs.setString(keyOf(key, "device"), c.device);
        prefs.setInt(keyOf(key, "dots"), c.dots);
    }
    prefs.setBool(kDrawerOnBill, drawerOnBill);
    prefs.setBool(kDrawerOnWalkIn, drawerOnWalkIn);
}
