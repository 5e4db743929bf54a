#pragma once

#include "core/state/session_clock.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>

class QObject;
class QTimer;

// The running session clocks by device name, each with the one-second timer
// that drives it. The timers are children of owner and call due(name) when
// they fire; what a second of play does to the device is the state's. Tests
// turn the timers off and read time from a clock of their own.
class SessionClocks final {
public:
    SessionClocks(QObject& owner, std::function<void(const QString&)> due);
    ~SessionClocks();
    SessionClocks(const SessionClocks&) = delete;
    SessionClocks& operator=(const SessionClocks&) = delete;

    bool has(const QString& name) const { return m_clocks.count(name) > 0; }
    QStringList names() const;
    // The device's clock; nullptr when it has none.
    SessionClock* find(const QString& name);

    // A clock from now for the device (which has none), with its timer unless
    // timers are off.
    void start(const QString& name);
    // Stops and drops the device's clock; nothing when it has none.
    void cancel(const QString& name);
    void cancelAll();
    // The renamed device keeps its clock and timer.
    void rename(const QString& oldName, const QString& newName);
    // The whole seconds owed to the device's clock by now (see SessionClock);
    // nullopt when it has no clock.
    std::optional<int> takeDueTicks(const QString& name);

    // Off: start creates no QTimer; ticks come only from the state's
    // tickSession / catchUpSession. Set before starting clocks.
    void setTimersEnabled(bool enabled) { m_timersEnabled = enabled; }
    // The monotonic milliseconds the clocks count against; empty restores
    // the awake clock.
    void setMonotonicClock(std::function<qint64()> nowMs);

private:
    struct Running {
        QTimer* timer = nullptr;
        SessionClock clock;
    };
    void connectTimer(QTimer* timer, const QString& name);

    QObject& m_owner;
    std::function<void(const QString&)> m_due;
    std::map<QString, Running> m_clocks;
    std::function<qint64()> m_nowMs;
    bool m_timersEnabled = true;
};
