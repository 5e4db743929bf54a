#include "core/printing/pdf_probe.h"
#include "support/modal_answer.h"
#include "ui/common/page_stack.h"
#include "ui/sessions/amount_due_panel.h"
#include "ui/sessions/session_fixture.h"

#include <QLabel>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using testsupport::clickIn;

// The amount a device's confirmations are about to wipe, read off the real
// dialogs the way a cashier reads them.
class TestAmountDuePanel final : public QObject {
    Q_OBJECT

    struct Screen : testsupport::DeviceScreen<testsupport::SessionFixture> {
        using DeviceScreen::DeviceScreen;
        AppState& s() const { return f.state(); }
    };

    // What the dialog showed: every label by object name, whether it was
    // visible, and the state of the print button.
    struct Seen {
        QMap<QString, QString> labels;
        bool panel = false;
        bool printButton = false;
        bool printEnabled = false;

        QString operator[](const QString& name) const { return labels.value(name); }
    };

    static Seen read(QWidget* dialog) {
        Seen seen;
        for (QLabel* l : dialog->findChildren<QLabel*>())
            if (!l->objectName().isEmpty() && l->isVisible())
                seen.labels.insert(l->objectName(), l->text());
        if (auto* panel = dialog->findChild<AmountDuePanel*>())
            seen.panel = panel->isVisible();
        if (auto* print = dialog->findChild<QPushButton*>(u"duePrintButton"_s)) {
            seen.printButton = print->isVisible();
            seen.printEnabled = print->isEnabled();
        }
        return seen;
    }

    static void click(QWidget* dialog, const QString& button) {
        if (auto* b = dialog->findChild<QPushButton*>(button))
            QTest::mouseClick(b, Qt::LeftButton);
    }

    static void play(AppState& s, const QString& name, int seconds) {
        s.startTimer(name);
        for (int i = 0; i < seconds; ++i)
            s.tickSession(name);
    }

    // An hour of play at 3000, two teas with milk, a water-pipe and a priced note.
    static void fillPc2(AppState& s) {
        s.updatePcDevicePrice(u"Pc 2"_s, 3000);
        play(s, u"Pc 2"_s, 3600);
        s.stopTimer(u"Pc 2"_s);
        s.addOrders(u"Pc 2"_s, {{u"شاي بالحليب"_s, 2000, 2, {}, {}, {}},
                                {u"نرگيلة (تفاحتين)"_s, 8000, 1, {}, {}, {}}});
        s.setNote(u"Pc 2"_s, u"2 * 1000 بيبسي، زبون دائم"_s);
    }

    static const inline QString emptyQuestion =
        u"هل أنت متأكد من تفريغ بيانات الجهاز؟\nسيتم إعادة تعيين الجهاز إلى حالته الأصلية."_s;
    static const inline QString tableQuestion =
        u"هل أنت متأكد من تفريغ بيانات الطاولة؟\nسيتم إعادة تعيين الطاولة إلى حالتها الأصلية."_s;

private Q_SLOTS:
    void emptyingShowsTheBillBelowTheQuestion() {
        Screen sc(u"Pc 2"_s);
        fillPc2(sc.s());
        Seen seen;
        testsupport::onNextModal(u"confirmDialog"_s, [&](QWidget* d) {
            seen = read(d);
            click(d, u"confirmCancel"_s);
        });
        clickIn(sc.details, u"emptyDeviceButton"_s);

        QCOMPARE(seen[u"confirmMessage"_s], emptyQuestion);
        QVERIFY(seen.panel);
        QCOMPARE(seen[u"dueHeading"_s], u"المبلغ المستحق"_s);
        QCOMPARE(seen[u"duePlayLabel"_s], u"اللعب (01:00:00)"_s);
        QCOMPARE(seen[u"dueAmountPlay"_s], u"3000 د.ع"_s);
        QCOMPARE(seen[u"dueAmountOrders"_s], u"12000 د.ع"_s);
        QCOMPARE(seen[u"dueAmountNote"_s], u"2000 د.ع"_s);
        QCOMPARE(seen[u"dueAmountTotal"_s], u"17000 د.ع"_s);
        QVERIFY(seen.printButton && seen.printEnabled);
        QVERIFY(!seen.labels.contains(u"duePrintStatus"_s));

        // Cancelled: the session is all there and the screen stays.
        QCOMPARE(sc.s().getElapsedTime(u"Pc 2"_s), AppState::Micros(3600s));
        QCOMPARE(sc.s().getOrders(u"Pc 2"_s).size(), 2);
        QCOMPARE(sc.stack.top(), sc.details);
    }

    // The total on screen is the printed bill's grand total; printing keeps
    // the question open, and the cashier empties the device once paid.
    void printFirstThenEmpty() {
        Screen sc(u"Pc 2"_s);
        fillPc2(sc.s());
        Seen afterPrint;
        qsizetype jobsWhileOpen = -1;
        bool stillOpen = false;
        bool untouchedWhileOpen = false;
        testsupport::onNextModal(u"confirmDialog"_s, [&](QWidget* d) {
            click(d, u"duePrintButton"_s);
            (void)QTest::qWaitFor([&] {
                auto* status = d->findChild<QLabel*>(u"duePrintStatus"_s);
                return status && status->isVisible();
            });
            afterPrint = read(d);
            jobsWhileOpen = sc.f.recorder->jobs().size();
            stillOpen = d->isVisible();
            untouchedWhileOpen = sc.s().getOrders(u"Pc 2"_s).size() == 2;
            click(d, u"confirmAccept"_s);
        });
        clickIn(sc.details, u"emptyDeviceButton"_s);

        QCOMPARE(jobsWhileOpen, 1);
        QVERIFY(stillOpen);
        QVERIFY(untouchedWhileOpen);
        QCOMPARE(afterPrint[u"duePrintStatus"_s],
                 u"✅ تمت طباعة الحساب. أكّد التفريغ بعد استلام المبلغ."_s);
        const auto& job = sc.f.recorder->jobs().first();
        QCOMPARE(job.jobName, std::optional<QString>(u"حساب الكاشير - Pc 2"_s));
        const QString text = pdfprobe::text(job.pdf);
        QVERIFY2(text.contains(u"17000د.ع"_s) || text.contains(u"د.ع17000"_s), qPrintable(text));

        // Confirmed after printing: emptied, back at the grid.
        QCOMPARE(sc.s().getElapsedTime(u"Pc 2"_s), 0us);
        QVERIFY(sc.s().getOrders(u"Pc 2"_s).isEmpty());
        QCOMPARE(sc.s().getNote(u"Pc 2"_s), QString());
        QCOMPARE(sc.stack.top(), sc.below);
    }

    void failedPrintIsShownAndNothingIsWiped() {
        Screen sc(u"Pc 2"_s);
        fillPc2(sc.s());
        sc.f.recorder->failNext(2, u"الطابعة غير متصلة"_s);
        Seen afterPrint;
        testsupport::onNextModal(u"confirmDialog"_s, [&](QWidget* d) {
            click(d, u"duePrintButton"_s);
            (void)QTest::qWaitFor([&] {
                auto* status = d->findChild<QLabel*>(u"duePrintStatus"_s);
                return status && status->isVisible();
            });
            afterPrint = read(d);
            QTest::keyClick(d, Qt::Key_Escape);
        });
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"فشل طباعة الحساب"_s));
        clickIn(sc.details, u"emptyDeviceButton"_s);

        QVERIFY2(afterPrint[u"duePrintStatus"_s].startsWith(u"❌ تعذرت طباعة الحساب"_s),
                 qPrintable(afterPrint[u"duePrintStatus"_s]));
        QVERIFY(afterPrint[u"duePrintStatus"_s].contains(u"الطابعة غير متصلة"_s));
        QVERIFY(afterPrint.printEnabled); // the cashier may try again
        QVERIFY(sc.f.recorder->jobs().isEmpty());
        QCOMPARE(sc.s().getOrders(u"Pc 2"_s).size(), 2);
        QCOMPARE(sc.s().getElapsedTime(u"Pc 2"_s), AppState::Micros(3600s));
        QCOMPARE(sc.stack.top(), sc.details);
    }

    // With cashier printing off, printing would do nothing: the button says
    // so instead of reporting a bill that never came out.
    void cashierPrintingOffDisablesPrintFirst() {
        Screen sc(u"Pc 2"_s);
        fillPc2(sc.s());
        PrinterSettings off;
        off.of(PrinterKey::Cashier).printsReceipts = false;
        sc.f.printer().updatePrinterSettings(off, {});
        Seen seen;
        testsupport::onNextModal(u"confirmDialog"_s, [&](QWidget* d) {
            seen = read(d);
            click(d, u"confirmCancel"_s);
        });
        clickIn(sc.details, u"emptyDeviceButton"_s);
        QVERIFY(seen.printButton);
        QVERIFY(!seen.printEnabled);
        QCOMPARE(seen[u"duePrintStatus"_s], u"طباعة الكاشير متوقفة في إعدادات الطابعات"_s);
        QCOMPARE(seen[u"dueAmountTotal"_s], u"17000 د.ع"_s);
    }

    // The clock keeps running behind the question; the figure follows it.
    void amountFollowsTheRunningClock() {
        Screen sc(u"Pc 2"_s);
        sc.s().updatePcDevicePrice(u"Pc 2"_s, 3600);
        play(sc.s(), u"Pc 2"_s, 60);
        Seen before, after;
        testsupport::onNextModal(u"confirmDialog"_s, [&](QWidget* d) {
            before = read(d);
            for (int i = 0; i < 60; ++i)
                sc.s().tickSession(u"Pc 2"_s);
            after = read(d);
            click(d, u"confirmCancel"_s);
        });
        clickIn(sc.details, u"emptyDeviceButton"_s);
        QCOMPARE(before[u"dueAmountTotal"_s], u"60 د.ع"_s);
        QCOMPARE(after[u"dueAmountTotal"_s], u"120 د.ع"_s);
        QCOMPARE(after[u"duePlayLabel"_s], u"اللعب (02:00)"_s);
        QVERIFY(sc.s().isRunning(u"Pc 2"_s));
    }

    // A device with no play time still owes its orders and its priced note:
    // emptying it shows them, through the same question.
    void chargeWithoutPlayTimeIsShown_data() {
        QTest::addColumn<bool>("orders");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("ordersAmount");
        QTest::addColumn<QString>("noteAmount");
        QTest::addColumn<QString>("total");
        QTest::newRow("orders only")
            << true << QString() << u"12000 د.ع"_s << u"0 د.ع"_s << u"12000 د.ع"_s;
        QTest::newRow("priced note only") << false << u"2 * 1000 بيبسي، زبون دائم"_s << u"0 د.ع"_s
                                          << u"2000 د.ع"_s << u"2000 د.ع"_s;
    }
    void chargeWithoutPlayTimeIsShown() {
        QFETCH(bool, orders);
        QFETCH(QString, note);
        QFETCH(QString, ordersAmount);
        QFETCH(QString, noteAmount);
        QFETCH(QString, total);
        Screen sc(u"Table 4"_s);
        if (orders)
            sc.s().addOrders(u"Table 4"_s, {{u"شاي بالحليب"_s, 2000, 2, {}, {}, {}},
                                            {u"نرگيلة (تفاحتين)"_s, 8000, 1, {}, {}, {}}});
        sc.s().setNote(u"Table 4"_s, note);
        QCOMPARE(sc.s().getElapsedTime(u"Table 4"_s), 0us);
        Seen seen;
        testsupport::onNextModal(u"confirmDialog"_s, [&](QWidget* d) {
            seen = read(d);
            click(d, u"confirmAccept"_s);
        });
        clickIn(sc.details, u"emptyDeviceButton"_s);

        QCOMPARE(seen[u"confirmMessage"_s], tableQuestion);
        QVERIFY(seen.panel);
        QCOMPARE(seen[u"dueAmountOrders"_s], ordersAmount);
        QCOMPARE(seen[u"dueAmountNote"_s], noteAmount);
        QCOMPARE(seen[u"dueAmountTotal"_s], total);
        QVERIFY(seen.printButton && seen.printEnabled);
        // Confirmed: emptied and back at the grid.
        QVERIFY(sc.s().getOrders(u"Table 4"_s).isEmpty());
        QCOMPARE(sc.s().getNote(u"Table 4"_s), QString());
        QCOMPARE(sc.stack.top(), sc.below);
    }

    // Nothing a bill would charge: the question is asked as it always was.
    void nothingChargedAsksPlainly_data() {
        QTest::addColumn<QString>("note");
        QTest::addColumn<qint64>("people");
        QTest::newRow("untouched") << QString() << qint64(0);
        QTest::newRow("people and a note of words") << u"زبون دائم (نرگيلة)"_s << qint64(4);
    }
    void nothingChargedAsksPlainly() {
        QFETCH(QString, note);
        QFETCH(qint64, people);
        Screen sc(u"Arabia 3"_s);
        sc.s().setNote(u"Arabia 3"_s, note);
        sc.s().setCustomerCount(u"Arabia 3"_s, people);
        Seen seen;
        testsupport::onNextModal(u"confirmDialog"_s, [&](QWidget* d) {
            seen = read(d);
            click(d, u"confirmAccept"_s);
        });
        clickIn(sc.details, u"emptyDeviceButton"_s);
        QCOMPARE(seen[u"confirmMessage"_s], emptyQuestion);
        QVERIFY(!seen.panel);
        QCOMPARE(sc.stack.top(), sc.below);
    }

    // Huge amounts are written whole, never in exponent form.
    void hugeAmountsStayWhole() {
        QCOMPARE(AmountDuePanel::amountText(1e15), u"1000000000000000 د.ع"_s);
        QCOMPARE(AmountDuePanel::amountText(1499.99), u"1499 د.ع"_s);
        QCOMPARE(AmountDuePanel::amountText(0.0), u"0 د.ع"_s);
    }

    void finalStopShowsThePlayChargeItZeroes() {
        Screen sc(u"Arabia 1"_s);
        AppState& s = sc.s();
        s.updatePs4Prices(u"Arabia 1"_s, 2000, 3000);
        s.setMode(u"Arabia 1"_s, u"multi"_s);
        play(s, u"Arabia 1"_s, 1800);
        s.addOrders(u"Arabia 1"_s, {{u"قهوة"_s, 2500, 1, {}, {}, {}}});
        Seen seen;
        testsupport::onNextModal(u"confirmDialog"_s, [&](QWidget* d) {
            seen = read(d);
            click(d, u"confirmAccept"_s);
        });
        clickIn(sc.details, u"finalStopButton"_s);

        QCOMPARE(seen[u"confirmMessage"_s], u"هل أنت متأكد من إيقاف الوقت نهائياً؟"_s);
        QCOMPARE(seen[u"dueHeading"_s], u"أجر اللعب الذي سيُصفَّر"_s);
        QCOMPARE(seen[u"duePlayLabel"_s], u"اللعب (30:00)"_s);
        QCOMPARE(seen[u"dueAmountPlay"_s], u"1500 د.ع"_s);
        // Only the play charge: orders stay on the device.
        QVERIFY(!seen.labels.contains(u"dueAmountTotal"_s));
        QVERIFY(!seen.printButton);
        QCOMPARE(s.getElapsedTime(u"Arabia 1"_s), 0us);
        QCOMPARE(s.getOrders(u"Arabia 1"_s).size(), 1);
    }

    void finalStopWithoutPlayTimeAsksPlainly() {
        Screen sc(u"Arabia 1"_s);
        sc.s().addOrders(u"Arabia 1"_s, {{u"قهوة"_s, 2500, 1, {}, {}, {}}});
        Seen seen;
        testsupport::onNextModal(u"confirmDialog"_s, [&](QWidget* d) {
            seen = read(d);
            click(d, u"confirmCancel"_s);
        });
        clickIn(sc.details, u"finalStopButton"_s);
        QCOMPARE(seen[u"confirmMessage"_s], u"هل أنت متأكد من إيقاف الوقت نهائياً؟"_s);
        QVERIFY(!seen.panel);
    }
};

QTEST_MAIN(TestAmountDuePanel)
#include "tst_amount_due_panel.moc"
