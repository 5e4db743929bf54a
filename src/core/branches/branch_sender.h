#pragma once

#include "core/branches/branch_link.h"
#include "core/branches/head_office_settings.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTimer>

class JournalSource;
class QThread;

// Sends the local journal to the head office: after each entry is stored,
// in number order, in batches, over a connection on a worker thread. The
// server keeps each entry of a login's chain (number and hash) once, so a
// batch sent again after a lost answer changes nothing, and an entry whose
// number it holds with another hash (a journal that started again) is kept
// beside the first, never skipped. Nothing the cashier does waits for the
// network.
//
// On connecting, and after a failure or a journal replaced, the sender asks
// where the server's chain and the local one part (the highest local entry
// the server holds with the same hash) and goes on from there. Where the
// server holds entries after the local journal's last one on the same chain
// (a journal restored from an older copy, a new PC of the branch), the
// journal takes them back first, each verified by its chain, then sending
// goes on after them. Retries come by themselves at growing intervals (the
// retry interval doubled up to a minute).
//
//   BranchSender sender(source);
//   sender.configure(settings, password);  // starts, or stops when not set
//   connect(&journal, &Journal::appended, &sender, &BranchSender::notifyAppended);
class BranchSender final : public QObject {
    Q_OBJECT
public:
    struct Status {
        bool enabled = false;
        // The last time the server took entries of this branch (as the
        // server says on connecting, then as batches succeed).
        QDateTime lastSent;
        // The server answered the last attempt (it may hold nothing yet).
        bool connected = false;
        // The server said where it stands since the journal last changed
        // under the sender: until then `waiting` is a guess.
        bool confirmed = false;
        qint64 waiting = 0;
        // Entries taken back from the server into the journal since the start.
        qint64 takenBack = 0;
        // The last attempt's failure; None once a send succeeds.
        PgError error;
    };

    explicit BranchSender(JournalSource& source, QObject* parent = nullptr);
    ~BranchSender() override;

    void configure(const HeadOfficeSettings& settings, const QString& password);
    void stop();
    // New entries are in the journal.
    void notifyAppended();
    // The journal was replaced (restored from a copy): what the server holds
    // is asked again.
    void notifyReplaced();

    const Status& status() const { return m_status; }
    // The highest number the server is known to hold, -1 before it answered.
    qint64 confirmedNumber() const { return m_confirmed; }
    bool isIdle() const;

    void setBatchSize(int entries) { m_batchSize = std::max(1, entries); }
    void setRetryInterval(int ms) { m_retryInterval = std::max(1, ms); }

Q_SIGNALS:
    void statusChanged();
    // Everything stored locally is on the server.
    void caughtUp();

private:
    void _pump();
    void _onReady(quint64 generation, qint64 held, const QDateTime& at,
                  const QList<StoredEntry>& after);
    void _onSent(quint64 generation, qint64 lastNumber, const QDateTime& at);
    void _onFailed(quint64 generation, int kind, const QString& message);
    void _updateWaiting();

    JournalSource& m_source;
    BranchLink::SessionFactory m_factory;
    QThread* m_thread = nullptr;
    QPointer<BranchLink> m_link;
    quint64 m_generation = 0;
    QTimer m_retry;
    int m_retryInterval = 2000;
    int m_backoff = 0;
    int m_batchSize = 500;
    bool m_inFlight = false;
    bool m_staleAnswer = false; // the answer awaited is about a journal since replaced
    qint64 m_confirmed = -1;
    qint64 m_lastKnown = 0; // for the waiting count while the server is away
    // Which server and branch lastSent was about: a new attempt at the same
    // ones keeps it, so a failed reconnect does not read "none yet".
    QString m_target;
    Status m_status;
};
