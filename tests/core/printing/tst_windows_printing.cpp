// The Windows build's printing paths under Wine, against printers on this
// side: a loopback thermal printer speaking ESC/POS, and a private CUPS
// scheduler, which Wine's spooler hands its jobs to (each Wine printer is a
// CUPS queue). The Windows program is tests/windows/windows_print_probe; the
// Windows leg (scripts/package-windows) builds it and runs this test with
// VELTRA_WINDOWS_BUILD naming its build folder.
#include "core/printing/escpos.h"
#include "core/printing/printer_status.h"
#include "support/escpos_capture.h"
#include "support/fake_escpos_printer.h"
#include "support/private_cupsd.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace Qt::StringLiterals;
using testsupport::EscPosCapture;
using testsupport::FakeEscPosPrinter;
using testsupport::PrivateCupsd;

namespace {

// A Windows path for a file here (Wine's Z: drive is the root).
QString windowsPath(const QString& path) {
    return u"Z:"_s + QDir::toNativeSeparators(path).replace(u'/', u'\\');
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A page rendered as the printer would, at 203 dpi on the 80 mm page, grey.
QImage render(const QString& document) {
    const QString out = document + u".png"_s;
    QProcess gs;
    gs.setProcessChannelMode(QProcess::ForwardedChannels);
    gs.start(u"/usr/bin/gs"_s,
             {u"-q"_s, u"-dBATCH"_s, u"-dNOPAUSE"_s, u"-dSAFER"_s, u"-sDEVICE=pnggray"_s,
              u"-r203"_s, u"-dDEVICEWIDTHPOINTS=226.7717"_s, u"-dDEVICEHEIGHTPOINTS=841.8898"_s,
              u"-dFIXEDMEDIA"_s, u"-sOutputFile="_s + out, document});
    if (!gs.waitForFinished(60000) || gs.exitCode() != 0)
        return {};
    return QImage(out).convertToFormat(QImage::Format_Grayscale8);
}

bool dark(const QImage& image, int x, int y) {
    return image.constScanLine(y)[x] < 128;
}

qsizetype darkDots(const QImage& image) {
    qsizetype n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += dark(image, x, y);
    return n;
}

// Dark dots of `a` with no dark dot of `b` within two dots.
qsizetype unmatched(const QImage& a, const QImage& b) {
    qsizetype n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            if (!dark(a, x, y))
                continue;
            bool near = false;
            for (int dy = -2; dy <= 2 && !near; ++dy)
                for (int dx = -2; dx <= 2 && !near; ++dx) {
                    const int u = x + dx;
                    const int v = y + dy;
                    near = u >= 0 && v >= 0 && u < b.width() && v < b.height() && dark(b, u, v);
                }
            n += !near;
        }
    return n;
}

} // namespace

class TestWindowsPrinting : public QObject {
    Q_OBJECT

    QString m_probe;
    QTemporaryDir m_wine;
    QTemporaryDir m_files;
    std::unique_ptr<PrivateCupsd> m_cups;

    // Runs the probe under Wine with the scheduler at `cupsServer` (none:
    // one nobody answers on); its result file's text.
    QString probe(const QStringList& args, const QString& cupsServer = {}) {
        const QString result = m_files.filePath(u"result.txt"_s);
        QFile::remove(result);
        QProcess wine;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"WINEPREFIX"_s, m_wine.path());
        env.insert(u"WINEDEBUG"_s, u"-all"_s);
        env.insert(u"CUPS_SERVER"_s, cupsServer.isEmpty()
                                         ? u"127.0.0.1:%1"_s.arg(PrivateCupsd::freePort())
                                         : cupsServer);
        wine.setProcessEnvironment(env);
        wine.setProcessChannelMode(QProcess::ForwardedChannels);
        wine.start(QStringLiteral(VELTRA_SOURCE_DIR) + u"/scripts/wine-run"_s,
                   QStringList{m_probe, windowsPath(result)} + args);
        // A bound on a hung Wine, not a speed goal: a first run makes the
        // Wine prefix.
        if (!wine.waitForFinished(180000)) {
            wine.kill();
            wine.waitForFinished();
            return u"probe did not finish"_s;
        }
        if (wine.exitCode() != 0)
            return u"probe exited with %1"_s.arg(wine.exitCode());
        return QString::fromUtf8(readAll(result));
    }

private Q_SLOTS:
    void initTestCase() {
        const QString build = qEnvironmentVariable("VELTRA_WINDOWS_BUILD");
        if (build.isEmpty())
            QSKIP("the Windows leg runs this (scripts/package-windows, VELTRA_WINDOWS_BUILD)");
        m_probe = build + u"/tests/windows_print_probe.exe"_s;
        QVERIFY2(QFile::exists(m_probe), qPrintable(m_probe));
        QVERIFY(m_wine.isValid() && m_files.isValid());
        // Wine's printers: "office" (the default one) and a receipt printer
        // installed as a Windows printer, "thermal".
        m_cups = std::make_unique<PrivateCupsd>(QStringList{u"office"_s, u"thermal"_s});
        QVERIFY2(m_cups->running(), qPrintable(m_cups->error()));
    }

    void cleanupTestCase() {
        // The Wine prefix's server goes before its folder does.
        if (m_probe.isEmpty())
            return;
        QProcess server;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"WINEPREFIX"_s, m_wine.path());
        server.setProcessEnvironment(env);
        server.start(u"/usr/lib/wine/wineserver"_s, {u"-k"_s});
        server.waitForFinished(30000);
    }

    // A thermal printer given by address: Winsock, the status asked first,
    // the receipt's bytes whole after the answers.
    void networkThermal_data() {
        QTest::addColumn<int>("paperSensor");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("ready") << 0x12 << false << u"ok"_s;
        QTest::newRow("paper out")
            << int(FakeEscPosPrinter::kPaperOut) << false
            << QString(u"failed: "_s + PrinterStatus::causeText(PrinterStatus::Fault::PaperOut));
        QTest::newRow("nobody listening") << 0x12 << true << u"failed: تعذر الاتصال بالطابعة"_s;
    }
    void networkThermal() {
        QFETCH(int, paperSensor);
        QFETCH(bool, closed);
        QFETCH(QString, expected);
        FakeEscPosPrinter::Script script;
        script.paperSensor = static_cast<unsigned char>(paperSensor);
        FakeEscPosPrinter printer(script);
        QVERIFY(printer.listening());
        const int port = closed ? FakeEscPosPrinter::closedPort() : printer.port();
        const QString made = m_files.filePath(u"made.bin"_s);
        QCOMPARE(probe({u"network"_s, u"127.0.0.1"_s, QString::number(port), windowsPath(made)}),
                 expected);
        const QByteArray document = readAll(made);
        QVERIFY(document.startsWith(EscPos::reset()));
        if (closed) {
            QCOMPARE(printer.connections(), 0);
            return;
        }
        QVERIFY(printer.waitForClosed(1));
        const QByteArray got = printer.received();
        const QByteArray asked = EscPos::statusQuery(2) + EscPos::statusQuery(4);
        if (expected != u"ok"_s) {
            // A printer out of paper is asked and gets nothing more.
            QCOMPARE(got, asked);
            return;
        }
        QCOMPARE(got.size(), asked.size() + document.size());
        QVERIFY(got.startsWith(asked));
        QVERIFY(got.mid(asked.size()) == document);
        const EscPosCapture capture = EscPosCapture::decode(got);
        QCOMPARE(capture.unknownBytes, 0);
        QCOMPARE(capture.picture.width(), 576);
        QVERIFY(capture.endsWithCut());
    }

    // A receipt printer installed as a Windows printer: the spooler in RAW
    // mode hands the bytes to the queue's port untouched; here Wine's spooler
    // gives them to the CUPS queue, whose backend keeps them.
    void spoolerRawQueue() {
        const QString made = m_files.filePath(u"made.bin"_s);
        const int before = int(m_cups->printed(u"thermal"_s).size());
        QCOMPARE(probe({u"queue-raw"_s, u"thermal"_s, windowsPath(made)}, m_cups->server()),
                 u"ok"_s);
        QVERIFY2(m_cups->waitForPrinted(u"thermal"_s, before + 1),
                 qPrintable(m_cups->errorLogTail()));
        const QByteArray document = readAll(made);
        QVERIFY(document.size() > 10000);
        const QByteArray arrived = PrivateCupsd::read(m_cups->printed(u"thermal"_s).constLast());
        QCOMPARE(arrived.size(), document.size());
        QVERIFY(arrived == document);
        const EscPosCapture capture = EscPosCapture::decode(arrived);
        QCOMPARE(capture.unknownBytes, 0);
        QCOMPARE(capture.picture.width(), 576);
        QVERIFY(capture.endsWithCut());
        // Nothing reached the other queue.
        QCOMPARE(m_cups->printed(u"office"_s).size(), 0);
    }

    void systemPrinterThatDoesNotExist() {
        const qsizetype before = m_cups->printed(u"office"_s).size();
        const QString result =
            probe({u"system"_s, u"لا توجد"_s, windowsPath(m_files.filePath(u"receipt.pdf"_s))},
                  m_cups->server());
        QVERIFY2(result.startsWith(u"failed: تعذر الوصول إلى الطابعة لا توجد: "_s),
                 qPrintable(result));
        QCOMPARE(m_cups->printed(u"office"_s).size(), before);
    }

    void spoolerUnknownQueue() {
        QCOMPARE(probe({u"queue-raw"_s, u"لا توجد"_s, windowsPath(m_files.filePath(u"made.bin"_s))},
                       m_cups->server()),
                 u"failed: الطابعة غير موصولة (لا توجد)"_s);
    }

    // A system printer: the receipt drawn on the printer's device context by
    // cairo's printing surface. Wine's driver turns the page into PostScript
    // for the queue; rendered, it is the receipt's PDF, at the 80 mm roll.
    void systemPrinterDrawsTheReceipt() {
        if (!QFile::exists(u"/usr/bin/gs"_s))
            QSKIP("ghostscript is not installed (scripts/deps installs it)");
        const QString pdf = m_files.filePath(u"receipt.pdf"_s);
        const int before = int(m_cups->printed(u"office"_s).size());
        // No queue named: the default one.
        QCOMPARE(probe({u"system"_s, QString(), windowsPath(pdf)}, m_cups->server()), u"ok"_s);
        QVERIFY2(m_cups->waitForPrinted(u"office"_s, before + 1),
                 qPrintable(m_cups->errorLogTail()));
        const QString printed = m_cups->printed(u"office"_s).constLast();
        const QByteArray page = PrivateCupsd::read(printed);
        QVERIFY(page.startsWith("%!PS-Adobe"));
        // 80 by 297 mm, in points.
        QVERIFY(page.contains("%%BoundingBox: 0 0 226 841"));
        // The job's name reaches the queue (Wine shortens long titles).
        const QString title = PrivateCupsd::titleOf(printed);
        QVERIFY2(title.size() >= 8 && u"حساب الكاشير - بلايستيشن ٣"_s.startsWith(title),
                 qPrintable(title));

        const QImage drawn = render(printed);
        const QImage expected = render(pdf);
        QCOMPARE(drawn.size(), expected.size());
        // The same ink in the same places: every dark dot of one has a dark
        // dot of the other within two dots (edges differ by anti-aliasing).
        const qsizetype ink = darkDots(expected);
        QVERIFY2(ink > 20000, qPrintable(QString::number(ink)));
        QVERIFY2(std::abs(darkDots(drawn) - ink) < ink / 4,
                 qPrintable(u"%1 / %2"_s.arg(darkDots(drawn)).arg(ink)));
        QCOMPARE(unmatched(drawn, expected), 0);
        QCOMPARE(unmatched(expected, drawn), 0);
    }
};

QTEST_GUILESS_MAIN(TestWindowsPrinting)
#include "tst_windows_printing.moc"
