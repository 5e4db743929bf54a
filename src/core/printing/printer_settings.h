#pragma once

#include "core/printing/printer_connection.h"

#include <QString>

// The printers' addresses, queues and switches as stored in the preferences.
// An empty queue means the system's default queue.
struct PrinterSettings {
    QString kitchenPrinterIp;
    QString baristaPrinterIp;
    QString shishaPrinterIp;
    QString cashierPrinterIp;
    QString backupPrinterIp;
    bool useNetworkPrinters = false;
    bool printKitchenReceipts = true;
    bool printBaristaReceipts = true;
    bool printShishaReceipts = true;
    bool printCashierReceipts = true;
    bool printBackupReceipts = false;
    QString kitchenPrinterQueue;
    QString baristaPrinterQueue;
    QString shishaPrinterQueue;
    QString cashierPrinterQueue;
    QString backupPrinterQueue;
    // How each printer's receipts travel, and the cash drawer's switches.
    PrinterConnections connections;

    friend bool operator==(const PrinterSettings&, const PrinterSettings&) = default;
};
