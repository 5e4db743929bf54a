#include "core/branches/pq_session.h"

#include <libpq-fe.h>

#include <string>
#include <vector>

using namespace Qt::StringLiterals;

PqSession::~PqSession() {
    close();
}

PgError::Kind PqSession::connectionFailureKind(const QString& message, const QString& tlsMode) {
    const QString m = message.toLower();
    if (m.contains(u"password authentication failed"_s) || m.contains(u"no password supplied"_s) ||
        m.contains(u"authentication failed"_s) || m.contains(u"28p01"_s))
        return PgError::Kind::Authentication;
    if (m.contains(u"ssl"_s) || m.contains(u"certificate"_s) || m.contains(u"tls"_s))
        return PgError::Kind::Tls;
    // "no pg_hba.conf entry ... no encryption": the server wants TLS we did not offer.
    if (m.contains(u"no encryption"_s) && tlsMode == u"disable"_s)
        return PgError::Kind::Tls;
    if (m.contains(u"no pg_hba.conf entry"_s) || m.contains(u"permission denied"_s) ||
        m.contains(u"not permitted to log in"_s))
        return PgError::Kind::Permission;
    if (m.contains(u"does not exist"_s))
        return PgError::Kind::Schema;
    return PgError::Kind::Unreachable;
}

bool PqSession::open(const PgServer& server, const QString& password, PgError* error) {
    close();
    const std::string host = server.host.toStdString();
    const std::string port = std::to_string(server.port);
    const std::string db = server.database.toStdString();
    const std::string user = server.user.toStdString();
    const std::string pass = password.toStdString();
    const std::string sslmode = server.tlsMode.isEmpty() ? "prefer" : server.tlsMode.toStdString();
    const std::string root = server.rootCertificate.toStdString();
    const std::string timeout = std::to_string(std::max(1, server.connectTimeoutSeconds));
    // Keyword arrays, not a connection string: nothing typed in the settings
    // can add a keyword of its own.
    std::vector<const char*> keys{"host",
                                  "port",
                                  "dbname",
                                  "user",
                                  "password",
                                  "sslmode",
                                  "connect_timeout",
                                  "application_name",
                                  "keepalives",
                                  "keepalives_idle",
                                  "keepalives_interval",
                                  "keepalives_count",
                                  "client_encoding"};
    std::vector<const char*> values{
        host.c_str(),    port.c_str(),     db.c_str(), user.c_str(), pass.c_str(), sslmode.c_str(),
        timeout.c_str(), "veltra-cashier", "1",        "30",         "10",         "3",
        "UTF8"};
    if (!root.empty()) {
        keys.push_back("sslrootcert");
        values.push_back(root.c_str());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    m_conn = PQconnectdbParams(keys.data(), values.data(), 0);
    if (!m_conn || PQstatus(m_conn) != CONNECTION_OK) {
        const QString message =
            m_conn ? QString::fromUtf8(PQerrorMessage(m_conn)).trimmed() : u"out of memory"_s;
        if (error)
            *error = PgError{connectionFailureKind(message, server.tlsMode), message, {}};
        close();
        return false;
    }
    return true;
}

bool PqSession::isOpen() const {
    return m_conn && PQstatus(m_conn) == CONNECTION_OK;
}

void PqSession::close() {
    if (m_conn)
        PQfinish(m_conn);
    m_conn = nullptr;
}

std::optional<QList<PgRow>> PqSession::exec(const QString& sql, const QStringList& params,
                                            PgError* error) {
    if (!m_conn) {
        if (error)
            *error = PgError{PgError::Kind::Unreachable, u"not connected"_s, {}};
        return std::nullopt;
    }
    std::vector<QByteArray> bytes;
    bytes.reserve(static_cast<size_t>(params.size()));
    std::vector<const char*> values;
    for (const QString& p : params) {
        bytes.push_back(p.toUtf8());
        values.push_back(p.isNull() ? nullptr : bytes.back().constData());
    }
    PGresult* res = PQexecParams(m_conn, sql.toUtf8().constData(), static_cast<int>(values.size()),
                                 nullptr, values.data(), nullptr, nullptr, 0);
    const ExecStatusType status = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        PgError e;
        e.message =
            QString::fromUtf8(res ? PQresultErrorMessage(res) : PQerrorMessage(m_conn)).trimmed();
        if (e.message.isEmpty())
            e.message = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
        const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
        e.sqlState = state ? QString::fromLatin1(state) : QString();
        if (PQstatus(m_conn) != CONNECTION_OK)
            e.kind = PgError::Kind::Unreachable;
        else if (e.sqlState == u"42501"_s)
            e.kind = PgError::Kind::Permission;
        else if (e.sqlState == u"42P01"_s || e.sqlState == u"3F000"_s || e.sqlState == u"42703"_s ||
                 e.sqlState == u"42883"_s)
            e.kind = PgError::Kind::Schema;
        else if (e.sqlState.startsWith(u"08"_s) || e.sqlState.startsWith(u"57P"_s))
            e.kind = PgError::Kind::Unreachable;
        else
            e.kind = PgError::Kind::Other;
        if (error)
            *error = e;
        if (res)
            PQclear(res);
        return std::nullopt;
    }
    QList<PgRow> rows;
    const int n = PQntuples(res);
    const int cols = PQnfields(res);
    rows.reserve(n);
    for (int r = 0; r < n; ++r) {
        PgRow row;
        row.reserve(cols);
        for (int c = 0; c < cols; ++c)
            row.append(PQgetisnull(res, r, c)
                           ? QString()
                           : QString::fromUtf8(PQgetvalue(res, r, c), PQgetlength(res, r, c)));
        rows.append(row);
    }
    PQclear(res);
    return rows;
}

QString PqSession::quoteIdentifier(const QString& name) {
    if (!m_conn)
        return {};
    const QByteArray utf8 = name.toUtf8();
    char* quoted = PQescapeIdentifier(m_conn, utf8.constData(), static_cast<size_t>(utf8.size()));
    if (!quoted)
        return {};
    const QString result = QString::fromUtf8(quoted);
    PQfreemem(quoted);
    return result;
}

std::optional<QString> PqSession::passwordVerifier(const QString& user, const QString& password) {
    if (!m_conn)
        return std::nullopt;
    char* v = PQencryptPasswordConn(m_conn, password.toUtf8().constData(),
                                    user.toUtf8().constData(), "scram-sha-256");
    if (!v)
        return std::nullopt;
    const QString result = QString::fromUtf8(v);
    PQfreemem(v);
    return result;
}
