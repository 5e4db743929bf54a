#pragma once

#include "core/branches/pg_session.h"

#include <QString>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace testsupport {

// A private PostgreSQL server for one test: its own cluster made by initdb
// in a temporary folder, listening on a free loopback port, stopped and
// removed at the end. As root the server runs as the "postgres" account (or
// "nobody"): PostgreSQL refuses to run as root.
//
//   PrivatePostgres pg;
//   if (!pg.start()) QFAIL(qPrintable(pg.error()));
//   auto admin = pg.admin();            // an open superuser session
class PrivatePostgres {
public:
    // The folder of initdb, pg_ctl and postgres; empty when not installed.
    static QString binaries();
    // Exit code of a test whose server binaries are absent.
    static constexpr int kSkipCode = 77;

    PrivatePostgres();
    ~PrivatePostgres();
    PrivatePostgres(const PrivatePostgres&) = delete;
    PrivatePostgres& operator=(const PrivatePostgres&) = delete;

    // Makes the cluster (once) and starts the server. `requireTls`: the
    // server accepts TCP logins only over TLS (with a self-signed
    // certificate), so a client that will not use TLS is refused.
    bool start(bool requireTls = false);
    // Flushes to disk as a real server does (benches); tests run without.
    void setDurable(bool durable) { m_durable = durable; }
    // Stops at once, as a crash or a pulled cable would look to a client.
    bool stop(bool immediate = true);
    bool isRunning() const { return m_running; }
    QString error() const { return m_error; }

    int port() const { return m_port; }
    PgServer server(const QString& user) const;
    static QString adminUser() { return QStringLiteral("veltra_admin"); }
    QString adminPassword() const { return m_adminPassword; }
    // A new open session as the administrator; null (with error()) on failure.
    std::unique_ptr<PgSession> admin();
    // A session as `user`; null when it cannot log in (`why` says why).
    std::unique_ptr<PgSession> login(const QString& user, const QString& password,
                                     PgError* why = nullptr, const QString& tlsMode = {});
    QString logTail() const;

private:
    bool _run(const QStringList& command, QString* output = nullptr);
    bool _makeCluster();
    bool _makeCertificate();

    QTemporaryDir m_root;
    QString m_bin;
    QString m_runAs; // empty: this process's own account
    int m_port = 0;
    bool m_made = false;
    bool m_running = false;
    bool m_tls = false;
    bool m_durable = false;
    QString m_adminPassword;
    QString m_error;
};

} // namespace testsupport

// main() of a test that needs a private server: skipped (77) only where the
// server binaries are absent.
#define VELTRA_PG_TEST_MAIN(TestObject, AppType)                                                   \
    int main(int argc, char** argv) {                                                              \
        if (testsupport::PrivatePostgres::binaries().isEmpty()) {                                  \
            std::puts("SKIP: no PostgreSQL server binaries (initdb, pg_ctl, postgres)");           \
            return testsupport::PrivatePostgres::kSkipCode;                                        \
        }                                                                                          \
        AppType app(argc, argv);                                                                   \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
