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

void BranchLink::query() {
    if (!_ensureOpen())
        return;
    PgError error;
    const auto rows = m_session->exec(
        u"SELECT coalesce(max(number), 0), to_char(max(received) AT TIME ZONE 'UTC',"
        u" 'YYYY-MM-DD\"T\"HH24:MI:SS.MS') FROM veltra.entries WHERE branch = $1"_s,
        {m_branch}, &error);
    if (!rows) {
        _fail(error);
        return;
    }
    const PgRow& r = rows->value(0);
    QDateTime at;
    if (!r.value(1).isNull()) {
        at = QDateTime::fromString(r.value(1), Qt::ISODateWithMs);
        at.setTimeZone(QTimeZone::utc());
    }
    Q_EMIT ready(r.value(0).toLongLong(), at.toLocalTime());
}

void BranchLink::send(const QString& rows, qint64 lastNumber) {
    if (!_ensureOpen())
        return;
    PgError error;
    // One statement: all of the batch or none of it. Rows go in number
    // order, so each finds the one before it already stored.
    const auto done = m_session->exec(
        u"INSERT INTO veltra.entries (branch, number, time, type, kind, takings, categories,"
        u" expected, counted, entry, day)"
        u" SELECT $1, (r->>'number')::bigint, (r->>'time')::timestamp, r->>'type', r->>'kind',"
        u" (r->>'takings')::numeric, r->'categories', (r->>'expected')::numeric,"
        u" (r->>'counted')::numeric, r->'entry', (r->>'time')::date"
        u" FROM jsonb_array_elements($2::jsonb) WITH ORDINALITY AS t(r, i) ORDER BY i"
        u" ON CONFLICT (branch, number) DO NOTHING"_s,
        {m_branch, rows}, &error);
    if (!done) {
        _fail(error);
        return;
    }
    Q_EMIT sent(lastNumber, QDateTime::currentDateTime());
}
