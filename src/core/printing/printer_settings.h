#pragma once

#include "core/printing/printer_connection.h"

#include <QString>

#include <array>
#include <cstddef>
#include <optional>

// The lounge's five printers, in the order their records are kept.
enum class PrinterKey { Kitchen, Barista, Shisha, Cashier, Backup };

namespace PrinterKeys {
inline constexpr std::size_t count = 5;
inline constexpr std::array<PrinterKey, count> all{PrinterKey::Kitchen, PrinterKey::Barista,
                                                   PrinterKey::Shisha, PrinterKey::Cashier,
                                                   PrinterKey::Backup};
// "kitchen", "barista", "shisha", "cashier", "backup": the printer's name in
// its stored keys and in the category mapping.
QString name(PrinterKey key);
std::optional<PrinterKey> fromName(const QString& name);
} // namespace PrinterKeys

// One printer's stored settings, each under "<printer>_printer_…" keys of
// its own (see PrinterSettingsStore).
struct PrinterRecord {
    QString address;
    // The system queue; empty means the system's default queue.
    QString queue;
    bool printsReceipts = true;
    // How its receipts travel.
    PrinterConnection connection;

    friend bool operator==(const PrinterRecord&, const PrinterRecord&) = default;
};

// The printers' records, the network switch and the cash drawer's switches.
struct PrinterSettings {
    PrinterSettings() { of(PrinterKey::Backup).printsReceipts = false; }

    std::array<PrinterRecord, PrinterKeys::count> printers;
    bool useNetworkPrinters = false;
    // The drawer opens when a bill is printed for a device being emptied, and
    // when a walk-in basket is saved.
    bool drawerOnBill = true;
    bool drawerOnWalkIn = true;

    PrinterRecord& of(PrinterKey key) { return printers[static_cast<std::size_t>(key)]; }
    const PrinterRecord& of(PrinterKey key) const {
        return printers[static_cast<std::size_t>(key)];
    }
    // By name ("kitchen", ...); the backup printer's for an unknown name.
    PrinterRecord& of(const QString& name) {
        return of(PrinterKeys::fromName(name).value_or(PrinterKey::Backup));
    }
    const PrinterRecord& of(const QString& name) const {
        return of(PrinterKeys::fromName(name).value_or(PrinterKey::Backup));
    }

    friend bool operator==(const PrinterSettings&, const PrinterSettings&) = default;
};
