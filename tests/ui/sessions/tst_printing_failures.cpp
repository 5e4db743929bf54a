#include "core/printing/cups_print_sink.h"
#include "support/private_cupsd.h"
#include "ui/common/message_bar.h"
#include "ui/sessions/control_tab.h"
#include "ui/sessions/orders_tab.h"
#include "ui/sessions/session_fixture.h"

#include <QElapsedTimer>
#include <QTimer>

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
            PrinterService& printer = PrinterService::instance();
            printer.setPrintSink(std::move(sink));
            PrinterSettings s;
            s.useNetworkPrinters = true;
            s.baristaPrinterIp = deadAddress(kind, silent);
            s.cashierPrinterIp = deadAddress(kind, silent);
            printer.updatePrinterSettings(s, printer.categoryToPrinter());
            f.state().setSessionTimersEnabled(true);
            f.state().startTimer(u"Pc 1"_s);
        }
        ~Screen() {
            PrinterService::instance().setPrintSink(std::make_unique<RecordingPrintSink>());
        }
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
    void orderDialogKeepsItsBasket_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("closed port") << u"closed"_s;
        QTest::newRow("silent listener") << u"silent"_s;
    }
    void orderDialogKeepsItsBasket() {
        QFETCH(QString, kind);
        Screen sc(1, kind);
        OrdersTab* tab = sc.details->ordersTab();
        clickIn(tab, u"addOrderButton"_s);
        OrderDialog* d = nullptr;
        QTRY_VERIFY((d = testsupport::openedDialog(tab)));
        clickIn(d, u"itemPlus_شاي بالحليب"_s);

        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^❌ "_s));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^❌ "_s));
        Liveness live(sc.f.state());
        clickIn(d, u"orderSaveAndPrint"_s);
        QTRY_VERIFY_WITH_TIMEOUT(redBar(d), 2 * kLimitMs + 4000);
        checkAlive(live, kind);
        QVERIFY2(redBar(d)->text().startsWith(u"تعذرت الطباعة على طابعة الباريستا: "_s),
                 qPrintable(redBar(d)->text()));

        // The dialog stays with its basket and nothing was stored.
        QVERIFY(d->isVisible());
        QVERIFY(!d->result());
        QCOMPARE(d->basket().size(), 1);
        QVERIFY(sc.f.state().getOrders(u"Pc 1"_s).isEmpty());

        // Saving without printing still takes the order.
        clickIn(d, u"orderSave"_s);
        QTRY_COMPARE(sc.f.state().getOrders(u"Pc 1"_s).size(), 1);
        QCOMPARE(sc.f.state().getOrders(u"Pc 1"_s).first().name, u"شاي بالحليب"_s);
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
        QTRY_VERIFY_WITH_TIMEOUT(redBar(sc.stack.window()), 2 * kLimitMs + 4000);
        checkAlive(live, kind);
        QVERIFY2(
            redBar(sc.stack.window())->text().startsWith(u"تعذرت الطباعة على طابعة الكاشير: "_s),
            qPrintable(redBar(sc.stack.window())->text()));
        // The session goes on untouched.
        QVERIFY(sc.f.state().getElapsedTime(u"Pc 1"_s) >= running);
        QVERIFY(sc.f.state().isRunning(u"Pc 1"_s));
    }
};

QTEST_MAIN(TestPrintingFailures)
#include "tst_printing_failures.moc"
