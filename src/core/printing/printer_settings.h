#pragma once

#include <QString>

// The printers' addresses and switches as stored in the preferences.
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

    friend bool operator==(const PrinterSettings&, const PrinterSettings&) = default;
};
