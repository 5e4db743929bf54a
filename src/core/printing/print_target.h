#pragma once

#include <QString>

// Where one receipt goes: a queue of the system's printing service (empty:
// its default queue) or, when `uri` is set, straight to a network printer;
// or a thermal printer spoken to in ESC/POS, at `host`:`port` or through its
// device file `device`, whose document is then ESC/POS bytes, not PDF.
struct PrintTarget {
    QString queue;
    QString uri;
    QString host;
    int port = 0;
    QString device;
    // Thermal printers: ask for paper first (not when only the drawer opens).
    bool needsPaper = true;

    bool isThermal() const { return !host.isEmpty() || !device.isEmpty(); }

    // For log lines: the address, the queue or "default queue".
    QString describe() const {
        if (!device.isEmpty())
            return device;
        if (!host.isEmpty())
            return host + u':' + QString::number(port);
        if (!uri.isEmpty())
            return uri;
        return queue.isEmpty() ? QStringLiteral("default queue") : queue;
    }

    friend bool operator==(const PrintTarget&, const PrintTarget&) = default;
};
