#pragma once

#include "core/branches/pg_session.h"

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

    // Connects when needed and reads what the server holds of this branch.
    void query();
    // Inserts the rows (BranchRows::batch) in one statement; rows the server
    // already holds are left as they are.
    void send(const QString& rows, qint64 lastNumber);

Q_SIGNALS:
    // The highest number the server holds of this branch and when it came.
    void ready(qint64 lastNumber, const QDateTime& lastReceived);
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
