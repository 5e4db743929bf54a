#include "core/printing/cups_print_sink.h"
#include "core/printing/pdf_probe.h"
#include "core/printing/print_error.h"
#include "core/printing/printer_service.h"
#include "core/state/order_item.h"
#include "core/storage/preferences.h"
#include "support/following_preferences.h"
#include "support/private_cupsd.h"

#include <QElapsedTimer>
#include <QtTest>

#include <cups/cups.h>

#include <memory>

using namespace Qt::StringLiterals;
using testsupport::PrivateCupsd;

namespace {

// How long a hand-over to the private scheduler may take: far longer than
// one takes on a busy machine, and a print that works ends the wait at once.
constexpr int kHandOverWait = 90000;

OrderItem item(const QString& name, double price, qint64 quantity, const QString& notes = {}) {
    OrderItem i;
    i.name = name;
    i.price = price;
    i.quantity = quantity;
    i.notes = notes;
    return i;
}

// The failure text of a finished future, empty on success.
QString failureText(QFuture<void> future) {
    try {
        future.waitForFinished();
    } catch (const PrintError& e) {
        return e.message();
    }
    return QString();
}

} // namespace

// Prints through libcups into private schedulers that the test starts on
// loopback: "lounge" plays the machine's own printing service with a default
// queue and the kitchen and barista queues, "network" plays a printer on the
// network reached by its address.
class TestCupsPrinting final : public QObject {
    Q_OBJECT

    std::unique_ptr<PrivateCupsd> m_lounge;
    std::unique_ptr<PrivateCupsd> m_network;

    // Each case installs a store of its own; the service reads whichever is there.
    testsupport::FollowingPreferences m_prefs;
    PrinterService m_service{m_prefs};
    PrinterService& service() { return m_service; }

    void useLounge() {
        // Only this test talks to the private scheduler.
        qunsetenv("LPDEST");
        qunsetenv("PRINTER");
        cupsSetServer(qPrintable(m_lounge->server()));
        cupsSetEncryption(HTTP_ENCRYPTION_NEVER);
    }

    // Applies settings and a mapping and waits for the save.
    void apply(const PrinterSettings& s, const CategoryMapping& m) {
        auto f = service().updatePrinterSettings(s, m);
        QTRY_VERIFY_WITH_TIMEOUT(f.isFinished(), 5000);
        QCOMPARE(failureText(f), QString());
    }

    void checkReceipt(const QString& pdfPath, const QString& title, const QString& text) {
        const QByteArray pdf = PrivateCupsd::read(pdfPath);
        QVERIFY(pdf.startsWith("%PDF-"));
        QCOMPARE(PrivateCupsd::titleOf(pdfPath), title);
        const QString info = pdfprobe::run(u"pdfinfo"_s, pdf);
        QVERIFY2(info.contains(QRegularExpression(u"Pages:\\s+1\\n"_s)), qPrintable(info));
        QVERIFY2(pdfprobe::text(pdf).contains(text), qPrintable(pdfprobe::text(pdf)));
    }

private Q_SLOTS:
    void initTestCase() {
        m_lounge = std::make_unique<PrivateCupsd>(
            QStringList{u"receipts"_s, u"kitchen-80mm"_s, u"barista_bar"_s});
        if (!m_lounge->running())
            QSKIP(qPrintable(m_lounge->error()));
        m_network = std::make_unique<PrivateCupsd>(QStringList{u"cashier"_s});
        if (!m_network->running())
            QSKIP(qPrintable(m_network->error()));
        useLounge();
    }

    void init() {
        Preferences::setInstance(makeMemoryPreferences());
        service().setPrintSink(std::make_unique<CupsPrintSink>());
        service().resetAndReload();
        useLounge();
    }

    void cleanupTestCase() {
        m_network.reset();
        m_lounge.reset();
    }

    void billReachesThePrinter() {
        const OrderItem play = item(u"PC"_s, 3000.0, 1, u"عدد الأشخاص: 2 | الوقت: 01:00:00"_s);
        const OrderItem tea = item(u"شاي"_s, 500.0, 2);
        const qsizetype before = m_lounge->printed(u"receipts"_s).size();

        auto f = service().printCashierBill({play, tea}, std::nullopt, u"Pc 4"_s);
        QTRY_VERIFY_WITH_TIMEOUT(f.isFinished(), kHandOverWait);
        QVERIFY2(failureText(f).isEmpty(), qPrintable(failureText(f) + m_lounge->errorLogTail()));

        // The job comes out of the default queue through the backend.
        QVERIFY2(m_lounge->waitForPrinted(u"receipts"_s, int(before) + 1),
                 qPrintable(u"no job arrived\n"_s + m_lounge->errorLogTail()));
        const QString pdfPath = m_lounge->printed(u"receipts"_s).last();
        const QByteArray pdf = PrivateCupsd::read(pdfPath);
        const QString info = pdfprobe::run(u"pdfinfo"_s, pdf);
        QVERIFY2(info.contains(QRegularExpression(u"Page size:\\s+226\\.772 x 841\\.89 pts"_s)),
                 qPrintable(info));
        checkReceipt(pdfPath, u"حساب الكاشير - Pc 4"_s, u"حسابالحاسوب"_s);

        // The scheduler's own record of the job carries the same title.
        cups_job_t* jobs = nullptr;
        const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, "receipts", 0, CUPS_WHICHJOBS_ALL);
        QVERIFY(count >= 1);
        QCOMPARE(QString::fromUtf8(jobs[count - 1].title), u"حساب الكاشير - Pc 4"_s);
        QCOMPARE(QString::fromUtf8(jobs[count - 1].format), u"application/pdf"_s);
        cupsFreeJobs(count, jobs);
    }

    // The kitchen and the barista each get their receipt on their own queue.
    void categoriesReachTheirOwnQueues() {
        PrinterSettings s;
        s.of(PrinterKey::Kitchen).queue = u"kitchen-80mm"_s;
        s.of(PrinterKey::Barista).queue = u"barista_bar"_s;
        apply(s, CategoryMapping{{u"مأكولات"_s, u"kitchen"_s}, {u"مشروبات"_s, u"barista"_s}});
        const qsizetype defaultBefore = m_lounge->printed(u"receipts"_s).size();

        auto f = service().printOrdersByCategory(
            {item(u"برغر"_s, 5000, 1), item(u"شاي بالحليب"_s, 2000, 2), item(u"بطاطا"_s, 2.5, 3)},
            {{u"برغر"_s, u"مأكولات"_s},
             {u"شاي بالحليب"_s, u"مشروبات"_s},
             {u"بطاطا"_s, u"مأكولات"_s}},
            std::nullopt, u"Table 2"_s);
        QTRY_VERIFY_WITH_TIMEOUT(f.isFinished(), kHandOverWait);
        QVERIFY2(failureText(f).isEmpty(), qPrintable(failureText(f) + m_lounge->errorLogTail()));

        QVERIFY2(m_lounge->waitForPrinted(u"kitchen-80mm"_s, 1),
                 qPrintable(m_lounge->errorLogTail()));
        QVERIFY2(m_lounge->waitForPrinted(u"barista_bar"_s, 1),
                 qPrintable(m_lounge->errorLogTail()));
        QCOMPARE(m_lounge->printed(u"kitchen-80mm"_s).size(), 1);
        QCOMPARE(m_lounge->printed(u"barista_bar"_s).size(), 1);
        checkReceipt(m_lounge->printed(u"kitchen-80mm"_s).first(), u"طلب المطبخ - Table 2"_s,
                     u"برغر"_s);
        checkReceipt(m_lounge->printed(u"barista_bar"_s).first(), u"طلب الباريستا - Table 2"_s,
                     u"بالحليب"_s);
        QVERIFY(!pdfprobe::text(PrivateCupsd::read(m_lounge->printed(u"kitchen-80mm"_s).first()))
                     .contains(u"بالحليب"_s));
        QCOMPARE(m_lounge->printed(u"receipts"_s).size(), defaultBefore);
    }

    // With network printing on, the bill goes straight to the printer at the
    // address typed for the cashier, not through the lounge's scheduler.
    void billReachesThePrinterByAddress() {
        PrinterSettings s;
        s.useNetworkPrinters = true;
        s.of(PrinterKey::Cashier).address =
            u"ipp://127.0.0.1:%1/printers/cashier"_s.arg(m_network->port());
        apply(s, CategoryMapping());
        const qsizetype defaultBefore = m_lounge->printed(u"receipts"_s).size();

        auto f = service().printCashierBill({item(u"نرگيلة (تفاحتين)"_s, 8000, 1)}, std::nullopt,
                                            u"Arabia 3"_s);
        QTRY_VERIFY_WITH_TIMEOUT(f.isFinished(), kHandOverWait);
        QVERIFY2(failureText(f).isEmpty(), qPrintable(failureText(f) + m_network->errorLogTail()));
        QVERIFY2(m_network->waitForPrinted(u"cashier"_s, 1), qPrintable(m_network->errorLogTail()));
        checkReceipt(m_network->printed(u"cashier"_s).last(), CupsPrintSink::defaultJobName(),
                     u"حسابالبلايستيشن"_s);
        QCOMPARE(m_lounge->printed(u"receipts"_s).size(), defaultBefore);
    }

    void queuesAreListed() {
        auto f = service().availableQueues();
        QTRY_VERIFY_WITH_TIMEOUT(f.isFinished(), kHandOverWait);
        const QStringList queues = f.result();
        for (const QString& q : {u"barista_bar"_s, u"kitchen-80mm"_s, u"receipts"_s})
            QCOMPARE(queues.count(q), 1);
    }

    void unknownQueueFails() {
        PrinterSettings s;
        s.of(PrinterKey::Kitchen).queue = u"gone"_s;
        apply(s, CategoryMapping{{u"مأكولات"_s, u"kitchen"_s}});
        auto f = service().printOrdersByCategory({item(u"برغر"_s, 5000, 1)},
                                                 {{u"برغر"_s, u"مأكولات"_s}}, std::nullopt, u"x"_s);
        QTRY_VERIFY_WITH_TIMEOUT(f.isFinished(), kHandOverWait);
        QVERIFY2(failureText(f).startsWith(u"تعذرت الطباعة على طابعة المطبخ: "_s),
                 qPrintable(failureText(f)));
    }

    // With no scheduler or no printer to talk to, the failure reaches the
    // caller within the time limit, also when the address accepts the
    // connection and then never answers.
    // The reason is the cashier's: Arabic, the system's own words left to
    // the log.
    void unreachableFailsWithinTheLimit_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no scheduler")
            << u"scheduler"_s << u"تعذر الاتصال بخدمة الطباعة في هذا الجهاز"_s;
        QTest::newRow("closed port") << u"closed"_s << u"رفضت الطابعة الاتصال"_s;
        QTest::newRow("silent listener") << u"silent"_s << u"الطابعة لا ترد"_s;
    }
    void unreachableFailsWithinTheLimit() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        testsupport::SilentListener silent;
        QVERIFY(silent.port() > 0);
        auto sink = std::make_unique<CupsPrintSink>();
        sink->setTimeLimit(std::chrono::milliseconds(1500));
        PrintTarget target;
        if (kind == u"scheduler"_s)
            cupsSetServer(qPrintable(u"127.0.0.1:%1"_s.arg(PrivateCupsd::freePort())));
        else if (kind == u"closed"_s)
            target.uri = u"ipp://127.0.0.1:%1/ipp/print"_s.arg(PrivateCupsd::freePort());
        else
            target.uri = u"ipp://127.0.0.1:%1/ipp/print"_s.arg(silent.port());

        QElapsedTimer clock;
        clock.start();
        QFuture<void> f = sink->print(QByteArray("%PDF-1.5\n"), u"x"_s, target);
        QTRY_VERIFY_WITH_TIMEOUT(f.isFinished(), 6000);
        const qint64 took = clock.elapsed();
        useLounge();
        QCOMPARE(failureText(f), reason);
        QVERIFY2(took < 4000, qPrintable(QString::number(took)));
    }

    // A queue that refuses jobs: said in Arabic, with the scheduler's own
    // words in the error's detail; the queue takes the next job once it
    // accepts again.
    void refusingQueueIsNamed() {
        QVERIFY(m_lounge->setAccepting(u"kitchen-80mm"_s, false));
        CupsPrintSink sink;
        PrintTarget target;
        target.queue = u"kitchen-80mm"_s;
        QFuture<void> f = sink.print(QByteArray("%PDF-1.5\n"), u"x"_s, target);
        QTRY_VERIFY_WITH_TIMEOUT(f.isFinished(), kHandOverWait);
        QString detail;
        try {
            f.waitForFinished();
        } catch (const PrintError& e) {
            detail = e.detail();
        }
        QVERIFY(m_lounge->setAccepting(u"kitchen-80mm"_s, true));
        QCOMPARE(failureText(f), u"الطابعة لا تقبل مهام الطباعة الآن"_s);
        QVERIFY2(detail.contains(u"accepting"_s, Qt::CaseInsensitive), qPrintable(detail));
    }
};

QTEST_GUILESS_MAIN(TestCupsPrinting)
#include "tst_cups_printing.moc"
