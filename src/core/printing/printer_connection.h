#pragma once

#include <QString>
#include <QStringList>

class Preferences;

// How one printer's receipts travel. The address and the network switch keep
// their meaning: the address-based kinds use the address only while network
// printing is on, and go to the printer's system queue otherwise.
struct PrinterConnection {
    enum class Kind {
        Queue,         // a PDF to the system queue, never to the address
        Ipp,           // a PDF to the address over IPP (to the queue without one)
        EscPosNetwork, // ESC/POS raster to the address ("host" or "host:port", 9100 unless given)
        EscPosUsb,     // ESC/POS raster written to the device file `device`
    };

    // Dots across the head at 203 dpi: 80 mm paper and 72 mm paper.
    static constexpr int dots80mm = 576;
    static constexpr int dots72mm = 512;

    // The default keeps the behaviour from before the kinds existed.
    Kind kind = Kind::Ipp;
    QString device;
    int dots = dots80mm;

    bool isThermal() const { return kind == Kind::EscPosNetwork || kind == Kind::EscPosUsb; }

    // Stored names of the kinds ("queue", "ipp", "escpos_network", "escpos_usb").
    static QString kindName(Kind kind);
    static Kind kindFromName(const QString& name, Kind fallback);

    friend bool operator==(const PrinterConnection&, const PrinterConnection&) = default;
};

// The connection of each of the five printers, and when the cashier's printer
// opens the cash drawer. Stored under keys of their own beside the printers'
// addresses and queues: "<printer>_printer_connection",
// "<printer>_printer_device", "<printer>_printer_dots", "cash_drawer_on_bill",
// "cash_drawer_on_walk_in".
struct PrinterConnections {
    PrinterConnection kitchen;
    PrinterConnection barista;
    PrinterConnection shisha;
    PrinterConnection cashier;
    PrinterConnection backup;
    // The drawer opens when a bill is printed for a device being emptied, and
    // when a walk-in basket is saved.
    bool drawerOnBill = true;
    bool drawerOnWalkIn = true;

    // By printer key ("kitchen", ...); the backup printer's for an unknown key.
    PrinterConnection& of(const QString& key);
    const PrinterConnection& of(const QString& key) const;

    // Reads what is stored; a printer without a stored kind keeps printing as
    // before the kinds existed (the IPP kind: its address with network
    // printing on, its queue otherwise).
    static PrinterConnections load(const Preferences& prefs);
    void save(Preferences& prefs) const;
    // The keys save() writes, by the type of their value, so that a failed
    // save can put the store back as it was.
    static QStringList textKeys();
    static QStringList intKeys();
    static QStringList flagKeys();

    static const QStringList& keys();

    friend bool operator==(const PrinterConnections&, const PrinterConnections&) = default;
};
