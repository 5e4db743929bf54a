/*
 * Drives the emptying question of a device screen with mouse and keyboard and checks what a
 * settled bill leaves behind. Each test fills Pc 2 with the same bill of 17000, arms a handler for
 * the modal question and then clicks the button that opens it; discount and debt dialogs are
 * answered by further handlers armed inside the first. Label texts are copied into locals while
 * the dialogs are open and compared once the click has returned. After that the tests look at the
 * effects: the page stack, the journal and, where it applies, the printed PDF, the debts and the
 * figures of the open day.
 */
#include "core/journal/day_close.h"
#include "core/printing/pdf_probe.h"
#include "core/state/bill_rounding.h"
#include "core/storage/preferences.h"
#include "support/catalogue_fixture.h"
#include "support/modal_answer.h"
#include "ui/common/directional_combo_box.h"
#include "ui/finance/debts_screen.h"
#include "ui/journal/journal_fixture.h"
#include "ui/settings/settings_screen.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using testsupport::clickIn;

// Settling a bill from the device screen's emptying question, as a cashier
// does it: the owner's rounding set in the settings, a discount given on the
// bill, an unpaid bill put on a customer's debts; each on the printed bill,
// in the journal and in the close exactly once.
class TestSettlingBills final : public QObject {
    Q_OBJECT

    struct Screen : testsupport::DeviceScreen<testsupport::JournalFixture> {
        using DeviceScreen::DeviceScreen;
        AppState& s() const { return f.state(); }
    };

    // Every visible named label of a dialog.
    static QMap<QString, QString> labels(QWidget* dialog) {
        // Hidden labels are left out, so a missing key means that the line is not shown to the
        // cashier; the tests rely on this for the discount and rounding lines. The texts are
        // copies and can be read after the dialog is gone. If two visible labels share a name, the
        // later one wins.
        QMap<QString, QString> seen;
        for (QLabel* l : dialog->findChildren<QLabel*>())
            if (!l->objectName().isEmpty() && l->isVisible())
                seen.insert(l->objectName(), l->text());
        return seen;
    }

    // Fails on a button that is missing, hidden or disabled, where a plain mouseClick could pass
    // without effect. The failure returns from this helper alone, so a handler goes on to its next
    // step.
    static void click(QWidget* dialog, const QString& button) {
        auto* b = dialog->findChild<QPushButton*>(button);
        QVERIFY2(b, qPrintable(button));
        QVERIFY2(b->isVisible() && b->isEnabled(), qPrintable(button));
        QTest::mouseClick(b, Qt::LeftButton);
    }

    static void type(QWidget* dialog, const QString& field, const QString& text) {
        testsupport::typeInto(dialog->findChild<QLineEdit*>(field), text);
    }

    // Picks an entry of a drop-down with the keyboard, as from its first entry.
    static void pick(QWidget* dialog, const QString& combo, int index) {
        // Home puts the box on its first entry whatever was chosen before, then Down is pressed
        // index times: index 3 is Home and three presses. The final compare catches a list that is
        // too short or an entry that is skipped.
        auto* c = dialog->findChild<QComboBox*>(combo);
        QVERIFY2(c, qPrintable(combo));
        c->setFocus();
        QTest::keyClick(c, Qt::Key_Home);
        for (int i = 0; i < index; ++i)
            QTest::keyClick(c, Qt::Key_Down);
        QCOMPARE(c->currentIndex(), index);
    }

    // An hour at 3000, two teas with milk at 2000, a water-pipe at 8000 and a
    // priced note of 2000: 17000.
    static void fillPc2(AppState& s) {
        // The price is set before the timer starts. The 3600 ticks stand for one second each,
        // which gives the hour without waiting for it.
        s.updatePcDevicePrice(u"Pc 2"_s, 3000);
        s.startTimer(u"Pc 2"_s);
        for (int i = 0; i < 3600; ++i)
            s.tickSession(u"Pc 2"_s);
        s.stopTimer(u"Pc 2"_s);
        // Two teas make 4000 and the water-pipe 8000; with the hour's 3000 that is 15000 before
        // the note.
        s.addOrders(u"Pc 2"_s, {{u"شاي بالحليب"_s, 2000, 2, {}, {}, {}},
                                {u"نرگيلة (تفاحتين)"_s, 8000, 1, {}, {}, {}}});
        // The note counts for 2 * 1000 = 2000; the words after the comma add nothing to the bill.
        // Change any amount here and the figures in all the tests below have to be worked out
        // again.
        s.setNote(u"Pc 2"_s, u"2 * 1000 بيبسي، زبون دائم"_s);
    }

    // The owner's rounding, chosen in the settings' own dialog.
    static void setRounding(const testsupport::JournalFixture& f, int stepIndex,
                            int directionIndex) {
        // Step index 3 is 1000 and index 2 is 500; direction 0 is nearest and 1 is up. The choice
        // lands in the process-wide preferences, so it holds after this settings screen is gone.
        // Call it before the bill is opened.
        SettingsScreen settings(f.ctx());
        settings.resize(1280, 800);
        settings.show();
        QString example;
        testsupport::onNextModal(u"billRoundingDialog"_s, [&](QWidget* d) {
            pick(d, u"roundingStep"_s, stepIndex);
            pick(d, u"roundingDirection"_s, directionIndex);
            // Read before saving, while the dialog is still up. A non-empty example also proves,
            // after the click, that the dialog opened and the handler ran.
            example = labels(d).value(u"roundingExample"_s);
            click(d, u"roundingSave"_s);
        });
        auto* card = settings.findChild<QWidget*>(u"settingsCard_rounding"_s);
        QVERIFY(card);
        QTest::mouseClick(card, Qt::LeftButton);
        QVERIFY(!example.isEmpty());
    }

    // Text taken from a PDF can be split by spaces and line breaks at places that depend on the
    // layout, so both are removed before comparing. The string is taken by value because remove()
    // changes it in place.
    static QString compact(QString s) { return s.remove(u' ').remove(u'\n'); }
    // The currency may come out before or after the digits in the right-to-left text, so both
    // orders count. The amount is given with its sign behind it, as in "2550-".
    static bool hasAmount(const QString& text, const QString& amount) {
        const QString c = compact(text);
        return c.contains(amount + u"د.ع"_s) || c.contains(u"د.ع"_s + amount);
    }

private Q_SLOTS:
    // Rounding to 1000 up, and 15 % off for a student: the question shows the
    // discount, the rounding and what is paid; the printed bill says the
    // same; the journal and the close take 15000 once.
    void discountAndRoundingOnTheBill() {
        Screen sc(u"Pc 2"_s);
        // Step index 3 and direction index 1; the next check confirms that the dialog stored them
        // as 1000 and up.
        setRounding(sc.f, 3, 1);
        QCOMPARE(BillRounding::from(Preferences::instance()),
                 (BillRounding{1000, BillRounding::Direction::Up}));
        fillPc2(sc.s());

        QMap<QString, QString> before, after;
        bool kindsWhole = false;
        // Nothing in this handler runs until emptyDeviceButton is clicked below. The discount
        // handler is armed inside it, just before the click that opens the discount dialog, so
        // that each handler meets its own dialog.
        testsupport::onNextModal(u"confirmDialog"_s, [&](QWidget* d) {
            before = labels(d);
            testsupport::onNextModal(u"billDiscountDialog"_s, [&](QWidget* dd) {
                // Both kinds read whole in the box, not cut to "مبلغ (...".
                auto* kind = dd->findChild<DirectionalComboBox*>(u"discountKind"_s);
                kindsWhole = kind && kind->showsWholeText();
                // Entry 1 is the percentage, so the 15 typed below means 15 % and not an amount of
                // 15. The box is checked again afterwards because the second kind has a text of
                // its own width.
                pick(dd, u"discountKind"_s, 1);
                kindsWhole = kindsWhole && kind->showsWholeText();
                type(dd, u"discountValue"_s, u"15"_s);
                type(dd, u"discountReason"_s, u"طالب جامعي (كلية الهندسة)"_s);
                click(dd, u"discountApply"_s);
            });
            click(d, u"dueDiscountButton"_s);
            // The click on the discount button returns when its dialog has closed, so these labels
            // already show the reduced bill.
            after = labels(d);
            // Printed while the question is still open, before the device is emptied. The print
            // ends some time later, so the handler waits for the status label before it accepts.
            // The result of the wait is dropped here; a bill that did not print shows up in the
            // job count below.
            click(d, u"duePrintButton"_s);
            (void)QTest::qWaitFor([&] {
                auto* status = d->findChild<QLabel*>(u"duePrintStatus"_s);
                return status && status->isVisible();
            });
            click(d, u"confirmAccept"_s);
        });
        // Returns after both dialogs are closed, so everything the handlers wrote can be read from
        // here on.
        clickIn(sc.details, u"emptyDeviceButton"_s);
        QVERIFY(kindsWhole);

        // 17000 is a whole 1000: before the discount nothing is added.
        QCOMPARE(before.value(u"dueAmountTotal"_s), u"17000 د.ع"_s);
        QVERIFY(!before.contains(u"dueAmountDiscount"_s));
        QVERIFY(!before.contains(u"dueAmountRounding"_s));
        QVERIFY(!before.contains(u"dueAmountPay"_s));
        // 15 % is 2550; 14450 rounded up to 15000.
        QCOMPARE(after.value(u"dueDiscountLabel"_s), u"الخصم 15% (طالب جامعي (كلية الهندسة))"_s);
        QCOMPARE(after.value(u"dueAmountDiscount"_s), u"-2550 د.ع"_s);
        QCOMPARE(after.value(u"dueAmountRounding"_s), u"+550 د.ع"_s);
        QCOMPARE(after.value(u"dueAmountPay"_s), u"15000 د.ع"_s);
        // The total stays the full bill, and what is paid is a line of its own: 17000 - 2550 + 550
        // = 15000.
        QCOMPARE(after.value(u"dueAmountTotal"_s), u"17000 د.ع"_s);

        // One job, from the print button; accepting the question must not print a second bill.
        QCOMPARE(sc.f.printed().jobs().size(), 1);
        const QByteArray pdf = sc.f.printed().jobs().first().pdf;
        // Kept for a person to look at.
        QDir().mkpath(QStringLiteral(VELTRA_ARTIFACTS_DIR "/bills"));
        QFile kept(QStringLiteral(VELTRA_ARTIFACTS_DIR "/bills/discounted-rounded-bill.pdf"));
        // A file that cannot be opened does not fail the test, as the checks below read the bytes
        // in memory.
        if (kept.open(QIODevice::WriteOnly))
            kept.write(pdf);
        const QString text = pdfprobe::text(pdf);
        // The text layer holds each signed amount with its sign after the
        // digits (right-to-left order): "2550-د.ع".
        QVERIFY2(compact(text).contains(u"الخصم(:)%15"_s), qPrintable(text));
        QVERIFY2(compact(text).contains(u"سببالخصم:طالبجامعي(كليةالهندسة)"_s), qPrintable(text));
        QVERIFY2(hasAmount(text, u"2550-"_s), qPrintable(text));
        QVERIFY2(compact(text).contains(u"التقريب:"_s), qPrintable(text));
        QVERIFY2(hasAmount(text, u"550+"_s), qPrintable(text));
        // In the text layer the amount stands before its label, for the same right-to-left reason,
        // so this ties the 15000 to the line to be paid and not just to any place on the bill.
        QVERIFY2(compact(text).contains(u"15000د.عالمطلوب:"_s), qPrintable(text));
        QVERIFY2(hasAmount(text, u"17000"_s), qPrintable(text));

        // Settling the bill closes the device page and uncovers the one below it.
        QCOMPARE(sc.stack.top(), sc.below);
        const QList<JournalEntry> entries = sc.f.journal->entriesAfter(0, 100);
        QCOMPARE(entries.size(), 1);
        const JournalEntry& e = entries.first();
        // The journal total is what was paid. The discount is stored as a positive amount and the
        // rounding with its sign, so the full bill can be had back: 15000 + 2550 - 550 = 17000.
        QCOMPARE(e.total, 15000.0);
        QCOMPARE(e.discount, 2550.0);
        QCOMPARE(e.discountPercent, std::optional<double>(15.0));
        QCOMPARE(e.discountReason, u"طالب جامعي (كلية الهندسة)"_s);
        QCOMPARE(e.rounding, 550.0);
        const DayCloseFigures day = DayClose::openDay(*sc.f.journal);
        // The day counts the rounded 15000, and as nothing went on the debts the same sum is
        // expected in the drawer.
        QCOMPARE(day.totals.takings(), 15000.0);
        QCOMPARE(day.expectedCash(), 15000.0);
        QCOMPARE(day.totals.sessions.discountCount, 1);

        // The copy from the control tab is the bill as it was settled.
        auto* again = new DeviceDetails(sc.f.ctx(), u"Pc 2"_s);
        sc.stack.push(again);
        again->findChild<QTabBar*>(u"deviceTabs"_s)->setCurrentIndex(2);
        clickIn(again, u"reprintBillButton"_s);
        // Reprinting also ends later, so the second job is waited for.
        QTRY_COMPARE(sc.f.printed().jobs().size(), 2);
        const QString copy = pdfprobe::text(sc.f.printed().jobs().last().pdf);
        QVERIFY2(compact(copy).contains(u"(نسخة)"_s), qPrintable(copy));
        QVERIFY2(compact(copy).contains(u"15000د.عالمطلوب:"_s), qPrintable(copy));
        QVERIFY2(hasAmount(copy, u"2550-"_s), qPrintable(copy));
        QVERIFY2(hasAmount(copy, u"550+"_s), qPrintable(copy));
    }

    // A discount the bill cannot take is refused in the dialog, which stays
    // open as typed; taking a discount off again leaves the bill whole.
    void refusedDiscountsAndTakingOneOff() {
        Screen sc(u"Pc 2"_s);
        fillPc2(sc.s());
        QString refusedAmount, refusedReason;
        bool stayedOpen = false;
        QMap<QString, QString> given, removed;
        testsupport::onNextModal(u"confirmDialog"_s, [&](QWidget* d) {
            testsupport::onNextModal(u"billDiscountDialog"_s, [&](QWidget* dd) {
                // The kind is not picked here: the box starts on the amount, so this is 20000 off
                // a bill of 17000.
                type(dd, u"discountValue"_s, u"20000"_s);
                type(dd, u"discountReason"_s, u"صديق"_s);
                click(dd, u"discountApply"_s);
                refusedAmount = labels(dd).value(u"discountError"_s);
                // The amount is now acceptable, so the next refusal can only be about the reason.
                // A reason of blanks counts as none.
                type(dd, u"discountValue"_s, u"2000"_s);
                type(dd, u"discountReason"_s, u"   "_s);
                click(dd, u"discountApply"_s);
                refusedReason = labels(dd).value(u"discountError"_s);
                // Read after two refusals and before the good discount closes the dialog.
                stayedOpen = dd->isVisible();
                type(dd, u"discountReason"_s, u"صديق"_s);
                click(dd, u"discountApply"_s);
            });
            click(d, u"dueDiscountButton"_s);
            given = labels(d);
            // The first handler was used up by the first opening, so the second opening needs one
            // of its own, armed before the click.
            testsupport::onNextModal(u"billDiscountDialog"_s,
                                     [&](QWidget* dd) { click(dd, u"discountRemove"_s); });
            click(d, u"dueDiscountButton"_s);
            removed = labels(d);
            click(d, u"confirmAccept"_s);
        });
        clickIn(sc.details, u"emptyDeviceButton"_s);

        QCOMPARE(refusedAmount, u"الخصم أكبر من المبلغ المستحق"_s);
        QCOMPARE(refusedReason, u"اكتب سبب الخصم"_s);
        QVERIFY(stayedOpen);
        // 17000 - 2000 = 15000.
        QCOMPARE(given.value(u"dueAmountPay"_s), u"15000 د.ع"_s);
        // With the discount gone both lines disappear again, and the journal below gets the full
        // 17000.
        QVERIFY(!removed.contains(u"dueAmountDiscount"_s));
        QVERIFY(!removed.contains(u"dueAmountPay"_s));
        const QList<JournalEntry> entries = sc.f.journal->entriesAfter(0, 100);
        QCOMPARE(entries.size(), 1);
        QVERIFY(!entries.first().hasDiscount());
        QCOMPARE(entries.first().total, 17000.0);
    }

    // The unpaid bill goes on the customer's debts in one step from the
    // emptying question: the device is emptied, the debts screen lists it
    // once, the close counts the session once and the debt given once.
    void unpaidBillBecomesADebt() {
        Screen sc(u"Pc 2"_s);
        // The rounding has to be stored before the question works out the amount.
        setRounding(sc.f, 2, 0); // 500, nearest
        fillPc2(sc.s());
        QString amountShown, refused;
        testsupport::onNextModal(u"confirmDialog"_s, [&](QWidget* d) {
            testsupport::onNextModal(u"billDiscountDialog"_s, [&](QWidget* dd) {
                type(dd, u"discountValue"_s, u"1800"_s);
                type(dd, u"discountReason"_s, u"عرض المساء"_s);
                click(dd, u"discountApply"_s);
            });
            click(d, u"dueDiscountButton"_s);
            testsupport::onNextModal(u"billDebtDialog"_s, [&](QWidget* dd) {
                // Read before the first confirm, so it is the amount offered to the cashier. That
                // confirm is made with no name on purpose: it must be refused and leave the dialog
                // open for the name typed next.
                amountShown = labels(dd).value(u"billDebtAmount"_s);
                click(dd, u"billDebtConfirm"_s);
                refused = labels(dd).value(u"billDebtError"_s);
                type(dd, u"billDebtName"_s, u"أبو علي الكرخي"_s);
                click(dd, u"billDebtConfirm"_s);
            });
            // No confirmAccept follows, unlike in the tests above: putting the bill on the debts
            // settles it and has to close the question too. If it did not, this test would hang in
            // the open question.
            click(d, u"dueDebtButton"_s);
        });
        clickIn(sc.details, u"emptyDeviceButton"_s);

        // 17000 - 1800 = 15200, to the nearest 500: 15000.
        QCOMPARE(amountShown, u"يُضاف إلى الديون: 15000 د.ع"_s);
        QCOMPARE(refused, u"اكتب اسم الزبون"_s);
        QCOMPARE(sc.stack.top(), sc.below);
        // The device was emptied by the same step: no order lines and no played time are left.
        QVERIFY(sc.s().getOrders(u"Pc 2"_s).isEmpty());
        QCOMPARE(sc.s().getElapsedTime(u"Pc 2"_s), 0us);

        const QList<LedgerEntry> debts = sc.s().debts();
        QCOMPARE(debts.size(), 1);
        QCOMPARE(debts.first().text("name"), u"أبو علي الكرخي"_s);
        QCOMPARE(debts.first().amount(), 15000.0);
        // A screen built after the fact, so the card comes from the stored debt. Card 0 without a
        // card 1 means that the bill was listed once.
        DebtsScreen screen(sc.f.ctx());
        screen.resize(1280, 800);
        screen.show();
        QVERIFY(screen.findChild<QWidget*>(u"debtCard_0"_s));
        QVERIFY(!screen.findChild<QWidget*>(u"debtCard_1"_s));
        QCOMPARE(screen.findChild<QWidget*>(u"debtCard_0"_s)
                     ->findChild<QLabel*>(u"debtCardName"_s)
                     ->text(),
                 u"أبو علي الكرخي"_s);

        const QList<JournalEntry> entries = sc.f.journal->entriesAfter(0, 100);
        // Two entries in this order: the session with its takings, then the debt.
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.at(0).type, JournalEntry::Type::Session);
        QCOMPARE(entries.at(0).total, 15000.0);
        QCOMPARE(entries.at(1).type, JournalEntry::Type::Debt);
        const DayCloseFigures day = DayClose::openDay(*sc.f.journal);
        QCOMPARE(day.totals.sessions.count, 1);
        // The 15000 counts as takings and as a debt given, and the second takes it out of the
        // drawer again: 15000 - 15000 = 0 in cash.
        QCOMPARE(day.totals.takings(), 15000.0);
        QCOMPARE(day.totals.debtsGivenCount, 1);
        QCOMPARE(day.totals.debtsGiven, 15000.0);
        QCOMPARE(day.expectedCash(), 0.0);
    }

    // Cancelling the name leaves the question open and nothing changes.
    void cancelledDebtChangesNothing() {
        Screen sc(u"Pc 2"_s);
        fillPc2(sc.s());
        bool stillOpen = false;
        testsupport::onNextModal(u"confirmDialog"_s, [&](QWidget* d) {
            testsupport::onNextModal(u"billDebtDialog"_s, [&](QWidget* dd) {
                // A name is typed first, so that cancelling has something to throw away.
                type(dd, u"billDebtName"_s, u"سامر"_s);
                click(dd, u"billDebtCancel"_s);
            });
            click(d, u"dueDebtButton"_s);
            stillOpen = d->isVisible();
            // The question has to be closed here, or the click that opened it would not return.
            // Cancelling it keeps the device page on top, both order lines in place and the
            // journal without an entry.
            click(d, u"confirmCancel"_s);
        });
        clickIn(sc.details, u"emptyDeviceButton"_s);
        QVERIFY(stillOpen);
        QCOMPARE(sc.stack.top(), sc.details);
        QCOMPARE(sc.s().getOrders(u"Pc 2"_s).size(), 2);
        QVERIFY(sc.s().debts().isEmpty());
        QVERIFY(sc.f.journal->entriesAfter(0, 100).isEmpty());
    }
};

QTEST_MAIN(TestSettlingBills)
#include "tst_settling_bills.moc"
