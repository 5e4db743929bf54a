#include "core/printing/cups_print_sink.h"
#include "support/private_cupsd.h"
#include "ui/common/message_bar.h"
#include "ui/sessions/control_tab.h"
#include "ui/sessions/orders_tab.h"
#include "ui/sessions/session_fixture.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <cups/cups.h>

using namespace Qt::StringLiterals;
using testsupport::clickIn;

namespace {

constexpr int kLimitMs = 1500;

// A printer address that gets no receipt: a closed loopback port refuses at
// once, a silent listener accepts and never answers.
QString deadAddress(const QString& kind, const testsupport::SilentListener& silent) {
    const int port = kind == u"silent"_s ? silent.port() : testsupport::PrivateCupsd::freePort();
    return u"127.0.0.1:%1"_s.arg(port);
}

// Counts the running device's clock ticks and the turns of a short UI timer
// while a receipt is being handed over.
struct Liveness {
    explicit Liveness(AppState& state) {
        QObject::connect(&state, &AppState::changed, &probe, [this, &state] {
            if (state.tickingDevice() == u"Pc 1"_s)
                ++ticks;
        });
        QObject::connect(&probe, &QTimer::timeout, &probe, [this] { ++turns; });
        probe.start(50);
        clock.start();
    }
    QTimer probe;
    QElapsedTimer clock;
    int ticks = 0;
    int turns = 0;
};

bool PrivateCupsd_titleIs(const testsupport::PrivateCupsd& cupsd, const QString& queue,
                          const QString& title) {
    const QStringList printed = cupsd.printed(queue);
    return !printed.isEmpty() && testsupport::PrivateCupsd::titleOf(printed.last()) == title;
}

MessageBar* redBar(const QWidget* window) {
    auto* bar = window->findChild<MessageBar*>(u"messageBar"_s);
    return bar && bar->isVisible() && bar->kind() == MessageBar::Kind::Error ? bar : nullptr;
}

} // namespace

// Printing through the real printing path to printers that are not there:
// the cashier gets a red bar naming the printer within the time limit, the
// window stays alive (the device clock ticks on) and nothing is lost.
class TestPrintingFailures final : public QObject {
    Q_OBJECT

    struct Screen : testsupport::DeviceScreen<testsupport::SessionFixture> {
        Screen(int tab, const QString& kind) : DeviceScreen(u"Pc 1"_s, tab) {
            auto sink = std::make_unique<CupsPrintSink>();
            sink->setTimeLimit(std::chrono::milliseconds(kLimitMs));
            PrinterService& printer = f.printer();
            printer.setPrintSink(std::move(sink));
            PrinterSettings s;
            s.useNetworkPrinters = true;
            s.of(PrinterKey::Barista).address = deadAddress(kind, silent);
            s.of(PrinterKey::Cashier).address = deadAddress(kind, silent);
            printer.updatePrinterSettings(s, printer.categoryToPrinter());
            f.state().setSessionTimersEnabled(true);
            f.state().startTimer(u"Pc 1"_s);
        }
        ~Screen() { f.printer().setPrintSink(std::make_unique<RecordingPrintSink>()); }
        testsupport::SilentListener silent;
    };

    static void checkAlive(const Liveness& live, const QString& kind) {
        const qint64 took = live.clock.elapsed();
        // Both tries of the network path together stay within the limit.
        QVERIFY2(took < 2 * kLimitMs + 2500, qPrintable(QString::number(took)));
        if (kind == u"silent"_s) {
            // It really waited for the printer, and meanwhile the clock ran
            // and the window kept turning.
            QVERIFY2(took >= kLimitMs, qPrintable(QString::number(took)));
            QVERIFY2(live.ticks >= 2, qPrintable(QString::number(live.ticks)));
            QVERIFY2(live.turns >= took / 50 / 3,
                     qPrintable(u"%1 turns in %2 ms"_s.arg(live.turns).arg(took)));
        }
        QVERIFY2(live.ticks >= took / 1000 - 1,
                 qPrintable(u"%1 ticks in %2 ms"_s.arg(live.ticks).arg(took)));
    }

private Q_SLOTS:
    // Every printer failing: the order is stored all the same, once, and the
    // bar names the printer and why in Arabic, with a retry.
    void orderIsStoredAndTheFailureTold_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("closed port") << u"closed"_s << u"رفضت الطابعة الاتصال"_s;
        QTest::newRow("silent listener") << u"silent"_s << u"الطابعة لا ترد"_s;
    }
    void orderIsStoredAndTheFailureTold() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        Screen sc(1, kind);
        OrdersTab* tab = sc.details->ordersTab();
        clickIn(tab, u"addOrderButton"_s);
        // The tab deletes the dialog once it has finished.
        QPointer<OrderDialog> d;
        QTRY_VERIFY((d = testsupport::openedDialog(tab)));
        clickIn(d, u"itemPlus_شاي بالحليب"_s);

        // One line, with the system's own text after the reason.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(u"^❌ تعذرت الطباعة على طابعة الباريستا \\(ipp://"_s
                                                u".*\\): "_s +
                                                reason + u" — [A-Za-z]"_s));
        Liveness live(sc.f.state());
        clickIn(d, u"orderSaveAndPrint"_s);
        // While the receipts are on their way the dialog says so, takes no
        // second press, and Escape does not throw the basket away.
        auto* savePrint = d->findChild<QPushButton*>(u"orderSaveAndPrint"_s);
        QCOMPARE(savePrint->text(), u"جارٍ الطباعة…"_s);
        QVERIFY(!savePrint->isEnabled());
        QVERIFY(!d->findChild<QPushButton*>(u"orderSave"_s)->isEnabled());
        QTest::keyClick(d, Qt::Key_Escape);
        QVERIFY(d->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(redBar(sc.stack.window()), 2 * kLimitMs + 4000);
        checkAlive(live, kind);
        const QString text = redBar(sc.stack.window())->text();
        QCOMPARE(text, u"تم حفظ الطلب — تعذرت الطباعة على: الباريستا ("_s + reason + u")"_s);
        // The system's own words stay in the log.
        QVERIFY2(!text.contains(QRegularExpression(u"[A-Za-z]"_s)), qPrintable(text));
        auto* retry = sc.stack.window()->findChild<QPushButton*>(u"messageBarAction"_s);
        QVERIFY(retry && retry->isVisible());
        QCOMPARE(retry->text(), u"إعادة الطباعة على: الباريستا"_s);

        QTRY_VERIFY(!d || !d->isVisible());
        QCOMPARE(sc.f.state().getOrders(u"Pc 1"_s).size(), 1);
        QCOMPARE(sc.f.state().getOrders(u"Pc 1"_s).first().name, u"شاي بالحليب"_s);
        QCOMPARE(sc.f.state().getOrders(u"Pc 1"_s).first().quantity, 1);
    }

    void billFailureIsShown_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("closed port") << u"closed"_s;
        QTest::newRow("silent listener") << u"silent"_s;
    }
    void billFailureIsShown() {
        QFETCH(QString, kind);
        Screen sc(2, kind);
        const auto running = sc.f.state().getElapsedTime(u"Pc 1"_s);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^❌ "_s));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^❌ "_s));
        Liveness live(sc.f.state());
        clickIn(sc.details->controlTab(), u"printBillButton"_s);
        auto* print = sc.details->controlTab()->findChild<QPushButton*>(u"printBillButton"_s);
        QCOMPARE(print->text(), u"جارٍ الطباعة…"_s);
        QVERIFY(!print->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(redBar(sc.stack.window()), 2 * kLimitMs + 4000);
        checkAlive(live, kind);
        // Ready for another try.
        QTRY_VERIFY(print->isEnabled());
        QCOMPARE(print->text(), u"طباعة الحساب"_s);
        QVERIFY2(
            redBar(sc.stack.window())->text().startsWith(u"تعذرت الطباعة على طابعة الكاشير: "_s),
            qPrintable(redBar(sc.stack.window())->text()));
        // The session goes on untouched.
        QVERIFY(sc.f.state().getElapsedTime(u"Pc 1"_s) >= running);
        QVERIFY(sc.f.state().isRunning(u"Pc 1"_s));
    }

    // The kitchen's queue refuses jobs, the barista's takes them: the barista
    // prints once, the order is stored once, the bar says which printed and
    // which failed, and its retry prints on the kitchen only.
    void refusingKitchenQueue() {
        testsupport::PrivateCupsd cupsd({u"kitchen-80mm"_s, u"barista_bar"_s});
        if (!cupsd.running())
            QSKIP(qPrintable(cupsd.error()));
        QVERIFY(cupsd.setAccepting(u"kitchen-80mm"_s, false));
        qunsetenv("LPDEST");
        qunsetenv("PRINTER");
        cupsSetServer(qPrintable(cupsd.server()));
        cupsSetEncryption(HTTP_ENCRYPTION_NEVER);

        testsupport::DeviceScreen<testsupport::SessionFixture> sc(u"Pc 1"_s, 1);
        PrinterService& printer = sc.f.printer();
        printer.setPrintSink(std::make_unique<CupsPrintSink>());
        PrinterSettings s;
        s.of(PrinterKey::Kitchen).queue = u"kitchen-80mm"_s;
        s.of(PrinterKey::Barista).queue = u"barista_bar"_s;
        auto saved = printer.updatePrinterSettings(s, printer.categoryToPrinter());
        QTRY_VERIFY(saved.isFinished());

        OrdersTab* tab = sc.details->ordersTab();
        clickIn(tab, u"addOrderButton"_s);
        // The tab deletes the dialog once it has finished.
        QPointer<OrderDialog> d;
        QTRY_VERIFY((d = testsupport::openedDialog(tab)));
        clickIn(d, u"itemPlus_شاي بالحليب"_s);
        auto* tabs = d->findChild<QTabBar*>(u"orderCategoryTabs"_s);
        QCOMPARE(tabs->tabText(1), u"مأكولات"_s);
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QTRY_COMPARE(tabs->currentIndex(), 1);
        clickIn(d, u"itemPlus_برغر"_s);
        QCOMPARE(d->basket().size(), 2);

        // The cashier's bar has the words; the log has the scheduler's own.
        QTest::ignoreMessage(
            QtWarningMsg,
            QRegularExpression(u"^❌ تعذرت الطباعة على طابعة المطبخ \\(kitchen-80mm\\): "_s
                               u"الطابعة لا تقبل مهام الطباعة الآن — .*[Aa]ccepting"_s));
        clickIn(d, u"orderSaveAndPrint"_s);
        // A busy machine's scheduler may be slow; a working one ends the wait at once.
        QTRY_VERIFY_WITH_TIMEOUT(redBar(sc.stack.window()), 90000);
        QCOMPARE(redBar(sc.stack.window())->text(),
                 u"تم حفظ الطلب — طُبع على: الباريستا — تعذرت الطباعة على: المطبخ (الطابعة لا "
                 u"تقبل مهام الطباعة الآن)"_s);
        QTRY_VERIFY(!d || !d->isVisible());
        QCOMPARE(sc.f.state().getOrders(u"Pc 1"_s).size(), 2);
        QVERIFY(cupsd.waitForPrinted(u"barista_bar"_s, 1));

        // The kitchen takes jobs again; the retry prints there and only there.
        QVERIFY(cupsd.setAccepting(u"kitchen-80mm"_s, true));
        auto* retry = sc.stack.window()->findChild<QPushButton*>(u"messageBarAction"_s);
        QVERIFY(retry && retry->isVisible());
        QCOMPARE(retry->text(), u"إعادة الطباعة على: المطبخ"_s);
        QTest::mouseClick(retry, Qt::LeftButton);
        auto* bar = sc.stack.window()->findChild<MessageBar*>(u"messageBar"_s);
        QTRY_COMPARE_WITH_TIMEOUT(bar->kind(), MessageBar::Kind::Success, 90000);
        QCOMPARE(bar->text(), u"طُبع على: المطبخ"_s);
        QVERIFY(cupsd.waitForPrinted(u"kitchen-80mm"_s, 1));
        QVERIFY(PrivateCupsd_titleIs(cupsd, u"kitchen-80mm"_s, u"طلب المطبخ - Pc 1"_s));
        QTest::qWait(500);
        QCOMPARE(cupsd.printed(u"barista_bar"_s).size(), 1);
        QCOMPARE(cupsd.printed(u"kitchen-80mm"_s).size(), 1);
        QCOMPARE(sc.f.state().getOrders(u"Pc 1"_s).size(), 2);
        printer.setPrintSink(std::make_unique<RecordingPrintSink>());
    }
};

QTEST_MAIN(TestPrintingFailures)
#include "tst_printing_failures.moc"
