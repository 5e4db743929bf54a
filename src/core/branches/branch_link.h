#pragma once

#include "core/branches/pg_session.h"
#include "core/journal/journal.h"

#include <QDateTime>
#include <QObject>

#include <functional>
#include <memory>

// The sender's side on its worker thread: one connection to the head office,
// opened when first needed and again after any failure. Every call answers
// with exactly one signal: ready/sent, or failed.
class BranchLink final : public QObject {
    Q_OBJECT
public:
    using SessionFactory = std::function<std::unique_ptr<PgSession>(QString* error)>;

    BranchLink(PgServer server, QString password, QString branch, SessionFactory factory);
    ~BranchLink() override;

    // Connects when needed and reads what the server holds of this login's
    // chain. `probes`: points of the local chain, a JSON array of
    // {"n": number, "h": hash}; the highest the server holds with the same
    // hash is where the local journal and the server's part. When that is
    // the local journal's last entry (`lastNumber`, `lastHash`), up to
    // `limit` entries the server holds after it on the same chain come back
    // with the answer, for the journal to take back.
    void query(const QString& probes, qint64 lastNumber, const QString& lastHash, int limit);
    // Stores the rows (BranchRows::batch) in one statement; rows the server
    // already holds are left as they are.
    void send(const QString& rows, qint64 lastNumber);

Q_SIGNALS:
    // The highest probe the server holds (0: none), when its newest row of
    // this login came, and the entries after the local journal's last.
    void ready(qint64 held, const QDateTime& lastReceived, const QList<StoredEntry>& after);
    void sent(qint64 lastNumber, const QDateTime& at);
    void failed(int kind, const QString& message);

private:
    bool _ensureOpen();
    void _fail(const PgError& error);

    PgServer m_server;
    QString m_password;
    QString m_branch;
    SessionFactory m_factory;
    std::unique_ptr<PgSession> m_session;
};
