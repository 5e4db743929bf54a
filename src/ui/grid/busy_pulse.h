#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>

#include <functional>
#include <optional>

// The busy mark's pulse, shared by every card: 0 -> 1 -> 0, 900 ms each way,
// easing in and out, for as long as the program runs. One timer drives every
// mark on screen at kFramesPerSecond, and it runs only while some mark is
// subscribed (a mark subscribes while it is shown). The Program makes one and
// hands it to the screens in their context, so every card pulses in step.
class BusyPulse final : public QObject {
    Q_OBJECT
public:
    static constexpr int kFramesPerSecond = 25;
    static constexpr int kHalfPeriodMs = 900;

    using Listener = std::function<void(qreal)>;

    BusyPulse();

    // The pulse at this many milliseconds into its cycle.
    static qreal valueAt(qint64 ms);
    qreal value() const;

    // key identifies the listener for unsubscribe (the mark itself).
    void subscribe(const QObject* key, Listener listener);
    void unsubscribe(const QObject* key);
    int listenerCount() const { return static_cast<int>(m_listeners.size()); }
    bool isRunning() const { return m_timer.isActive(); }

    // Renders and tests: hold the pulse at a value (nullopt: let it run).
    void hold(std::optional<qreal> value);

private:
    void frame();

    struct Entry {
        const QObject* key;
        Listener listener;
    };
    QList<Entry> m_listeners;
    QTimer m_timer;
    QElapsedTimer m_clock;
    std::optional<qreal> m_held;
};
