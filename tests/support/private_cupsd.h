#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testsupport {

// A private CUPS scheduler for one test: its own configuration, spool and
// log folders, listening on a free loopback port. Each queue prints through a
// tiny capture backend that keeps the document and its title in the queue's
// own folder, so a test sees exactly what the printing system got.
class PrivateCupsd {
public:
    // Starts cupsd with the given queues; the first is the default queue.
    // On failure `error()` says why (a missing cupsd is a reason to skip).
    explicit PrivateCupsd(const QStringList& queues);
    ~PrivateCupsd();
    PrivateCupsd(const PrivateCupsd&) = delete;
    PrivateCupsd& operator=(const PrivateCupsd&) = delete;

    bool running() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    int port() const { return m_port; }
    // "127.0.0.1:<port>", for cupsSetServer.
    QString server() const;

    // Makes a queue take jobs or refuse them ("not accepting jobs"), as
    // cupsaccept / cupsreject do on a real machine; true when it did.
    bool setAccepting(const QString& queue, bool accepting) const;

    // The documents a queue has printed so far, oldest first.
    QStringList printed(const QString& queue) const;
    // Waits (polling, without an event loop) until the queue has printed
    // `count` documents; true when it did within the time given.
    bool waitForPrinted(const QString& queue, int count, int timeoutMs = 90000) const;
    // The job title the backend saw for a printed document.
    static QString titleOf(const QString& pdfPath);
    static QByteArray read(const QString& path);

    QString errorLogTail() const;

    // A loopback port nobody listens on right now.
    static int freePort();

private:
    QString path(const QString& rel) const { return m_root.filePath(rel); }
    QString outDir(const QString& queue) const;

    QTemporaryDir m_root;
    QProcess m_cupsd;
    int m_port = 0;
    QString m_error;
};

// A loopback TCP port that accepts connections into its backlog and never
// answers, like a printer address blackholed by a dead device.
class SilentListener {
public:
    SilentListener();
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

} // namespace testsupport
