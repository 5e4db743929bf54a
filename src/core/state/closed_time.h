#pragma once

#include "core/common/local_date_time.h"

#include <QStringList>

#include <optional>

class AppState;

// The time that passed while the program was closed with clocks running
// (a power cut, a crash, a closed window), found at start: from the last save
// before the stop (saves come at least every 30 seconds while a clock runs,
// and each stores its time) to now, for every device whose clock was running.
// Play time grows only by ticks, so that time is not charged unless the
// cashier adds it, device by device.
//
// A gap of a night or more is never offered: from eight hours on, or when the
// stored time is ahead of now (a clock set back), the program simply starts.
struct ClosedTime {
    static constexpr qint64 nightSeconds = 8 * 3600;

    LocalDateTime stoppedAt;
    qint64 seconds = 0;
    QStringList devices; // naturally sorted

    bool offered() const { return !devices.isEmpty() && seconds > 0 && seconds < nightSeconds; }

    // lastSaveMs: the last save's time (milliseconds since the epoch), none
    // when nothing was ever saved. The running clocks are the state's after
    // its load.
    static ClosedTime find(const AppState& state, std::optional<qint64> lastSaveMs,
                           const LocalDateTime& now);
    // "5 دقائق", "1 ساعة و 20 دقيقة", "45 ثانية".
    static QString durationText(qint64 seconds);
};
