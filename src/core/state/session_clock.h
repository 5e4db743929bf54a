#pragma once

#include "core/state/device_data.h"

#include <QString>

#include <chrono>

// The bookkeeping of one running session clock, apart from the timer that
// drives it. Play time grows only by whole-second ticks. The ticks owed are
// counted against a monotonic clock rather than one per timer event, so a
// late or lost timer event (a busy event loop) does not lose play time.
class SessionClock {
public:
    explicit SessionClock(qint64 startMonotonicMs = 0) : m_startMs(startMonotonicMs) {}

    // Whole seconds of play owed at this monotonic time that were not handed
    // out yet. Rounded to the nearest second, so a timer event a little early
    // or late still gives exactly one tick.
    int takeDueTicks(qint64 nowMonotonicMs);

    // One second of play on the device. True when this tick saves: the 30th
    // tick since the last save, or a whole multiple of five minutes of play.
    // A saving tick restarts the count.
    bool tick(DeviceData& device);

    int ticksSinceSave() const { return m_ticksSinceSave; }

    // The first seven characters of the time as hours:minutes:seconds.micros
    // with unpadded hours ("1:05:03" for 1 h 5 min 3 s).
    static QString shortDurationText(std::chrono::microseconds d);

private:
    qint64 m_startMs = 0;
    qint64 m_credited = 0;
    int m_ticksSinceSave = 0;
};
