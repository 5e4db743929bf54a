#pragma once

#include "core/printing/print_run.h"
#include "core/printing/printer_settings.h"
#include "core/printing/receipt_layout.h"

#include <optional>

// The connection kinds' part of choosing where a printer's receipts go; the
// printer service keeps the queue and IPP paths as they were.
namespace PrinterRoutes {

// The stored address of printer `key` ("kitchen", ...).
QString addressOf(const PrinterSettings& s, const QString& key);

// Whether the printer may go to its address over IPP (with network printing
// on and an address): not when its kind says the system queue or thermal.
bool ippAllowed(const PrinterSettings& s, const QString& key);

// The thermal printer's target, when its receipts go to one: on the network
// only with network printing on and an address; on USB always. A target that
// cannot be used carries the reason in `refusal`.
std::optional<PrintTarget> thermalTarget(const PrinterSettings& s, const QString& key,
                                         QString* refusal);

// "host" or "host:port" (9100 unless given); none for anything else.
std::optional<std::pair<QString, int>> thermalAddress(const QString& address);

// The receipt as ESC/POS for printer `key` when it is thermal: reset, the
// drawer pulse when asked, the picture at the printer's dots, feed and cut,
// drawn by the job's `make` where it is handed over.
std::optional<PrintJob> thermalJob(const PrinterSettings& s, const QString& key,
                                   const QString& printerWord,
                                   const ReceiptLayout::Content& content, bool openDrawer);

// The drawer pulse alone, on the cashier's printer; a job whose refusal says
// why when that printer is not thermal.
PrintJob drawerJob(const PrinterSettings& s, const QString& printerWord);

} // namespace PrinterRoutes
