#include "support/private_postgres.h"

#include "core/branches/pq_session.h"
#include "support/private_cupsd.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <pwd.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace testsupport {

QString PrivatePostgres::binaries() {
    QStringList folders;
    QDir lib(u"/usr/lib/postgresql"_s);
    QStringList versions = lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(versions.begin(), versions.end(),
              [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
    for (const QString& v : versions)
        folders << lib.filePath(v + u"/bin"_s);
    for (const QString& folder : folders)
        if (QFile::exists(folder + u"/initdb"_s) && QFile::exists(folder + u"/pg_ctl"_s) &&
            QFile::exists(folder + u"/postgres"_s))
            return folder;
    const QString initdb = QStandardPaths::findExecutable(u"initdb"_s);
    if (!initdb.isEmpty()) {
        const QString folder = QFileInfo(QFileInfo(initdb).canonicalFilePath()).absolutePath();
        if (QFile::exists(folder + u"/pg_ctl"_s) && QFile::exists(folder + u"/postgres"_s))
            return folder;
    }
    return {};
}

PrivatePostgres::PrivatePostgres() : m_root(QDir::tempPath() + u"/veltra-pg-XXXXXX"_s) {
    m_bin = binaries();
    m_adminPassword = u"admin-"_s + QString::number(QRandomGenerator::global()->generate64(), 36);
#ifdef Q_OS_UNIX
    if (geteuid() == 0) {
        for (const char* name : {"postgres", "nobody"}) {
            if (const passwd* pw = getpwnam(name)) {
                m_runAs = QString::fromLatin1(name);
                // The cluster's account must own its folder.
                if (chown(QFile::encodeName(m_root.path()).constData(), pw->pw_uid, pw->pw_gid) !=
                    0)
                    m_error = u"cannot hand the folder to "_s + m_runAs;
                break;
            }
        }
    }
#endif
}

PrivatePostgres::~PrivatePostgres() {
    if (m_running)
        stop(false);
}

bool PrivatePostgres::_run(const QStringList& command, QString* output) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setWorkingDirectory(m_root.path());
    QStringList args = command;
    QString program = args.takeFirst();
    if (!m_runAs.isEmpty()) {
        args.prepend(program);
        args.prepend(u"--"_s);
        args.prepend(m_runAs);
        args.prepend(u"-u"_s);
        program = u"runuser"_s;
    }
    p.start(program, args);
    if (!p.waitForFinished(120000)) {
        m_error = command.first() + u": did not finish"_s;
        p.kill();
        p.waitForFinished();
        return false;
    }
    const QString out = QString::fromLocal8Bit(p.readAll());
    if (output)
        *output = out;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        m_error = command.first() + u" failed: "_s + out.right(2000);
        return false;
    }
    return true;
}

bool PrivatePostgres::_makeCertificate() {
    // A self-signed certificate for "localhost", made by the server's account.
    return _run({u"openssl"_s, u"req"_s, u"-x509"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s,
                 u"-days"_s, u"2"_s, u"-subj"_s, u"/CN=localhost"_s, u"-keyout"_s,
                 m_root.filePath(u"data/server.key"_s), u"-out"_s,
                 m_root.filePath(u"data/server.crt"_s)}) &&
           _run({u"chmod"_s, u"600"_s, m_root.filePath(u"data/server.key"_s)});
}

bool PrivatePostgres::_makeCluster() {
    if (m_bin.isEmpty()) {
        m_error = u"no PostgreSQL server binaries"_s;
        return false;
    }
    const QString pwfile = m_root.filePath(u"pw"_s);
    {
        QFile f(pwfile);
        if (!f.open(QIODevice::WriteOnly))
            return (m_error = u"cannot write the password file"_s), false;
        f.write(m_adminPassword.toUtf8() + '\n');
    }
#ifdef Q_OS_UNIX
    if (!m_runAs.isEmpty())
        if (const passwd* pw = getpwnam(m_runAs.toLatin1().constData()))
            if (chown(QFile::encodeName(pwfile).constData(), pw->pw_uid, pw->pw_gid) != 0)
                return (m_error = u"cannot hand the password file over"_s), false;
#endif
    if (!_run({m_bin + u"/initdb"_s, u"-D"_s, m_root.filePath(u"data"_s), u"-U"_s, adminUser(),
               u"--pwfile"_s, pwfile, u"--auth-host=scram-sha-256"_s, u"--auth-local=trust"_s,
               u"-E"_s, u"UTF8"_s, u"--locale=C"_s, u"--no-sync"_s}))
        return false;
    QFile::remove(pwfile);
    m_made = true;
    return true;
}

bool PrivatePostgres::start(bool requireTls) {
    if (!m_error.isEmpty() && !m_made)
        return false;
    if (!m_made && !_makeCluster())
        return false;
    if (requireTls != m_tls || m_port == 0) {
        m_tls = requireTls;
        if (m_tls && !QFile::exists(m_root.filePath(u"data/server.crt"_s)) && !_makeCertificate())
            return false;
        // Loopback only; with TLS required, plain TCP logins find no entry.
        QFile hba(m_root.filePath(u"data/pg_hba.conf"_s));
        if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return (m_error = u"cannot write pg_hba.conf"_s), false;
        hba.write("local all all trust\n");
        hba.write(m_tls ? "hostssl all all 127.0.0.1/32 scram-sha-256\n"
                        : "host all all 127.0.0.1/32 scram-sha-256\n");
        if (m_port == 0)
            m_port = PrivateCupsd::freePort();
    }
    const QString options =
        u"-c listen_addresses=127.0.0.1 -c port=%1 -c unix_socket_directories=%2 -c fsync=%4"
        u" -c ssl=%3 -c max_connections=40"_s.arg(m_port)
            .arg(m_root.path(), m_tls ? u"on"_s : u"off"_s, m_durable ? u"on"_s : u"off"_s);
    if (!_run({m_bin + u"/pg_ctl"_s, u"-D"_s, m_root.filePath(u"data"_s), u"-l"_s,
               m_root.filePath(u"log"_s), u"-o"_s, options, u"-w"_s, u"-t"_s, u"60"_s,
               u"start"_s})) {
        m_error += u"\n"_s + logTail();
        return false;
    }
    m_running = true;
    m_error.clear();
    return true;
}

bool PrivatePostgres::stop(bool immediate) {
    if (!m_running)
        return true;
    const bool ok = _run({m_bin + u"/pg_ctl"_s, u"-D"_s, m_root.filePath(u"data"_s), u"-m"_s,
                          immediate ? u"immediate"_s : u"fast"_s, u"-w"_s, u"stop"_s});
    m_running = !ok;
    return ok;
}

PgServer PrivatePostgres::server(const QString& user) const {
    PgServer s;
    s.host = u"127.0.0.1"_s;
    s.port = m_port;
    s.database = u"postgres"_s;
    s.user = user;
    s.tlsMode = u"prefer"_s;
    s.connectTimeoutSeconds = 5;
    return s;
}

std::unique_ptr<PgSession> PrivatePostgres::admin() {
    PgError why;
    auto s = login(adminUser(), m_adminPassword, &why);
    if (!s)
        m_error = why.message;
    return s;
}

std::unique_ptr<PgSession> PrivatePostgres::login(const QString& user, const QString& password,
                                                  PgError* why, const QString& tlsMode) {
    auto session = std::make_unique<PqSession>();
    PgServer s = server(user);
    if (!tlsMode.isEmpty())
        s.tlsMode = tlsMode;
    PgError error;
    if (!session->open(s, password, &error)) {
        if (why)
            *why = error;
        return nullptr;
    }
    return session;
}

QString PrivatePostgres::logTail() const {
    QFile f(m_root.filePath(u"log"_s));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).right(3000);
}

} // namespace testsupport
