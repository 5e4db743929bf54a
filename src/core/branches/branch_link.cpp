#include "core/branches/branch_link.h"

#include "core/branches/branch_schema.h"

#include <QTimeZone>

using namespace Qt::StringLiterals;

BranchLink::BranchLink(PgServer server, QString password, QString branch, SessionFactory factory)
    : m_server(std::move(server)), m_password(std::move(password)), m_branch(std::move(branch)),
      m_factory(std::move(factory)) {}

BranchLink::~BranchLink() = default;

void BranchLink::_fail(const PgError& error) {
    if (m_session)
        m_session->close();
    Q_EMIT failed(static_cast<int>(error.kind), error.message);
}

bool BranchLink::_ensureOpen() {
    if (m_session && m_session->isOpen())
        return true;
    if (!m_session) {
        QString why;
        m_session = m_factory(&why);
        if (!m_session) {
            _fail(PgError{PgError::Kind::Other, why, {}});
            return false;
        }
    }
    PgError error;
    if (!m_session->open(m_server, m_password, &error)) {
        _fail(error);
        return false;
    }
    // A statement that hangs on a dead link ends instead of holding the thread.
    m_session->exec(u"SET statement_timeout = '60s'"_s, {}, &error);
    const std::optional<int> version = BranchSchema::version(*m_session, &error);
    if (!version) {
        _fail(error);
        return false;
    }
    if (*version < 1) {
        _fail(PgError{PgError::Kind::Schema, u"no head office tables on the server"_s, {}});
        return false;
    }
    if (*version < BranchSchema::kVersion) {
        _fail(PgError{
            PgError::Kind::Schema,
            u"the head office tables are of version %1: run veltra-branches setup"_s.arg(*version),
            {}});
        return false;
    }
    const auto mine = m_session->exec(u"SELECT veltra.login_branch()"_s, {}, &error);
    if (!mine) {
        _fail(error);
        return false;
    }
    const QString branch = mine->value(0).value(0);
    if (branch != m_branch) {
        _fail(PgError{PgError::Kind::Permission,
                      branch.isNull()
                          ? u"the login %1 sends for no branch"_s.arg(m_server.user)
                          : u"the login %1 sends for another branch"_s.arg(m_server.user),
                      {}});
        return false;
    }
    return true;
}

void BranchLink::query(const QString& probes, qint64 lastNumber, const QString& lastHash,
                       int limit) {
    if (!_ensureOpen())
        return;
    PgError error;
    const auto rows = m_session->exec(
        u"SELECT (SELECT coalesce(max(p.n), 0) FROM jsonb_to_recordset($1::jsonb) AS p(n bigint,"
        u" h text) WHERE EXISTS (SELECT 1 FROM veltra.entries e WHERE e.login = session_user"
        u" AND e.hash = p.h AND e.number = p.n)),"
        u" (SELECT to_char(max(received) AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS')"
        u" FROM veltra.entries WHERE login = session_user)"_s,
        {probes}, &error);
    if (!rows || rows->size() != 1 || rows->at(0).size() != 2) {
        _fail(rows ? PgError{PgError::Kind::Schema, u"an answer of another shape"_s, {}} : error);
        return;
    }
    const PgRow& r = rows->at(0);
    QDateTime at;
    if (!r.value(1).isNull()) {
        at = QDateTime::fromString(r.value(1), Qt::ISODateWithMs);
        at.setTimeZone(QTimeZone::utc());
    }
    const qint64 held = r.value(0).toLongLong();
    QList<StoredEntry> after;
    if (held == lastNumber) {
        // The server's rows that continue the local chain, one number after
        // the other, each naming the hash before it.
        const auto more = m_session->exec(
            u"WITH RECURSIVE c(number, hash, body) AS ("
            u"   SELECT e.number, e.hash, e.body FROM veltra.entries e"
            u"     WHERE e.login = session_user AND e.prev = $1 AND e.number = $2::bigint + 1"
            u"       AND e.body IS NOT NULL"
            u" UNION ALL"
            u"   SELECT e.number, e.hash, e.body FROM veltra.entries e JOIN c ON e.prev = c.hash"
            u"     WHERE e.login = session_user AND e.number = c.number + 1"
            u"       AND c.number < $2::bigint + $3::bigint AND e.body IS NOT NULL)"
            u" SELECT number, hash, body FROM c ORDER BY number LIMIT $3::bigint"_s,
            {lastHash, QString::number(lastNumber), QString::number(limit)}, &error);
        if (!more) {
            _fail(error);
            return;
        }
        for (const PgRow& m : *more)
            if (m.size() == 3)
                after.append({m.at(0).toLongLong(), m.at(2), m.at(1)});
    }
    Q_EMIT ready(held, at.toLocalTime(), after);
}

void BranchLink::send(const QString& rows, qint64 lastNumber) {
    if (!_ensureOpen())
        return;
    PgError error;
    // One statement: all of the batch or none of it, in number order, so
    // each row finds the one before it already stored.
    const auto done = m_session->exec(u"SELECT veltra.put_entries($1::jsonb)"_s, {rows}, &error);
    if (!done) {
        _fail(error);
        return;
    }
    Q_EMIT sent(lastNumber, QDateTime::currentDateTime());
}
