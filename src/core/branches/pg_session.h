#pragma once

#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcBranches)

// Where and as whom to reach the head office's PostgreSQL server. The password
// travels beside it, never inside it, so that a copy of this can be logged.
struct PgServer {
    QString host;
    int port = 5432;
    QString database;
    QString user;
    // libpq's sslmode: "disable", "prefer" (TLS when the server offers it),
    // "require", "verify-ca" or "verify-full".
    QString tlsMode = QStringLiteral("prefer");
    // A root certificate for verify-ca / verify-full; empty: libpq's default.
    QString rootCertificate;
    int connectTimeoutSeconds = 10;

    friend bool operator==(const PgServer&, const PgServer&) = default;
};

// Why a server could not be reached or refused a statement.
struct PgError {
    enum class Kind {
        None,
        Unreachable,    // no answer, refused, name unknown, timed out
        Authentication, // wrong user or password
        Tls,            // TLS required and refused, or the certificate not trusted
        Permission,     // the login may not do what was asked
        Schema,         // tables missing or of another version
        Other,
    };
    Kind kind = Kind::None;
    QString message; // the server's or the library's own text, for the log
    QString sqlState;

    explicit operator bool() const { return kind != Kind::None; }
};

// One row of a result: each field's text, a null QString for SQL NULL.
using PgRow = QStringList;

// One connection to the server. Statements take their values as parameters
// ($1, $2, ...), never spliced into the text.
class PgSession {
public:
    virtual ~PgSession() = default;

    virtual bool open(const PgServer& server, const QString& password, PgError* error) = 0;
    virtual bool isOpen() const = 0;
    virtual void close() = 0;
    // Rows of the statement's result (none for a command); nullopt with the
    // reason in `error` on failure. NULL values come as null strings.
    virtual std::optional<QList<PgRow>> exec(const QString& sql, const QStringList& params,
                                             PgError* error) = 0;
    // Quoting for the few statements that take no parameters (role names).
    virtual QString quoteIdentifier(const QString& name) = 0;
    // A SCRAM verifier of the password for CREATE/ALTER ROLE, so that the
    // password itself never reaches the server's statement log.
    virtual std::optional<QString> passwordVerifier(const QString& user,
                                                    const QString& password) = 0;

    // A session over the client library, opened on first use; null with the
    // reason in `error` when the library cannot be loaded.
    static std::unique_ptr<PgSession> create(QString* error = nullptr);
};

// The cashier's Arabic text for a failure.
QString pgErrorText(const PgError& error);
