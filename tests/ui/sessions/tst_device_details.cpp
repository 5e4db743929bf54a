/*
 * Drives the device screen of one session, and the helpers it relies on, through the same widgets
 * a person uses. Helpers for time, price and name order are checked from tables, each _data slot
 * filling the rows that its namesake fetches. The screen tests build a Screen, click buttons by
 * object name, then compare AppState and the labels, so a press has to reach the state and the
 * state has to come back to the display. Answers to ConfirmDialog are queued before the click that
 * asks, as the dialog is answered while that click is still being handled.
 */
#include "support/screen_checks.h"
#include "support/typing.h"
#include "support/ui_fixture.h"
#include "ui/common/confirm_dialog.h"
#include "ui/common/page_stack.h"
#include "ui/sessions/control_tab.h"
#include "ui/sessions/device_details.h"
#include "ui/sessions/price_card.h"
#include "ui/sessions/time_tab.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWindow>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

class TestDeviceDetails final : public QObject {
    Q_OBJECT

    struct Screen : testsupport::DeviceScreen<> {
        using DeviceScreen::DeviceScreen;
        // Gives null when no child has both this name and type T. modeControlsOnlyForConsoles
        // counts on that to tell an absent control from a present one.
        template <typename T = QWidget> T* find(const QString& name) const {
            return details->findChild<T*>(name);
        }
        // Needs a QLabel of this name under the screen, as the result of find() is used directly.
        QString text(const QString& label) const { return find<QLabel>(label)->text(); }
        void click(const QString& button) const {
            auto* b = find<QPushButton>(button);
            // On failure this returns from click() alone: the test is marked failed, but its body
            // goes on with the next statement.
            QVERIFY2(b, qPrintable(button));
            QTest::mouseClick(b, Qt::LeftButton);
        }
        QString name() const { return details->deviceName(); }
    };

private Q_SLOTS:
    void formatElapsedTime_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << u"00:00"_s;
        QTest::newRow("7:05") << qint64(425) << u"07:05"_s;
        QTest::newRow("59:59") << qint64(3599) << u"59:59"_s;
        // The hours field comes in at 3600 s; one second less, in the row above, still shows
        // minutes and seconds only.
        QTest::newRow("one hour") << qint64(3600) << u"01:00:00"_s;
        QTest::newRow("12:34:56") << qint64(12 * 3600 + 34 * 60 + 56) << u"12:34:56"_s;
        // Hours are not folded into days, and their field grows past two digits: 360000 s reads
        // 100:00:00.
        QTest::newRow("100 hours") << qint64(100 * 3600) << u"100:00:00"_s;
    }
    void formatElapsedTime() {
        QFETCH(qint64, seconds);
        QFETCH(QString, text);
        QCOMPARE(DeviceDetails::_formatElapsedTime(std::chrono::seconds(seconds)), text);
        // Parts of a second never round up.
        QCOMPARE(DeviceDetails::_formatElapsedTime(std::chrono::seconds(seconds) + 999'999us),
                 text);
    }

    void priceIsTruncated_data() {
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("text");
        QTest::newRow("4500") << 4500.0 << u"4500 دينار"_s;
        // Rounding to the nearest would show 1500 here, more than the session has reached.
        QTest::newRow("just under 1500") << 1499.99 << u"1499 دينار"_s;
        // 59 seconds at 1500 an hour: 59 / 3600 × 1500 = 24.58, shown as 24.
        QTest::newRow("24.58") << 59.0 / 3600 * 1500 << u"24 دينار"_s;
        QTest::newRow("zero") << 0.0 << u"0 دينار"_s;
    }
    void priceIsTruncated() {
        QFETCH(double, price);
        QFETCH(QString, text);
        QCOMPARE(PriceCard::priceText(price), text);
    }

    void naturalSort_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("sign");
        // The digits compare as a number. As plain text "10" would come first, since '1' sorts
        // before '2'.
        QTest::newRow("2 before 10") << u"Pc 2"_s << u"Pc 10"_s << -1;
        // What follows the number does not count, so a result of 0 does not mean that the two
        // names are the same.
        QTest::newRow("suffix ignored") << u"Pc 3"_s << u"Pc 3 VIP"_s << 0;
        // The prefix decides before the number does: 'P' has a higher code than 'A', although 2
        // against 1 would also give 1.
        QTest::newRow("different prefix by codes") << u"Pc 2"_s << u"Arabia 1"_s << 1;
        QTest::newRow("case matters") << u"pc 1"_s << u"Pc 1"_s << 1;
        // Without digits in one name the character codes decide, and Arabic letters lie above the
        // Latin ones.
        QTest::newRow("no digits") << u"البيع المباشر"_s << u"Table 6"_s << 1;
        // Both numbers are too big for a 64-bit integer, so a plain conversion would fail on them;
        // comparing them as text would put '9' after '1' and turn the order round.
        QTest::newRow("long digits")
            << u"Pc 99999999999999999999"_s << u"Pc 100000000000000000000"_s << -1;
        QTest::newRow("leading zeros") << u"Pc 007"_s << u"Pc 7"_s << 0;
    }
    void naturalSort() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        const int r = DeviceDetails::_naturalSort(a, b);
        // Only the sign is part of the contract. The expression brings any positive result to 1
        // and any negative one to -1.
        QCOMPARE((r > 0) - (r < 0), sign);
        // Swapping the names must flip the sign, and keep 0 at 0; a sort with a comparison that
        // breaks this has no defined order.
        const int back = DeviceDetails::_naturalSort(b, a);
        QCOMPARE((back > 0) - (back < 0), -sign);
    }

    void transferCandidates() {
        testsupport::UiFixture f;
        AppState& s = *f.state;
        QStringList expected;
        for (int i = 1; i <= 8; ++i)
            expected << QString(u"Arabia "_s + QString::number(i));
        // Starts at 2 because Pc 1 is the device being moved from and is not offered as its own
        // target. That leaves 8 + 15 + 6 = 29 names.
        for (int i = 2; i <= 16; ++i)
            expected << QString(u"Pc "_s + QString::number(i));
        for (int i = 1; i <= 6; ++i)
            expected << QString(u"Table "_s + QString::number(i));
        // Comparing whole lists checks the order too: Arabia, Pc, Table, each by number.
        QCOMPARE(DeviceDetails::transferCandidates(s, u"Pc 1"_s), expected);
        // A direct sale puts its pseudo-device in the table; it is no
        // transfer target: a session moved there could never be billed.
        s.getDeviceData(u"البيع المباشر"_s);
        s.addDevice(u"Pc 20"_s, u"PC"_s);
        const QStringList more = DeviceDetails::transferCandidates(s, u"Pc 1"_s);
        QVERIFY(!more.contains(u"البيع المباشر"_s));
        QCOMPARE(more.last(), u"Table 6"_s);
        // The new device was added last but is listed by its number, behind Pc 16 and ahead of the
        // tables.
        QCOMPARE(more.indexOf(u"Pc 20"_s), more.indexOf(u"Pc 16"_s) + 1);
        // The 29 names from before plus Pc 20; the direct sale adds nothing.
        QCOMPARE(more.size(), 30);
        // The screen hands the list to its control tab.
        Screen sc(u"Pc 1"_s);
        // This screen's state has neither the Pc 20 nor the direct sale added to s above, so the
        // first list is the right one to expect.
        QCOMPARE(sc.details->controlTab()->transferCandidates(), expected);
    }

    // A session moved to a deleted name would sit in a record no grid lists.
    void deletedNamesAreNotTransferCandidates() {
        testsupport::UiFixture f;
        AppState& s = *f.state;
        s.removeDevice(u"Pc 5"_s);
        s.removeDevice(u"Table 6"_s);
        const QStringList names = DeviceDetails::transferCandidates(s, u"Pc 1"_s);
        QVERIFY(!names.contains(u"Pc 5"_s));
        QVERIFY(!names.contains(u"Table 6"_s));
        // 29 candidates less the two removed. Pc 1 was already out as the source.
        QCOMPARE(names.size(), 27);
        QVERIFY(names.contains(u"Table 5"_s));
    }

    void startStopCallsState() {
        Screen sc(u"Arabia 1"_s);
        AppState& s = *sc.f.state;
        QCOMPARE(sc.find<QPushButton>(u"startStopButton"_s)->text(), u"بدء"_s);
        QCOMPARE(sc.text(u"statusLabel"_s), u"متوقف"_s);
        sc.click(u"startStopButton"_s);
        QVERIFY(s.isRunning(u"Arabia 1"_s));
        QCOMPARE(sc.find<QPushButton>(u"startStopButton"_s)->text(), u"إيقاف"_s);
        QCOMPARE(sc.text(u"statusLabel"_s), u"يعمل"_s);
        // Time is moved by hand, one second a tick, so the test does not wait for an hour: 3665
        // ticks make 1 h 1 min 5 s.
        for (int i = 0; i < 3600 + 65; ++i)
            s.tickSession(u"Arabia 1"_s);
        QCOMPARE(sc.text(u"elapsedLabel"_s), u"01:01:05"_s);
        // 3665 s at 2000 per hour, truncated
        QCOMPARE(sc.text(u"priceLabel"_s), u"2036 دينار"_s);
        sc.click(u"startStopButton"_s);
        QVERIFY(!s.isRunning(u"Arabia 1"_s));
        // A plain stop keeps the time played. Clearing it takes the final stop or the emptying,
        // both tested further down.
        QCOMPARE(s.getElapsedTime(u"Arabia 1"_s), 3665s);
        QCOMPARE(sc.find<QPushButton>(u"startStopButton"_s)->text(), u"بدء"_s);
    }

    // A double click on "بدء" is one press: the clock runs.
    void doubleClickOnStartStartsOnce() {
        Screen sc(u"Pc 3"_s);
        AppState& s = *sc.f.state;
        auto* button = sc.find<QPushButton>(u"startStopButton"_s);
        // Through the window, so that Qt itself makes the second press a
        // double click, as the platform does for a person.
        QWindow* window = button->window()->windowHandle();
        // A widget has a window handle only once its native window exists, so the screen must have
        // been shown by now.
        QVERIFY(window);
        // The event goes to the window and not to the button, so the point has to be in the
        // window's coordinates.
        const QPoint at = button->mapTo(button->window(), button->rect().center());
        QTest::mouseDClick(window, Qt::LeftButton, {}, at);
        QVERIFY(s.isRunning(u"Pc 3"_s));
        QCOMPARE(sc.text(u"statusLabel"_s), u"يعمل"_s);
        QCOMPARE(button->text(), u"إيقاف"_s);
        // The same on "إيقاف": stopped once, not started again.
        QTest::mouseDClick(window, Qt::LeftButton, {}, at);
        QVERIFY(!s.isRunning(u"Pc 3"_s));
        QCOMPARE(sc.text(u"statusLabel"_s), u"متوقف"_s);
    }

    void plusAndMinus() {
        Screen sc(u"Pc 2"_s);
        AppState& s = *sc.f.state;
        QCOMPARE(sc.text(u"customerCountLabel"_s), u"1"_s);
        sc.click(u"minusButton"_s);
        // A device starts with one customer, so the first minus reaches 0 and the second one must
        // stay there instead of going to -1.
        QCOMPARE(s.getCustomerCount(u"Pc 2"_s), 0);
        sc.click(u"minusButton"_s);
        QCOMPARE(s.getCustomerCount(u"Pc 2"_s), 0);
        QCOMPARE(sc.text(u"customerCountLabel"_s), u"0"_s);
        // Quick repeated clicks count one each: from 0, 25 presses give 25.
        for (int i = 0; i < 25; ++i)
            sc.click(u"plusButton"_s);
        QCOMPARE(s.getCustomerCount(u"Pc 2"_s), 25);
        QCOMPARE(sc.text(u"customerCountLabel"_s), u"25"_s);
    }

    void modeControlsOnlyForConsoles_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("shown");
        QTest::newRow("Pc") << u"Pc 1"_s << false;
        // The kind is read from the start of the name, whatever its case.
        QTest::newRow("PC upper") << u"PC 3"_s << false;
        QTest::newRow("Table") << u"Table 2"_s << false;
        QTest::newRow("table lower") << u"table 9"_s << false;
        QTest::newRow("Arabia") << u"Arabia 2"_s << true;
        // A name that starts with neither Pc nor Table is treated as a console and gets the mode
        // controls.
        QTest::newRow("other") << u"VIP room"_s << true;
    }
    void modeControlsOnlyForConsoles() {
        QFETCH(QString, name);
        QFETCH(bool, shown);
        Screen sc(name);
        // Asks whether the widget exists, not whether it is visible: for PCs and tables the card
        // is not there at all.
        QCOMPARE(sc.find(u"modeCard"_s) != nullptr, shown);
        QCOMPARE(sc.find(u"modeSwitchButton"_s) != nullptr, shown);
    }

    void modeSwitch() {
        Screen sc(u"Arabia 2"_s);
        AppState& s = *sc.f.state;
        QCOMPARE(sc.text(u"modeLabel"_s), u"وضع فردي"_s);
        QCOMPARE(sc.find<QPushButton>(u"modeSwitchButton"_s)->text(), u"تغيير إلى زوجي"_s);
        sc.click(u"modeSwitchButton"_s);
        QCOMPARE(s.getMode(u"Arabia 2"_s), u"multi"_s);
        QCOMPARE(sc.text(u"modeLabel"_s), u"وضع زوجي"_s);
        QCOMPARE(sc.find<QPushButton>(u"modeSwitchButton"_s)->text(), u"تغيير إلى فردي"_s);
        // Any other stored value reads as "multi" and switches to "single".
        s.setMode(u"Arabia 2"_s, u"team"_s);
        // The mode was set on the state, not with the button, and the label still has to follow.
        QCOMPARE(sc.text(u"modeLabel"_s), u"وضع زوجي"_s);
        sc.click(u"modeSwitchButton"_s);
        QCOMPARE(s.getMode(u"Arabia 2"_s), u"single"_s);
    }

    void notesStoredKeystrokeByKeystroke() {
        testsupport::UiFixture* fixture = nullptr;
        {
            Screen sc(u"Table 3"_s);
            fixture = &sc.f;
            AppState& s = *sc.f.state;
            s.setNote(u"Table 3"_s, u"قديم"_s);
            auto* notes = sc.find<QPlainTextEdit>(u"notesField"_s);
            QCOMPARE(notes->placeholderText(), u"أدخل الملاحظات هنا..."_s);
            // The note was set after the screen opened, so the field is given time to take it
            // over.
            QTRY_COMPARE(notes->toPlainText(), u"قديم"_s);
            notes->setFocus();
            testsupport::typeKeys(notes, u" ab"_s);
            // Read straight after the keys with no waiting and no save button: the state must
            // already hold the text. The old note also has to survive, with the new letters behind
            // it.
            QCOMPARE(s.getNote(u"Table 3"_s), u"قديم ab"_s);
            QTest::keyClick(notes, Qt::Key_Backspace);
            QCOMPARE(s.getNote(u"Table 3"_s), u"قديم a"_s);
            // Closed and opened again, the same note shows.
            sc.click(u"backButton"_s);
            // The screen must have left the stack before a second one for the same table is
            // pushed.
            QTRY_COMPARE(sc.stack.top(), sc.below);
            // Built on the same context, so the note it shows can only come from what the first
            // screen stored.
            auto* again = new DeviceDetails(sc.f.ctx(), u"Table 3"_s);
            sc.stack.push(again);
            QTRY_COMPARE(again->findChild<QPlainTextEdit*>(u"notesField"_s)->toPlainText(),
                         u"قديم a"_s);
        }
        Q_UNUSED(fixture);
    }

    // A product typed with an Iraqi keyboard's digits is not priced by the
    // bill; the note card says so, under the field, while it is there.
    void arabicDigitsInTheNoteAreFlagged_data() {
        QTest::addColumn<QString>("note");
        QTest::addColumn<bool>("flagged");
        QTest::newRow("Arabic-Indic") << u"٢*٥٠٠ ماء"_s << true;
        QTest::newRow("Persian, blanks") << u"۳ * ۱۰۰۰ چای"_s << true;
        // One such digit on either side of the * is enough to flag the note.
        QTest::newRow("mixed") << u"2*٥٠٠"_s << true;
        QTest::newRow("Latin") << u"2*500 ماء"_s << false;
        // Without a * there is nothing to price, so the digits alone raise no hint.
        QTest::newRow("digits, no product") << u"طاولة ٣"_s << false;
        QTest::newRow("empty") << QString() << false;
    }
    void arabicDigitsInTheNoteAreFlagged() {
        QFETCH(QString, note);
        QFETCH(bool, flagged);
        // The rule is checked on its own first, then through typing, so a failure shows whether
        // the rule or the card is at fault.
        QCOMPARE(TimeTab::hasUnpricedDigits(note), flagged);
        Screen sc(u"Pc 2"_s);
        auto* notes = sc.find<QPlainTextEdit>(u"notesField"_s);
        auto* hint = sc.find<QLabel>(u"notesDigitsHint"_s);
        QVERIFY(hint);
        // The viewport is the part of a text edit that receives the mouse, so the click goes there
        // to give the field its focus.
        QTest::mouseClick(notes->viewport(), Qt::LeftButton);
        QTRY_VERIFY(notes->hasFocus());
        testsupport::typeKeys(notes, note);
        QCOMPARE(sc.f.state->getNote(u"Pc 2"_s), note); // kept as typed
        QCOMPARE(hint->isVisible(), flagged);
        if (!flagged)
            return;
        // The picture has a fixed file name, so one row saves it and the others do not overwrite
        // it.
        if (QByteArray(QTest::currentDataTag()) == "Arabic-Indic") {
            sc.stack.resize(1366, 768);
            QVERIFY(testsupport::saveScreen(sc.stack, u"device-note-digits-hint-1366"_s));
        }
        // Corrected to Latin digits, the hint goes and the bill counts it.
        notes->selectAll();
        QTest::keyClick(notes, Qt::Key_Backspace);
        testsupport::typeKeys(notes, u"2*500"_s);
        QVERIFY(!hint->isVisible());
    }

    // Emptying names the device's kind; tables keep their words.
    void emptyingNamesTheKind_data() {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<QString>("question");
        const QString device =
            u"هل أنت متأكد من تفريغ بيانات الجهاز؟\nسيتم إعادة تعيين الجهاز إلى حالته الأصلية."_s;
        const QString table =
            u"هل أنت متأكد من تفريغ بيانات الطاولة؟\nسيتم إعادة تعيين الطاولة إلى حالتها الأصلية."_s;
        QTest::newRow("PC") << u"Pc 1"_s << u"تفريغ الجهاز"_s << device;
        // A PC without a number in its name is still a PC: the prefix settles the wording.
        QTest::newRow("renamed PC") << u"Pc كبار الزوار"_s << u"تفريغ الجهاز"_s << device;
        QTest::newRow("console") << u"Arabia 2"_s << u"تفريغ الجهاز"_s << device;
        QTest::newRow("table") << u"Table 3"_s << u"تفريغ الطاولة"_s << table;
    }
    void emptyingNamesTheKind() {
        QFETCH(QString, device);
        QFETCH(QString, tip);
        QFETCH(QString, question);
        Screen sc(device);
        QCOMPARE(sc.find<QPushButton>(u"emptyDeviceButton"_s)->toolTip(), tip);
        sc.f.state->setNote(device, u"٢*٥٠٠ ماء"_s);
        // Refusing is enough here, as only the wording is under test.
        ConfirmDialog::setNextAnswer(false);
        sc.click(u"emptyDeviceButton"_s);
        QCOMPARE(ConfirmDialog::lastMessage(), question);
        // The queued answer is static and outlives this Screen; nullopt withdraws it so that none
        // is left for a later test.
        ConfirmDialog::setNextAnswer(std::nullopt);
    }

    void emptyDeviceAsksFirst() {
        Screen sc(u"Arabia 4"_s);
        AppState& s = *sc.f.state;
        // Clock, time, note and mode all leave their defaults, so the checks at the end can tell a
        // reset from a value that was never changed.
        s.startTimer(u"Arabia 4"_s);
        s.tickSession(u"Arabia 4"_s);
        s.setNote(u"Arabia 4"_s, u"x"_s);
        s.setMode(u"Arabia 4"_s, u"multi"_s);
        ConfirmDialog::setNextAnswer(false);
        sc.click(u"emptyDeviceButton"_s);
        QCOMPARE(
            ConfirmDialog::lastMessage(),
            u"هل أنت متأكد من تفريغ بيانات الجهاز؟\nسيتم إعادة تعيين الجهاز إلى حالته الأصلية."_s);
        // After a refusal the session goes on and the screen stays open.
        QVERIFY(s.isRunning(u"Arabia 4"_s));
        QCOMPARE(sc.stack.top(), sc.details);

        ConfirmDialog::setNextAnswer(true);
        sc.click(u"emptyDeviceButton"_s);
        QVERIFY(!s.isRunning(u"Arabia 4"_s));
        QCOMPARE(s.getElapsedTime(u"Arabia 4"_s), 0us);
        QCOMPARE(s.getNote(u"Arabia 4"_s), QString());
        QCOMPARE(s.getMode(u"Arabia 4"_s), u"single"_s);
        QCOMPARE(sc.stack.top(), sc.below); // back to the grid
    }

    void finalStopAsksFirstAndKeepsTheRest() {
        Screen sc(u"Pc 7"_s);
        AppState& s = *sc.f.state;
        s.startTimer(u"Pc 7"_s);
        for (int i = 0; i < 90; ++i)
            s.tickSession(u"Pc 7"_s);
        s.setCustomerCount(u"Pc 7"_s, 3);
        s.setNote(u"Pc 7"_s, u"n"_s);
        QCOMPARE(sc.find<QPushButton>(u"finalStopButton"_s)->text(), u"إيقاف نهائي"_s);
        ConfirmDialog::setNextAnswer(false);
        sc.click(u"finalStopButton"_s);
        QCOMPARE(ConfirmDialog::lastMessage(), u"هل أنت متأكد من إيقاف الوقت نهائياً؟"_s);
        // Refused, the 90 ticked seconds are still there.
        QCOMPARE(s.getElapsedTime(u"Pc 7"_s), 90s);
        ConfirmDialog::setNextAnswer(true);
        sc.click(u"finalStopButton"_s);
        QCOMPARE(s.getElapsedTime(u"Pc 7"_s), 0us);
        QVERIFY(!s.isRunning(u"Pc 7"_s));
        // Unlike emptying, the final stop clears only the clock: the customers and the note stay
        // with the device.
        QCOMPARE(s.getCustomerCount(u"Pc 7"_s), 3);
        QCOMPARE(s.getNote(u"Pc 7"_s), u"n"_s);
        QCOMPARE(sc.text(u"elapsedLabel"_s), u"00:00"_s);
        QCOMPARE(sc.stack.top(), sc.details); // stays open
    }

    void confirmDialogLooks() {
        testsupport::UiFixture f;
        const auto transfer = ConfirmDialog::operationOptions(u"هل تريد نقل الجلسة؟"_s);
        QCOMPARE(transfer.title, u"تأكيد العملية"_s);
        // The icon's colour is chosen from the message: the question about moving a session gets
        // the info colour, a plain one the warning colour.
        QCOMPARE(transfer.iconColor, Theme::info());
        const auto other = ConfirmDialog::operationOptions(u"هل أنت متأكد؟"_s);
        QCOMPARE(other.iconColor, Theme::warning());
        QCOMPARE(other.cancelText, u"إلغاء"_s);
        QCOMPARE(other.confirmText, u"تأكيد"_s);
        // The real dialog: cancel answers false, confirm true.
        for (const bool accept : {false, true}) {
            // ask() does not return until the dialog is closed, so the click is queued first and
            // runs from the dialog's own event loop.
            QTimer::singleShot(0, [accept] {
                auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                QVERIFY(dialog);
                QTest::mouseClick(dialog->findChild<QPushButton*>(accept ? u"confirmAccept"_s
                                                                         : u"confirmCancel"_s),
                                  Qt::LeftButton);
            });
            QCOMPARE(ConfirmDialog::ask(nullptr, u"هل أنت متأكد؟"_s), accept);
        }
    }
};

QTEST_MAIN(TestDeviceDetails)
#include "tst_device_details.moc"
