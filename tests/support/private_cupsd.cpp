#include "support/private_cupsd.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace testsupport {

namespace {

bool accepting(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    ::close(fd);
    return ok;
}

bool writeFile(const QString& path, const QString& text, QFile::Permissions perms = {}) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0)
        return false;
    f.close();
    return perms ? f.setPermissions(perms) : true;
}

const char* const kCaptureBackend = R"(#!/bin/sh
if [ $# -eq 0 ]; then
  echo 'direct capture "Unknown" "Test capture"'
  exit 0
fi
out="${DEVICE_URI#capture:}"
printf '%s' "$3" > "$out/job-$1.title"
if [ -n "$6" ]; then cat "$6" > "$out/job-$1.part"; else cat > "$out/job-$1.part"; fi
mv "$out/job-$1.part" "$out/job-$1.pdf"
)";

} // namespace

int PrivateCupsd::freePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

QByteArray PrivateCupsd::read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString PrivateCupsd::titleOf(const QString& pdfPath) {
    return QString::fromUtf8(read(pdfPath.chopped(4) + u".title"_s));
}

QString PrivateCupsd::server() const {
    return u"127.0.0.1:%1"_s.arg(m_port);
}

QString PrivateCupsd::outDir(const QString& queue) const {
    return path(u"out/"_s + queue);
}

QStringList PrivateCupsd::printed(const QString& queue) const {
    const QDir dir(outDir(queue));
    QStringList files = dir.entryList({u"job-*.pdf"_s}, QDir::Files);
    std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
        return a.mid(4).chopped(4).toInt() < b.mid(4).chopped(4).toInt();
    });
    for (QString& f : files)
        f = dir.filePath(f);
    return files;
}

bool PrivateCupsd::setAccepting(const QString& queue, bool accepting) const {
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(accepting ? u"/usr/sbin/cupsaccept"_s : u"/usr/sbin/cupsreject"_s,
               {u"-h"_s, server(), queue});
    return tool.waitForFinished(10000) && tool.exitStatus() == QProcess::NormalExit &&
           tool.exitCode() == 0;
}

bool PrivateCupsd::waitForPrinted(const QString& queue, int count, int timeoutMs) const {
    const QDeadlineTimer deadline(timeoutMs);
    while (printed(queue).size() < count && !deadline.hasExpired())
        QThread::msleep(100);
    return printed(queue).size() >= count;
}

QString PrivateCupsd::errorLogTail() const {
    const QList<QByteArray> lines = read(path(u"log/error_log"_s)).split('\n');
    return QString::fromUtf8(lines.mid(std::max<qsizetype>(0, lines.size() - 15)).join('\n'));
}

PrivateCupsd::PrivateCupsd(const QStringList& queues) {
    const QString cupsd = u"/usr/sbin/cupsd"_s;
    if (!QFile::exists(cupsd)) {
        m_error = u"cupsd is not installed on this machine"_s;
        return;
    }
    if (!m_root.isValid()) {
        m_error = u"no temporary folder"_s;
        return;
    }
    for (const char* dir : {"conf", "spool", "spool/tmp", "log", "cache", "state", "bin/backend"})
        QDir().mkpath(path(QString::fromLatin1(dir)));
    // The scheduler's own programs, with our capture backend beside them.
    QFile::link(u"/usr/lib/cups/filter"_s, path(u"bin/filter"_s));
    QFile::link(u"/usr/lib/cups/daemon"_s, path(u"bin/daemon"_s));
    writeFile(path(u"bin/backend/capture"_s), QString::fromUtf8(kCaptureBackend),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    m_port = freePort();
    writeFile(path(u"conf/cupsd.conf"_s),
              u"Listen 127.0.0.1:%1\n"
              "LogLevel debug\n"
              "Browsing No\n"
              "WebInterface No\n"
              "DefaultAuthType None\n"
              "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
              "<Policy default>\n  <Limit All>\n    Order deny,allow\n"
              "    Allow all\n  </Limit>\n</Policy>\n"_s.arg(m_port));
    const group* g = ::getgrgid(::getgid());
    const QString systemGroup = g ? QString::fromLocal8Bit(g->gr_name) : u"root"_s;
    writeFile(path(u"conf/cups-files.conf"_s),
              u"ServerRoot %1/conf\n"
              "RequestRoot %1/spool\n"
              "TempDir %1/spool/tmp\n"
              "CacheDir %1/cache\n"
              "StateDir %1/state\n"
              "ServerBin %1/bin\n"
              "DataDir /usr/share/cups\n"
              "AccessLog %1/log/access_log\n"
              "ErrorLog %1/log/error_log\n"
              "PageLog %1/log/page_log\n"
              "Printcap %1/state/printcap\n"
              "SystemGroup %2\n"_s.arg(m_root.path(), systemGroup));
    QString printers;
    for (qsizetype i = 0; i < queues.size(); ++i) {
        QDir().mkpath(outDir(queues.at(i)));
        const QString tag = i == 0 ? u"DefaultPrinter"_s : u"Printer"_s;
        printers +=
            u"<%1 %2>\nDeviceURI capture:%3\nState Idle\nAccepting Yes\nShared No\n</%1>\n"_s.arg(
                tag, queues.at(i), outDir(queues.at(i)));
    }
    writeFile(path(u"conf/printers.conf"_s), printers);
    // The scheduler refuses configuration others may write.
    QProcess::execute(u"chmod"_s, {u"-R"_s, u"go-w"_s, m_root.path()});

    m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
    m_cupsd.start(cupsd, {u"-f"_s, u"-c"_s, path(u"conf/cupsd.conf"_s), u"-s"_s,
                          path(u"conf/cups-files.conf"_s)});
    if (!m_cupsd.waitForStarted(5000)) {
        m_error = u"cupsd could not be started on this machine"_s;
        return;
    }
    const QDeadlineTimer deadline(15000);
    while (!accepting(m_port) && !deadline.hasExpired() && m_cupsd.state() == QProcess::Running)
        QThread::msleep(50);
    if (!accepting(m_port))
        m_error = u"cupsd did not come up: "_s + QString::fromLocal8Bit(m_cupsd.readAll()) +
                  errorLogTail();
}

PrivateCupsd::~PrivateCupsd() {
    if (m_cupsd.state() != QProcess::NotRunning) {
        m_cupsd.terminate();
        if (!m_cupsd.waitForFinished(10000)) {
            m_cupsd.kill();
            m_cupsd.waitForFinished(5000);
        }
    }
}

SilentListener::SilentListener() {
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (m_fd < 0)
        return;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    if (::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0 &&
        ::listen(m_fd, 16) == 0 &&
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        m_port = ntohs(addr.sin_port);
}

SilentListener::~SilentListener() {
    if (m_fd >= 0)
        ::close(m_fd);
}

} // namespace testsupport
