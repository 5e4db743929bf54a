/*
 * Turns elapsed time into one pulse value and hands it to the registered listeners. The timer only
 * decides when a frame goes out; the value is read from the clock, so a late tick skips ahead and
 * does not slow the cycle. Adding or removing a listener and holding or releasing the value start
 * or stop the timer to match.
 */
#include "ui/grid/busy_pulse.h"

#include <QEasingCurve>

BusyPulse::BusyPulse() {
    m_timer.setInterval(1000 / kFramesPerSecond);
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &BusyPulse::frame);
    m_clock.start();
}

qreal BusyPulse::valueAt(qint64 ms) {
    // The easing spans the whole cycle and the value goes 0 -> 1 -> 0 along it.
    static const QEasingCurve curve(QEasingCurve::InOutSine);
    // At 450 ms progress is 0.25 and eased about 0.146, giving 0.29; at 900 ms both are 0.5,
    // giving the peak of 1.
    const qint64 period = 2 * kHalfPeriodMs;
    const qreal eased = curve.valueForProgress(static_cast<qreal>(ms % period) / period);
    return eased < 0.5 ? 2 * eased : 2 - 2 * eased;
}

qreal BusyPulse::value() const {
    return m_held ? *m_held : valueAt(m_clock.elapsed());
}

void BusyPulse::subscribe(const QObject* key, Listener listener) {
    // Dropping the key's old entry first keeps one entry per key.
    unsubscribe(key);
    m_listeners.append({key, std::move(listener)});
    if (!m_held && !m_timer.isActive())
        m_timer.start();
}

void BusyPulse::unsubscribe(const QObject* key) {
    m_listeners.removeIf([key](const Entry& e) { return e.key == key; });
    if (m_listeners.isEmpty())
        m_timer.stop();
}

void BusyPulse::hold(std::optional<qreal> value) {
    m_held = value;
    if (m_held)
        m_timer.stop();
    else if (!m_listeners.isEmpty())
        m_timer.start();
    frame();
}

void BusyPulse::frame() {
    const qreal v = value();
    // A listener may unsubscribe itself (or another) while being told.
    const QList<Entry> listeners = m_listeners;
    for (const Entry& e : listeners)
        e.listener(v);
}
