#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP into an ordinary quit of the event loop,
// so the state's final save runs from aboutToQuit as for a closed window. The
// signal handler only writes one byte to a socket pair; the loop reads it.
class TerminationSignals final : public QObject {
    Q_OBJECT
public:
    // One per process; installs the handlers. Later calls return the same one.
    static TerminationSignals* install();

    // The signal number last received, 0 before any.
    int lastSignal() const { return m_lastSignal; }

Q_SIGNALS:
    void terminationRequested(int signalNumber);

private:
    TerminationSignals();
    void onReadable();

    QSocketNotifier* m_notifier = nullptr;
    int m_lastSignal = 0;
};

// Runs finalSave exactly once when the application is about to quit or the
// desktop session asks it to save its data (logout, shutdown). Needs a
// QGuiApplication for the session part; with a QCoreApplication only the quit
// part is connected.
void runOnCleanExit(std::function<void()> finalSave);
