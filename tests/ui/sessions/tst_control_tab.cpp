/*
 * Checks the control tab of a device screen: the bill it builds from play time, orders and note,
 * and the move of a session to another device. The bill tests go from the bare note arithmetic,
 * through the list that billItems returns, to the printed PDF and the red bar shown when printing
 * fails. The transfer tests click through the real target dialog and then read both devices'
 * state. Time is driven by explicit ticks, so an hour of play takes no real hour, while printing
 * and screen changes finish later and are waited for with QTRY checks.
 */
#include "core/printing/pdf_probe.h"
#include "support/screen_checks.h"
#include "ui/common/confirm_dialog.h"
#include "ui/common/message_bar.h"
#include "ui/common/page_stack.h"
#include "ui/sessions/control_tab.h"
#include "ui/sessions/device_details.h"
#include "ui/sessions/session_fixture.h"

#include <QDialog>
#include <QLabel>

#include <cmath>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using testsupport::clickIn;

// Each test builds its own fixture, so device state does not carry over from one slot to the next.
// The planned answer of ConfirmDialog is static, though, so it is set right before the click that
// uses it up.
class TestControlTab final : public QObject {
    Q_OBJECT

    struct Screen : testsupport::DeviceScreen<testsupport::SessionFixture> {
        explicit Screen(const QString& name) : DeviceScreen(name, 2) {}
        ControlTab* tab() const { return details->controlTab(); }
    };

    // Every tick adds one second, so 3605 calls give 01:00:05. The clock is left running; a test
    // that needs a paused session has to call stopTimer itself.
    static void play(AppState& s, const QString& name, int seconds) {
        s.startTimer(name);
        for (int i = 0; i < seconds; ++i)
            s.tickSession(name);
    }

private Q_SLOTS:
    void noteTotal_data() {
        QTest::addColumn<QString>("note");
        QTest::addColumn<double>("total");
        QTest::newRow("two products") << u"2*500 pepsi, 1 * 750 cake"_s << 1750.0;
        // The first pair, 3*4, is used up as 12; the remaining *5 has no left factor and adds
        // nothing.
        QTest::newRow("chained") << u"3*4*5"_s << 12.0;
        QTest::newRow("words") << u"زبون دائم"_s << 0.0;
        QTest::newRow("empty") << QString() << 0.0;
        // Blanks and even a line break around the star still make one product.
        QTest::newRow("spaces and lines") << u"2 *\n1000"_s << 2000.0;
        // Only the Western digits count: 1*100 gives the 100, and the pair in Arabic-Indic digits
        // is passed over.
        QTest::newRow("arabic-indic digits") << u"٢*٥٠٠ و 1*100"_s << 100.0;
        // The factors are whole numbers, so the match begins after the point: 5*2 is 10, not 5.
        QTest::newRow("decimals count by parts") << u"2.5*2"_s << 10.0;
    }
    void noteTotal() {
        QFETCH(QString, note);
        QFETCH(double, total);
        QCOMPARE(ControlTab::_calculateNoteTotal(note), total);
    }

    void noteTotalSkipsOverflow() {
        // The left factor does not fit in 64 bits. That product is skipped with a warning and the
        // scan goes on to 3*3, hence 9. ignoreMessage also fails the test if the warning never
        // comes.
        QTest::ignoreMessage(QtWarningMsg, "خطأ في تحليل العملية: 99999999999999999999*2");
        QCOMPARE(ControlTab::_calculateNoteTotal(u"99999999999999999999*2 ثم 3*3"_s), 9.0);
    }

    void kindLabelAndSessionLine_data() {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("line");
        QTest::newRow("pc") << u"PC 7"_s << u"single"_s << u"PC"_s
                            << u"عدد الأشخاص: 3 | الوقت: 01:00:05"_s;
        QTest::newRow("table") << u"Table 3"_s << u"single"_s << u"طاولة"_s
                               << u"عدد الأشخاص: 3 | الوقت: 01:00:05"_s;
        // A table is recognised by its Arabic name too, and its line shows the number of people
        // even though the mode is "multi".
        QTest::newRow("arabic table")
            << u"طاولة VIP"_s << u"multi"_s << u"طاولة"_s << u"عدد الأشخاص: 3 | الوقت: 01:00:05"_s;
        QTest::newRow("console single")
            << u"Arabia 1"_s << u"single"_s << u"جهاز"_s << u"الوضع: فردي | الوقت: 01:00:05"_s;
        QTest::newRow("console multi")
            << u"Arabia 2"_s << u"multi"_s << u"جهاز"_s << u"الوضع: زوجي | الوقت: 01:00:05"_s;
        QTest::newRow("ps") << u"PS5 Pro"_s << u"multi"_s << u"بلايستيشن"_s
                            << u"الوضع: زوجي | الوقت: 01:00:05"_s;
        // A mode without an Arabic word is printed as it is stored.
        QTest::newRow("other mode kept")
            << u"Arabia 3"_s << u"quad"_s << u"جهاز"_s << u"الوضع: quad | الوقت: 01:00:05"_s;
    }
    // Every row gets both a mode and three customers, so the expected line proves which of the two
    // the bill picks for that kind of device. The clock is still running when the bill is built.
    void kindLabelAndSessionLine() {
        QFETCH(QString, device);
        QFETCH(QString, mode);
        QFETCH(QString, label);
        QFETCH(QString, line);
        testsupport::SessionFixture f;
        AppState& s = f.state();
        s.setMode(device, mode);
        s.setCustomerCount(device, 3);
        play(s, device, 3605);
        const QList<OrderItem> bill = ControlTab::billItems(s, device, LocalDateTime::now());
        QCOMPARE(bill.size(), 1);
        QCOMPARE(bill.first().name, label);
        QCOMPARE(bill.first().notes, std::optional<QString>(line));
        QCOMPARE(bill.first().quantity, qint64(1));
        // The play's price, in the whole dinars the bill charges.
        QCOMPARE(bill.first().price,
                 std::trunc(s.calculatePrice(device, s.getElapsedTime(device), mode)));
    }

    // One hour at 3000 and a note worth 2 * 1000 give lines of 3000 and 2000, three different
    // amounts with the total of 5000, so each can be looked for in the PDF by itself.
    void billOfNoteAndPlayTime() {
        Screen sc(u"Pc 1"_s);
        AppState& s = sc.f.state();
        s.updatePcDevicePrice(u"Pc 1"_s, 3000);
        play(s, u"Pc 1"_s, 3600);
        s.stopTimer(u"Pc 1"_s);
        s.setNote(u"Pc 1"_s, u"2 * 1000"_s);

        const QList<OrderItem> bill = ControlTab::billItems(s, u"Pc 1"_s, LocalDateTime::now());
        QCOMPARE(bill.size(), 2);
        QCOMPARE(bill.at(0).price, 3000.0);
        QCOMPARE(bill.at(1).name, u"ملاحظة"_s);
        QCOMPARE(bill.at(1).price, 2000.0);
        QCOMPARE(bill.at(1).notes, std::optional<QString>(u"2 * 1000"_s));

        clickIn(sc.tab(), u"printBillButton"_s);
        QTRY_COMPARE(sc.f.recorder->jobs().size(), 1);
        const auto& job = sc.f.recorder->jobs().first();
        QCOMPARE(job.jobName, std::optional<QString>(u"حساب الكاشير - Pc 1"_s));
        // The expected words are written without spaces, and amounts and products are accepted in
        // either order, because right-to-left text may come out of the PDF in another order than
        // it was typed.
        const QString text = pdfprobe::text(job.pdf);
        QVERIFY2(text.contains(u"حسابالحاسوب"_s), qPrintable(text));
        for (const QString& amount : {u"3000"_s, u"2000"_s, u"5000"_s})
            QVERIFY2(text.contains(amount + u"د.ع"_s) || text.contains(u"د.ع"_s + amount),
                     qPrintable(amount + u": "_s + text));
        QVERIFY2(text.contains(u"2*1000"_s) || text.contains(u"1000*2"_s), qPrintable(text));
        QVERIFY2(text.contains(u"عددالأشخاص"_s), qPrintable(text));
        // Printing leaves the session as it was.
        QCOMPARE(s.getElapsedTime(u"Pc 1"_s), AppState::Micros(3600s));
        QCOMPARE(s.getNote(u"Pc 1"_s), u"2 * 1000"_s);
        QVERIFY(!s.isRunning(u"Pc 1"_s));
    }

    // Four lines for two orders: the play line comes first even though Pc 2 was never started, and
    // a note without a product is still listed, at price 0.
    void billListsOrdersBetweenPlayTimeAndNote() {
        testsupport::SessionFixture f;
        AppState& s = f.state();
        s.addOrders(u"Pc 2"_s, {{u"شاي"_s, 1500, 2, {}, {}, {}}, {u"قهوة"_s, 2500, 1, {}, {}, {}}});
        s.setNote(u"Pc 2"_s, u"زبون دائم"_s);
        const QList<OrderItem> bill = ControlTab::billItems(s, u"Pc 2"_s, LocalDateTime::now());
        QCOMPARE(bill.size(), 4);
        QCOMPARE(bill.at(1).name, u"شاي"_s);
        QCOMPARE(bill.at(2).name, u"قهوة"_s);
        QCOMPARE(bill.at(3).price, 0.0);
        QCOMPARE(bill.at(3).notes, std::optional<QString>(u"زبون دائم"_s));
    }

    void cashierOffPrintsNothing() {
        Screen sc(u"Pc 1"_s);
        PrinterSettings off;
        off.of(PrinterKey::Cashier).printsReceipts = false;
        sc.f.printer().updatePrinterSettings(off, {});
        clickIn(sc.tab(), u"printBillButton"_s);
        // A job would only arrive later, so the empty list means something only after a short
        // wait.
        QTest::qWait(20);
        QVERIFY(sc.f.recorder->jobs().isEmpty());
    }

    // A failed bill is shown in red with the printer and the reason; the
    // session is left as it was.
    void billFailureIsShown() {
        Screen sc(u"Pc 1"_s);
        AppState& s = sc.f.state();
        play(s, u"Pc 1"_s, 65);
        sc.f.recorder->failNext(1, u"نفد الورق"_s);
        // Each ignoreMessage call covers a single message, and one failed bill logs two that start
        // this way, so the line is needed twice.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^❌ "_s));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^❌ "_s));
        clickIn(sc.tab(), u"printBillButton"_s);
        MessageBar* bar = nullptr;
        // The bar exists only once the failure has been reported, so the lookup is repeated until
        // it finds one.
        QTRY_VERIFY((bar = sc.stack.window()->findChild<MessageBar*>(u"messageBar"_s)));
        QCOMPARE(bar->kind(), MessageBar::Kind::Error);
        QCOMPARE(bar->text(), u"تعذرت الطباعة على طابعة الكاشير: نفد الورق"_s);
        QVERIFY(sc.f.recorder->jobs().isEmpty());
        QVERIFY(s.isRunning(u"Pc 1"_s));
    }

    // The list says which targets have a session of their own (running,
    // paused with time, orders or a note), as the arrival picker does.
    void transferListMarksBusyTargets() {
        Screen sc(u"Pc 1"_s);
        AppState& s = sc.f.state();
        play(s, u"Pc 1"_s, 65);
        play(s, u"Pc 3"_s, 30);
        s.stopTimer(u"Pc 3"_s); // paused, still owes its time
        s.addOrders(u"Arabia 2"_s, {{u"شاي"_s, 1500, 1, {}, {}, {}}});
        // The digits here add nothing to a note total, yet the device is busy: the text of the
        // note decides, not its price.
        s.setNote(u"Table 4"_s, u"٢*٥٠٠ ماء"_s);
        s.setNote(u"Table 5"_s, u"   "_s); // blanks: free
        clickIn(sc.tab(), u"transferButton"_s);
        auto* dialog = sc.tab()->findChild<QDialog*>(u"transferDialog"_s);
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        // Rows are found by object name, which holds the bare device name, so the lookup works
        // whether or not the text carries the busy mark.
        const auto row = [dialog](const QString& name) {
            return dialog->findChild<QPushButton*>(u"transferTarget_"_s + name);
        };
        for (const QString& busy : {u"Pc 3"_s, u"Arabia 2"_s, u"Table 4"_s}) {
            QCOMPARE(row(busy)->text(), QString(busy + u" - مشغول"_s));
            QVERIFY(row(busy)->isEnabled()); // merging into it is allowed
        }
        for (const QString& free : {u"Pc 2"_s, u"Table 5"_s})
            QCOMPARE(row(free)->text(), free);
        sc.stack.resize(1366, 768);
        QVERIFY(testsupport::saveScreen(*dialog, u"transfer-list-busy"_s));
        clickIn(dialog, u"transferCancel"_s);
    }

    // The source has time, orders and a note, so the checks on Pc 2 cover each part that the
    // confirmation message promises to move.
    void transferMovesTheSession() {
        Screen sc(u"Pc 1"_s);
        AppState& s = sc.f.state();
        play(s, u"Pc 1"_s, 65);
        s.addOrders(u"Pc 1"_s, {{u"شاي"_s, 1500, 2, {}, {}, {}}});
        s.setNote(u"Pc 1"_s, u"زبون دائم"_s);
        // isVisibleTo asks whether the widget would show along with the tab. The button and the
        // notice exclude each other; noCandidatesShowsTheNotice checks the opposite case.
        QVERIFY(sc.tab()->findChild<QPushButton*>(u"transferButton"_s)->isVisibleTo(sc.tab()));
        QVERIFY(!sc.tab()->findChild<QLabel*>(u"transferNone"_s)->isVisibleTo(sc.tab()));

        clickIn(sc.tab(), u"transferButton"_s);
        auto* dialog = sc.tab()->findChild<QDialog*>(u"transferDialog"_s);
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        // The device itself is not among its own targets, while devices of another kind are.
        QVERIFY(!dialog->findChild<QPushButton*>(u"transferTarget_Pc 1"_s));
        QVERIFY(dialog->findChild<QPushButton*>(u"transferTarget_Table 6"_s));
        // Must come before the click, since the question is asked and answered while the click is
        // being handled.
        ConfirmDialog::setNextAnswer(true);
        clickIn(dialog, u"transferTarget_Pc 2"_s);

        QCOMPARE(
            ConfirmDialog::lastMessage(),
            u"هل أنت متأكد من نقل بيانات Pc 1 إلى Pc 2؟\n\nسيتم نقل جميع البيانات (الوقت، الطلبات، الملاحظات) من الجهاز الحالي إلى الجهاز المختار."_s);
        QVERIFY(s.isRunning(u"Pc 2"_s));
        QCOMPARE(s.getElapsedTime(u"Pc 2"_s), AppState::Micros(65s));
        QCOMPARE(s.getOrders(u"Pc 2"_s).size(), 1);
        QCOMPARE(s.getNote(u"Pc 2"_s), u"زبون دائم"_s);
        QVERIFY(!s.isRunning(u"Pc 1"_s));
        QVERIFY(s.getOrders(u"Pc 1"_s).isEmpty());
        // The device screen is closed, the grid below is back.
        QTRY_COMPARE(sc.stack.top(), sc.below);
        // The bar is looked up under the stack, not the tab, because the device screen is already
        // gone when the success message is read.
        auto* bar = sc.stack.findChild<MessageBar*>(u"messageBar"_s);
        QVERIFY(bar);
        QCOMPARE(bar->text(), u"✅ تم نقل البيانات من Pc 1 إلى Pc 2 بنجاح"_s);
        QCOMPARE(bar->kind(), MessageBar::Kind::Success);
    }

    void cancelledTransferChangesNothing() {
        Screen sc(u"Pc 1"_s);
        AppState& s = sc.f.state();
        play(s, u"Pc 1"_s, 10);
        clickIn(sc.tab(), u"transferButton"_s);
        auto* dialog = sc.tab()->findChild<QDialog*>(u"transferDialog"_s);
        QVERIFY(dialog);
        ConfirmDialog::setNextAnswer(false);
        clickIn(dialog, u"transferTarget_Arabia 1"_s);
        QVERIFY(s.isRunning(u"Pc 1"_s));
        QCOMPARE(s.getElapsedTime(u"Arabia 1"_s), AppState::Micros(0));
        // Leaves time for a late close or message to turn up before checking that the device
        // screen is still on top and no bar was shown.
        QTest::qWait(20);
        QCOMPARE(sc.stack.top(), sc.details);
        QVERIFY(!sc.stack.findChild<MessageBar*>(u"messageBar"_s));
    }

    // Uses the tab alone, without a device screen, so the list of candidates can be emptied
    // directly. The tab has to be shown first, as isVisible is false for children of a hidden
    // widget.
    void noCandidatesShowsTheNotice() {
        testsupport::SessionFixture f;
        ControlTab tab(f.ctx(), u"Pc 1"_s);
        tab.setTransferCandidates({});
        tab.show();
        QVERIFY(!tab.findChild<QPushButton*>(u"transferButton"_s)->isVisible());
        auto* notice = tab.findChild<QLabel*>(u"transferNone"_s);
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->text(), u"لا توجد أجهزة أخرى متاحة للنقل"_s);
    }
};

QTEST_MAIN(TestControlTab)
#include "tst_control_tab.moc"
