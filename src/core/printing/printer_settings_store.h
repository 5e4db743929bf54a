#pragma once

#include "core/printing/category_mapping.h"
#include "core/printing/printer_settings.h"

#include <QStringList>

class Preferences;

// The printers' settings in the preferences store: per printer
// "<printer>_printer_ip", "<printer>_printer_queue", "print_<printer>_receipts",
// "<printer>_printer_connection", "<printer>_printer_device",
// "<printer>_printer_dots"; and "use_network_printers", "cash_drawer_on_bill",
// "cash_drawer_on_walk_in", "category_to_printer_mapping".
class PrinterSettingsStore {
public:
    explicit PrinterSettingsStore(Preferences& prefs) : m_prefs(prefs) {}

    // What is stored, the defaults for what is not. A printer without a
    // stored kind keeps printing as before the kinds existed (the IPP kind:
    // its address with network printing on, its queue otherwise).
    PrinterSettings load() const;
    // The stored mapping; empty when none is stored or it cannot be read.
    CategoryMapping loadMapping() const;
    // Writes both and commits; on failure puts every key back as it was
    // (keys that were never stored are removed again) and says why.
    bool save(const PrinterSettings& settings, const CategoryMapping& mapping,
              QString* error) const;

    // The keys of the connection kinds and the cash drawer.
    static QStringList connectionKeys();

private:
    Preferences& m_prefs;
};
