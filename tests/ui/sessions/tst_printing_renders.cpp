/*
 * Holds the screens in their printing state by sending receipts through a real CupsPrintSink to a
 * listener that accepts connections and never answers. Each test builds its own Screen, presses a
 * print button and checks at once, before the time limit runs out, what is locked, what the button
 * says and whether text is cut off. It then waits for the attempt to end, seen as a red bar or as
 * a button enabled again. The order test also counts what was stored.
 */
#include "core/printing/cups_print_sink.h"
#include "support/modal_answer.h"
#include "support/private_cupsd.h"
#include "support/screen_checks.h"
#include "ui/common/message_bar.h"
#include "ui/sessions/control_tab.h"
#include "ui/sessions/orders_tab.h"
#include "ui/sessions/session_fixture.h"

#include <QPointer>

using namespace Qt::StringLiterals;
using testsupport::clickIn;

namespace {

// Limit given to the sink. The waits below allow twice this plus a margin: 2 * 1500 + 6000 = 9000
// ms.
constexpr int kLimitMs = 1500;

MessageBar* redBar(const QWidget* window) {
    auto* bar = window->findChild<MessageBar*>(u"messageBar"_s);
    // A missing, hidden or non-error bar gives null, so the call can be polled until the failure
    // shows.
    return bar && bar->isVisible() && bar->kind() == MessageBar::Kind::Error ? bar : nullptr;
}

} // namespace

// What the cashier sees while a receipt is on its way to a printer that does
// not answer, at 1366x768: the order dialog, the bill's button and the
// amount due. Pictures in build/artifacts/screens ("printing_*.png"); nothing
// on them cut off.
class TestPrintingRenders final : public QObject {
    Q_OBJECT

    struct Screen : testsupport::DeviceScreen<testsupport::SessionFixture> {
        explicit Screen(int tab) : DeviceScreen(u"Pc 1"_s, tab) {
            auto sink = std::make_unique<CupsPrintSink>();
            // Must come before the move below, which leaves this pointer null.
            sink->setTimeLimit(std::chrono::milliseconds(kLimitMs));
            PrinterService& printer = f.printer();
            printer.setPrintSink(std::move(sink));
            PrinterSettings s;
            s.useNetworkPrinters = true;
            // The listener is a member, so it is already constructed when this body asks for its
            // port. Both printers share it.
            s.of(PrinterKey::Barista).address = u"127.0.0.1:%1"_s.arg(silent.port());
            s.of(PrinterKey::Cashier).address = u"127.0.0.1:%1"_s.arg(silent.port());
            printer.updatePrinterSettings(s, printer.categoryToPrinter());
            f.state().getDeviceData(u"Pc 1"_s).elapsedTime = std::chrono::seconds(5400);
            // The two teas here are part of the total that orderDialogWhilePrinting checks.
            f.state().addOrders(u"Pc 1"_s, {{u"شاي بالحليب"_s, 1500, 2, {}, {}, {}},
                                            {u"نرگيلة (تفاحتين)"_s, 8000, 1, {}, {}, {}}});
            stack.resize(1366, 768);
        }
        // This body runs before the listener and the inherited fixture are destroyed, so the sink
        // is swapped while both still exist.
        ~Screen() { f.printer().setPrintSink(std::make_unique<RecordingPrintSink>()); }
        testsupport::SilentListener silent;
    };

private Q_SLOTS:
    void orderDialogWhilePrinting() {
        Screen sc(1);
        OrdersTab* tab = sc.details->ordersTab();
        clickIn(tab, u"addOrderButton"_s);
        QPointer<OrderDialog> d;
        QTRY_VERIFY((d = testsupport::openedDialog(tab)));
        clickIn(d, u"itemPlus_شاي بالحليب"_s);
        clickIn(d, u"itemPlus_شاي بالحليب"_s);
        clickIn(d, u"orderSaveAndPrint"_s);
        auto* savePrint = d->findChild<QPushButton*>(u"orderSaveAndPrint"_s);
        QCOMPARE(savePrint->text(), u"جارٍ الطباعة…"_s);
        // The basket on its way is the basket stored: nothing changes it or
        // closes the dialog meanwhile.
        for (const QString& name : {u"orderCancel"_s, u"orderCategoryTabs"_s, u"itemsArea"_s})
            QVERIFY2(!d->findChild<QWidget*>(name)->isEnabled(), qPrintable(name));
        // The items area is disabled, so this third press must leave the basket at 2.
        clickIn(d, u"itemPlus_شاي بالحليب"_s);
        QCOMPARE(d->basket().first().quantity, 2);
        // Measured now but checked only after the picture is saved: a failed check returns from
        // the test, and the picture is most useful when something is clipped.
        const QString clipped = testsupport::firstClipped(*d, u"order dialog, printing"_s);
        QVERIFY2(testsupport::saveScreen(*d, u"printing_order_dialog"_s), "no picture");
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped));
        QTRY_VERIFY_WITH_TIMEOUT(redBar(sc.stack.window()), 2 * kLimitMs + 6000);
        // The dialog may be hidden or already deleted; the QPointer turns null in the second case,
        // so it is tested first.
        QTRY_VERIFY(!d || !d->isVisible());
        // The two teas printed join the two already on the bill; the third
        // press while printing is not among them.
        int teas = 0;
        // Quantities are summed, so the result is the same whether the teas share a line or not: 2
        // + 2 = 4, while a counted third press would give 5.
        for (const auto& line : sc.f.state().getOrders(u"Pc 1"_s))
            if (line.name == u"شاي بالحليب"_s)
                teas += line.quantity;
        QCOMPARE(teas, 4);
    }

    void billWhilePrinting() {
        Screen sc(2);
        clickIn(sc.details->controlTab(), u"printBillButton"_s);
        auto* print = sc.details->controlTab()->findChild<QPushButton*>(u"printBillButton"_s);
        QCOMPARE(print->text(), u"جارٍ الطباعة…"_s);
        const QString clipped = testsupport::firstClipped(*sc.details, u"control tab, printing"_s);
        QVERIFY2(testsupport::saveScreen(sc.stack, u"printing_bill"_s), "no picture");
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped));
        // The button being enabled again marks the end of the attempt, so the screen is not torn
        // down halfway through it.
        QTRY_VERIFY_WITH_TIMEOUT(print->isEnabled(), 2 * kLimitMs + 6000);
    }

    void amountDueWhilePrinting() {
        Screen sc(2);
        // Starts non-empty so that a dialog that never opens, or one without a print button,
        // cannot pass as unclipped.
        QString clipped = u"the question was not asked"_s;
        QString text;
        bool saved = false;
        bool settleLockedWhilePrinting = false;
        bool settleOpenAfter = false;
        // Registered before the click that opens the dialog. Results go into locals because a
        // failing QVERIFY in here would leave only the lambda, not the test.
        testsupport::onNextModal(u"confirmDialog"_s, [&](QWidget* d) {
            auto* print = d->findChild<QPushButton*>(u"duePrintButton"_s);
            if (!print)
                return;
            QTest::mouseClick(print, Qt::LeftButton);
            text = print->text();
            auto* discount = d->findChild<QPushButton*>(u"dueDiscountButton"_s);
            auto* debt = d->findChild<QPushButton*>(u"dueDebtButton"_s);
            // The bill on its way keeps its discount and its payer.
            settleLockedWhilePrinting = discount && debt && !discount->isEnabled() &&
                                        !debt->isEnabled() && !print->isEnabled();
            clipped = testsupport::firstClipped(*d, u"amount due, printing"_s);
            saved = testsupport::saveScreen(*d, u"printing_amount_due"_s);
            (void)QTest::qWaitFor([print] { return print->isEnabled(); }, 2 * kLimitMs + 6000);
            settleOpenAfter = d->findChild<QPushButton*>(u"dueDiscountButton"_s)->isEnabled() &&
                              d->findChild<QPushButton*>(u"dueDebtButton"_s)->isEnabled();
            if (auto* cancel = d->findChild<QPushButton*>(u"confirmCancel"_s))
                QTest::mouseClick(cancel, Qt::LeftButton);
        });
        // The values are compared right after this click with no wait, so the callback has to be
        // finished when it returns.
        clickIn(sc.details, u"emptyDeviceButton"_s);
        QCOMPARE(text, u"جارٍ الطباعة…"_s);
        QVERIFY(settleLockedWhilePrinting);
        QVERIFY(settleOpenAfter);
        QVERIFY(saved);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped));
    }
};

QTEST_MAIN(TestPrintingRenders)
#include "tst_printing_renders.moc"
