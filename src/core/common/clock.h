#pragma once

#include "core/common/local_date_time.h"

#include <QDateTime>

// Where the program reads the time of day. The program makes one SystemClock
// and hands it down; tests hand in a clock they set, so a screen or a store
// never asks the machine itself.
class Clock {
public:
    virtual ~Clock() = default;
    virtual LocalDateTime now() const = 0;

    QDateTime nowDateTime() const { return now().toQDateTime(); }
    qint64 msecsSinceEpoch() const { return now().toMSecsSinceEpoch(); }
};

// The machine's clock.
class SystemClock final : public Clock {
public:
    LocalDateTime now() const override;
};
