#pragma once

#include <QString>

// How one printer's receipts travel. The address and the network switch keep
// their meaning for the IPP kind: the address while network printing is on,
// the printer's system queue otherwise. A thermal printer on the network is
// always reached at its address: the queue cannot print its picture.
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
