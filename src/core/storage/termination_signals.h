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

    // True when a signal has arrived that the event loop has not handled yet:
    // work before the loop (the load of the stored data) can stop early.
    bool arrived() const;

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

// Runs finalSave exactly once when the application is about to quit. When the
// desktop session asks the program to save its data (logout, shutdown) it runs
// sessionSave instead: the user may still cancel the logout, so the program must
// go on working afterwards. Needs a QGuiApplication for the session part.
void runOnCleanExit(std::function<void()> finalSave, std::function<void()> sessionSave = {});
