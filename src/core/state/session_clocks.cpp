#include "core/state/session_clocks.h"

#include "core/state/awake_clock.h"

#include <QTimer>

SessionClocks::SessionClocks(QObject& owner, std::function<void(const QString&)> due)
    : m_owner(owner), m_due(std::move(due)), m_nowMs(awakeclock::nowMs) {}

SessionClocks::~SessionClocks() {
    for (auto& [name, clock] : m_clocks)
        delete clock.timer;
    m_clocks.clear();
}

QStringList SessionClocks::names() const {
    QStringList names;
    for (const auto& [name, clock] : m_clocks)
        names.append(name);
    return names;
}

SessionClock* SessionClocks::find(const QString& name) {
    auto it = m_clocks.find(name);
    return it == m_clocks.end() ? nullptr : &it->second.clock;
}

void SessionClocks::start(const QString& name) {
    Running& clock = m_clocks[name];
    clock.clock = SessionClock(m_nowMs());
    if (m_timersEnabled) {
        // A precise timer: the default coarse one may drift by several percent.
        clock.timer = new QTimer(&m_owner);
        clock.timer->setTimerType(Qt::PreciseTimer);
        clock.timer->setInterval(1000);
        connectTimer(clock.timer, name);
        clock.timer->start();
    }
}

void SessionClocks::connectTimer(QTimer* timer, const QString& name) {
    QObject::connect(timer, &QTimer::timeout, &m_owner, [this, name] { m_due(name); });
}

void SessionClocks::cancel(const QString& name) {
    auto it = m_clocks.find(name);
    if (it == m_clocks.end())
        return;
    if (it->second.timer) {
        it->second.timer->stop();
        it->second.timer->deleteLater();
    }
    m_clocks.erase(it);
}

void SessionClocks::cancelAll() {
    const QStringList all = names();
    for (const QString& name : all)
        cancel(name);
}

void SessionClocks::rename(const QString& oldName, const QString& newName) {
    auto node = m_clocks.extract(oldName);
    if (node.empty())
        return;
    node.key() = newName;
    m_clocks.insert(std::move(node));
    // The timer's slot looks its clock up by name.
    Running& moved = m_clocks.at(newName);
    if (moved.timer) {
        moved.timer->disconnect(&m_owner);
        connectTimer(moved.timer, newName);
    }
}

std::optional<int> SessionClocks::takeDueTicks(const QString& name) {
    SessionClock* clock = find(name);
    if (!clock)
        return std::nullopt;
    return clock->takeDueTicks(m_nowMs());
}

void SessionClocks::setMonotonicClock(std::function<qint64()> nowMs) {
    m_nowMs = nowMs ? std::move(nowMs) : std::function<qint64()>(awakeclock::nowMs);
}
