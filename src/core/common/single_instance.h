#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;

// One running cashier per data folder. The first start holds a lock file in
// the folder and listens on a local socket named after the folder; a later
// start for the same folder finds the lock held, asks the running program to
// bring its window to the front, and stops before it touches any data.
// The socket is a Unix-domain socket of the user's alone (mode 0600) in the
// user's runtime folder (or a private folder of the user's, checked), spoken
// to directly: a network stack loaded for it would cost every start more than
// the whole exchange. Only a peer running as the same user is answered or
// believed.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        First,      // this process owns the folder now
        HandedOver, // another process owns it and was asked to show itself
        Busy,       // another process owns it but did not answer
        Failed,     // the lock itself could not be taken (see the error)
    };

    static inline const QString lockFileName = QStringLiteral("veltra-cashier.lock");

    explicit SingleInstance(const QString& dataDir, QObject* parent = nullptr);
    ~SingleInstance() override;

    // askToShow false: a tool that only needs the folder to itself reports
    // Busy without disturbing the running program.
    Outcome claim(QString* error = nullptr, bool askToShow = true);

    // The local socket name for a folder: the same for every spelling of the
    // same folder, different for different folders.
    static QString serverName(const QString& dataDir);
    // Where that socket lies; empty when no private folder can be had. On
    // Windows the channel is a named pipe of that name, with access for the
    // user alone.
    static QString socketPath(const QString& dataDir);
    // The folder of the sockets: $XDG_RUNTIME_DIR when it is the user's
    // alone, else "veltra-cashier-<uid>" in the temporary folder, made and
    // checked private; empty when neither is.
    static QString socketFolder();

Q_SIGNALS:
    // A later start for the same folder asked this one to show its window.
    void activationRequested();

private:
    enum class LockOutcome { Taken, Held, CannotCreate, CannotUse };
    LockOutcome takeLock();
    void releaseLock();
    void listen();
    void answer();
    void closeServer();
    Outcome askRunningToShow() const;

    QString m_dir;
#ifdef Q_OS_WIN
    void* m_lockHandle = nullptr; // the lock file, opened for this process alone
    class QLocalServer* m_server = nullptr;
#else
    int m_lockFd = -1;
    QByteArray m_lockPath; // set while this process holds the lock
    int m_serverFd = -1;
    QString m_socketPath; // set while this process listens there
    QSocketNotifier* m_incoming = nullptr;
#endif
};
