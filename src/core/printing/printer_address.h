#pragma once

#include <QString>

#include <optional>

// A network printer's address as the cashier types it: an IPv4 address or a
// host name with an optional port ("192.168.1.50", "kitchen-printer:631"), or
// a full IPP address with its own path ("ipp://192.168.1.50/ipp/print").
// Nothing else is accepted, so an address can only ever name an IPP printer.
class PrinterAddress final {
public:
    // The characters an address field takes while typing.
    static QString allowedCharacters();

    static bool isValid(const QString& address);
    // The IPP address receipts are sent to: "ipp://<host>[:port]/ipp/print"
    // for the short form, the address itself when given in full; none when
    // the address is not valid.
    static std::optional<QString> toUri(const QString& address);
};
