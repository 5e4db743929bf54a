#include "core/printing/cups_print_sink.h"
#include "core/printing/pdf_probe.h"
#include "core/printing/print_error.h"
#include "core/printing/printer_service.h"
#include "core/state/order_item.h"
#include "core/storage/preferences.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cups/cups.h>

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A loopback port nobody listens on right now.
int freePort() {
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

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The queue's device: a tiny backend that keeps each job's document and
// title in a folder, so the test sees exactly what the printing system got.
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

// Prints through libcups into a private cupsd that the test starts with its
// own configuration, spool and log folders, listening on a loopback port.
class TestCupsPrinting final : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    QProcess m_cupsd;
    int m_port = 0;
    QString m_out;

    QString path(const QString& rel) const { return m_root.filePath(rel); }

    QString errorLogTail() const {
        const QList<QByteArray> lines = readFile(path(u"log/error_log"_s)).split('\n');
        return QString::fromUtf8(lines.mid(std::max<qsizetype>(0, lines.size() - 15)).join('\n'));
    }

private Q_SLOTS:
    void initTestCase() {
        const QString cupsd = u"/usr/sbin/cupsd"_s;
        if (!QFile::exists(cupsd))
            QSKIP("cupsd is not installed on this machine");
        QVERIFY(m_root.isValid());
        for (const char* dir :
             {"conf", "spool", "spool/tmp", "log", "cache", "state", "out", "bin/backend"})
            QVERIFY(QDir().mkpath(path(QString::fromLatin1(dir))));
        // The scheduler's own programs, with our capture backend beside them.
        QVERIFY(QFile::link(u"/usr/lib/cups/filter"_s, path(u"bin/filter"_s)));
        QVERIFY(QFile::link(u"/usr/lib/cups/daemon"_s, path(u"bin/daemon"_s)));
        QVERIFY(writeFile(path(u"bin/backend/capture"_s), QString::fromUtf8(kCaptureBackend),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        m_out = path(u"out"_s);

        m_port = freePort();
        QVERIFY(m_port > 0);
        QVERIFY(writeFile(path(u"conf/cupsd.conf"_s),
                          u"Listen 127.0.0.1:%1\n"
                          "LogLevel debug\n"
                          "Browsing No\n"
                          "WebInterface No\n"
                          "DefaultAuthType None\n"
                          "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                          "<Policy default>\n  <Limit All>\n    Order deny,allow\n"
                          "    Allow all\n  </Limit>\n</Policy>\n"_s.arg(m_port)));
        const group* g = ::getgrgid(::getgid());
        const QString systemGroup = g ? QString::fromLocal8Bit(g->gr_name) : u"root"_s;
        QVERIFY(writeFile(path(u"conf/cups-files.conf"_s),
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
                          "SystemGroup %2\n"_s.arg(m_root.path(), systemGroup)));
        QVERIFY(writeFile(path(u"conf/printers.conf"_s), u"<DefaultPrinter receipts>\n"
                                                         "DeviceURI capture:%1\n"
                                                         "State Idle\n"
                                                         "Accepting Yes\n"
                                                         "Shared No\n"
                                                         "</DefaultPrinter>\n"_s.arg(m_out)));
        // The scheduler refuses configuration others may write.
        QProcess::execute(u"chmod"_s, {u"-R"_s, u"go-w"_s, m_root.path()});

        m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
        m_cupsd.start(cupsd, {u"-f"_s, u"-c"_s, path(u"conf/cupsd.conf"_s), u"-s"_s,
                              path(u"conf/cups-files.conf"_s)});
        if (!m_cupsd.waitForStarted(5000))
            QSKIP("cupsd could not be started on this machine");
        const QDeadlineTimer deadline(15000);
        while (!accepting(m_port) && !deadline.hasExpired() && m_cupsd.state() == QProcess::Running)
            QThread::msleep(50);
        if (!accepting(m_port)) {
            const QString why = u"cupsd did not come up: "_s +
                                QString::fromLocal8Bit(m_cupsd.readAll()) + errorLogTail();
            QSKIP(qPrintable(why));
        }
        // Only this test talks to the private scheduler.
        qunsetenv("LPDEST");
        qunsetenv("PRINTER");
        cupsSetServer(qPrintable(u"127.0.0.1:%1"_s.arg(m_port)));
        cupsSetEncryption(HTTP_ENCRYPTION_NEVER);
    }

    void cleanupTestCase() {
        if (m_cupsd.state() != QProcess::NotRunning) {
            m_cupsd.terminate();
            if (!m_cupsd.waitForFinished(10000)) {
                m_cupsd.kill();
                m_cupsd.waitForFinished(5000);
            }
        }
    }

    void billReachesThePrinter() {
        Preferences::setInstance(makeMemoryPreferences());
        PrinterService& service = PrinterService::instance();
        service.setPrintSink(std::make_unique<CupsPrintSink>());
        service.resetAndReload();

        OrderItem play;
        play.name = u"PC"_s;
        play.price = 3000.0;
        play.quantity = 1;
        play.notes = u"عدد الأشخاص: 2 | الوقت: 01:00:00"_s;
        OrderItem tea;
        tea.name = u"شاي"_s;
        tea.price = 500.0;
        tea.quantity = 2;

        auto f = service.printCashierBill({play, tea}, std::nullopt, u"Pc 4"_s);
        QVERIFY(f.isFinished());
        try {
            f.waitForFinished();
        } catch (const PrintError& e) {
            QFAIL(qPrintable(u"printing failed: "_s + e.message() + u"\n"_s + errorLogTail()));
        }

        // The job comes out of the queue through the backend.
        QString pdfPath;
        const QDeadlineTimer deadline(20000);
        while (pdfPath.isEmpty() && !deadline.hasExpired()) {
            const QStringList done = QDir(m_out).entryList({u"job-*.pdf"_s}, QDir::Files);
            if (!done.isEmpty())
                pdfPath = QDir(m_out).filePath(done.first());
            else
                QThread::msleep(100);
        }
        QVERIFY2(!pdfPath.isEmpty(), qPrintable(u"no job arrived\n"_s + errorLogTail()));

        const QByteArray pdf = readFile(pdfPath);
        QVERIFY(pdf.startsWith("%PDF-"));
        const QString info = pdfprobe::run(u"pdfinfo"_s, pdf);
        QVERIFY2(info.contains(QRegularExpression(u"Page size:\\s+226\\.772 x 841\\.89 pts"_s)),
                 qPrintable(info));
        QVERIFY2(info.contains(QRegularExpression(u"Pages:\\s+1\\n"_s)), qPrintable(info));
        QVERIFY(pdfprobe::text(pdf).contains(u"حسابالطاولة"_s));

        QString title = QString::fromUtf8(readFile(pdfPath.chopped(4) + u".title"_s));
        QCOMPARE(title, u"حساب الكاشير - Pc 4"_s);

        // The scheduler's own record of the job carries the same title.
        cups_job_t* jobs = nullptr;
        const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
        QCOMPARE(count, 1);
        QCOMPARE(QString::fromUtf8(jobs[0].title), u"حساب الكاشير - Pc 4"_s);
        QCOMPARE(QString::fromUtf8(jobs[0].format), u"application/pdf"_s);
        cupsFreeJobs(count, jobs);
    }

    // With no scheduler to talk to, the failure reaches the caller.
    void unreachableServiceFails() {
        const int port = freePort();
        cupsSetServer(qPrintable(u"127.0.0.1:%1"_s.arg(port)));
        CupsPrintSink sink;
        bool failed = false;
        try {
            sink.print(QByteArray("%PDF-1.5\n"), u"x"_s);
        } catch (const PrintError& e) {
            failed = true;
            QVERIFY(e.message().startsWith(u"تعذرت الطباعة: "_s));
        }
        cupsSetServer(qPrintable(u"127.0.0.1:%1"_s.arg(m_port)));
        QVERIFY(failed);
    }
};

QTEST_GUILESS_MAIN(TestCupsPrinting)
#include "tst_cups_printing.moc"
