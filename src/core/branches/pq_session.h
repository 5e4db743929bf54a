#pragma once

#include "core/branches/pg_session.h"

typedef struct pg_conn PGconn;

// PgSession over libpq. Lives in the library "veltra-branches" (see
// branches_stack.h); tests and tools link it directly.
class PqSession final : public PgSession {
public:
    PqSession() = default;
    ~PqSession() override;
    PqSession(const PqSession&) = delete;
    PqSession& operator=(const PqSession&) = delete;

    bool open(const PgServer& server, const QString& password, PgError* error) override;
    bool isOpen() const override;
    void close() override;
    std::optional<QList<PgRow>> exec(const QString& sql, const QStringList& params,
                                     PgError* error) override;
    QString quoteIdentifier(const QString& name) override;
    std::optional<QString> passwordVerifier(const QString& user, const QString& password) override;

    // Sorts a connection failure by libpq's message (the server's FATAL
    // texts are in English unless its lc_messages says otherwise).
    static PgError::Kind connectionFailureKind(const QString& message, const QString& tlsMode);

private:
    PGconn* m_conn = nullptr;
};
