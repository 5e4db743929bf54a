#pragma once

#include "core/printing/print_error.h"
#include "core/state/order_item.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>

#include <optional>

// What became of one order's category receipts, printer by printer, so that a
// screen can say which printers printed and which failed, and print again on
// the failed ones only.
struct PrintReport {
    struct Printer {
        QString key;  // "kitchen", ...
        QString word; // "المطبخ", ...
        QList<OrderItem> items;
        // Empty when the receipt was handed over; else why not, in Arabic.
        QString error;
        // Whether the printer itself reported the fault (paper out, ...).
        PrintError::Kind kind = PrintError::Kind::Failure;
    };

    // Printers that were to print, in print order (printers switched off and
    // items without a printer are not here).
    QList<Printer> printers;
    std::optional<QImage> logo;
    QString deviceName;

    bool allPrinted() const {
        return std::all_of(printers.cbegin(), printers.cend(),
                           [](const Printer& p) { return p.error.isEmpty(); });
    }
    QStringList printedWords() const {
        QStringList words;
        for (const Printer& p : printers)
            if (p.error.isEmpty())
                words.append(p.word);
        return words;
    }
    QList<Printer> failed() const {
        QList<Printer> out;
        for (const Printer& p : printers)
            if (!p.error.isEmpty())
                out.append(p);
        return out;
    }
};
