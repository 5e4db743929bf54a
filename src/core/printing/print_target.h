#pragma once

#include <QString>

// Where one receipt goes: a queue of the system's printing service (empty:
// its default queue) or, when `uri` is set, straight to a network printer.
struct PrintTarget {
    QString queue;
    QString uri;

    // For log lines: the address, the queue or "default queue".
    QString describe() const {
        if (!uri.isEmpty())
            return uri;
        return queue.isEmpty() ? QStringLiteral("default queue") : queue;
    }

    friend bool operator==(const PrintTarget&, const PrintTarget&) = default;
};
