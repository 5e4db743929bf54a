#include "reservation_fixture.h"
#include "support/modal_answer.h"
#include "ui/common/confirm_dialog.h"
#include "ui/reservations/date_time_picker_dialog.h"
#include "ui/reservations/reminder_board.h"
#include "ui/reservations/reservation_card.h"
#include "ui/reservations/reservation_notice.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QTimer>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using testsupport::kResvNow;
using testsupport::makeBooking;
using S = ReservationStatus;

namespace {

// Key presses carrying the text; Arabic letters have no key code of their own.
void typeText(QWidget* target, const QString& text) {
    QVERIFY(target);
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

void click(QWidget* root, const QString& name) {
    auto* w = root->findChild<QWidget*>(name);
    QVERIFY2(w, qPrintable(name));
    QVERIFY2(w->isVisible(), qPrintable(name));
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Clicks into a field and types, as the cashier would.
void type(QWidget* root, const QString& name, const QString& text) {
    auto* edit = root->findChild<QLineEdit*>(name);
    QVERIFY2(edit, qPrintable(name));
    QApplication::setActiveWindow(edit->window());
    QTest::mouseClick(edit, Qt::LeftButton);
    QVERIFY(edit->hasFocus());
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    typeText(QApplication::focusWidget(), text);
}

ReservationNotice* notice(QWidget* window) {
    return window->findChild<ReservationNotice*>(u"reservationNotice"_s);
}

QStringList shownNames(const ReservationTab* tab) {
    QStringList names;
    for (const ReservationCard* c : tab->cards())
        names << c->reservation().name;
    return names;
}

QString counter(const ReservationTab* tab, const QString& name) {
    return tab->findChild<QLabel*>(name)->text();
}

} // namespace

// The fourth home page: add, edit and delete through the dialog and the
// cards, under any filter, with the list kept in its box.
class TestReservationTab final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void addsAPendingBookingAndStoresIt() {
        testsupport::ReservationScreen s;
        ReservationTab* tab = s.open();
        QVERIFY(tab->findChild<QWidget*>(u"reservationsEmpty"_s)->isVisible());
        click(tab, u"newReservation"_s);
        ReservationDialog* d = s.dialog();
        QVERIFY(d);
        QCOMPARE(d->findChild<QLabel*>(u"reservationDialogTitle"_s)->text(), u"إضافة حجز جديد"_s);
        QVERIFY(!d->findChild<QComboBox*>(u"reservationStatus"_s));
        QCOMPARE(d->findChild<QLabel*>(u"reservationTimeText"_s)->text(), u"2025/03/14 - 18:30"_s);
        QCOMPARE(d->findChild<QLineEdit*>(u"reservationDuration"_s)->text(), u"60"_s);
        QCOMPARE(d->findChild<QLineEdit*>(u"reservationCount"_s)->text(), u"1"_s);
        QCOMPARE(d->findChild<QLineEdit*>(u"reservationPrice"_s)->text(), u"0"_s);

        type(d, u"reservationName"_s, u" نرگيلة (تفاحتين) "_s);
        type(d, u"reservationPhone"_s, u"+964 770"_s);
        type(d, u"reservationPrice"_s, u"abc"_s);
        type(d, u"reservationCount"_s, u"+4"_s);
        click(d, u"deviceChoice:playstation"_s);
        QTest::mouseClick(d->findChild<QPlainTextEdit*>(u"reservationNotes"_s), Qt::LeftButton);
        QVERIFY(d->findChild<QPlainTextEdit*>(u"reservationNotes"_s)->hasFocus());
        typeText(QApplication::focusWidget(), u"سطر"_s);
        click(d, u"reservationSave"_s);
        QTRY_VERIFY(!s.dialog());

        QCOMPARE(tab->reservations().size(), 1);
        const Reservation& r = tab->reservations().first();
        QCOMPARE(r.name, u" نرگيلة (تفاحتين) "_s); // as typed, not trimmed
        QCOMPARE(r.phone, u"+964 770"_s);
        QCOMPARE(r.time, kResvNow);
        QCOMPARE(r.duration, 60);
        QCOMPARE(r.count, 4);
        QCOMPARE(r.deviceType, DeviceCategory::playstation);
        QCOMPARE(r.status, S::pending);
        QCOMPARE(r.expectedPrice, 0.0);
        QCOMPARE(r.notes, u"سطر"_s);
        QVERIFY(!r.assignedDevice);
        QCOMPARE(s.stored(), tab->reservations());

        ReservationNotice* n = notice(s.window);
        QVERIFY(n && n->isVisible());
        QCOMPARE(n->title(), u"حجز جديد"_s);
        QCOMPARE(n->message(), u"تم إضافة حجز  نرگيلة (تفاحتين)  بنجاح"_s);
        // Pending: today, but not upcoming.
        QCOMPARE(counter(tab, u"counterToday"_s), u"1"_s);
        QCOMPARE(counter(tab, u"counterUpcoming"_s), u"0"_s);
        QCOMPARE(tab->cards().size(), 1);
        QCOMPARE(tab->cards().first()->numberText(), u"#1"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!notice(s.window), 3000);
    }

    void requiredFieldsShowTheirMessages() {
        testsupport::ReservationScreen s;
        ReservationTab* tab = s.open();
        click(tab, u"newReservation"_s);
        ReservationDialog* d = s.dialog();
        type(d, u"reservationCount"_s, {});
        click(d, u"reservationSave"_s);
        QVERIFY(s.dialog());
        for (const auto& [name, text] :
             {std::pair{u"reservationNameError"_s, u"الرجاء إدخال الاسم"_s},
              std::pair{u"reservationPhoneError"_s, u"الرجاء إدخال رقم الهاتف"_s},
              std::pair{u"reservationCountError"_s, u"الرجاء إدخال العدد"_s}}) {
            auto* error = d->findChild<QLabel*>(name);
            QVERIFY2(error->isVisible(), qPrintable(name));
            QCOMPARE(error->text(), text);
        }
        QVERIFY(!d->findChild<QLabel*>(u"reservationDurationError"_s)->isVisible());
        // Blanks are not empty.
        type(d, u"reservationName"_s, u"   "_s);
        type(d, u"reservationPhone"_s, u" "_s);
        type(d, u"reservationCount"_s, u"2"_s);
        click(d, u"reservationSave"_s);
        QTRY_VERIFY(!s.dialog());
        QCOMPARE(tab->reservations().first().name, u"   "_s);
    }

    void wholeNumbers_data() {
        QTest::addColumn<QString>("duration");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<qint64>("minutes");
        QTest::newRow("abc") << u"abc"_s << false << qint64(0);
        QTest::newRow("12.5") << u"12.5"_s << false << qint64(0);
        QTest::newRow("-30") << u"-30"_s << true << qint64(-30);
        QTest::newRow("0") << u"0"_s << true << qint64(0);
        QTest::newRow("huge") << u"99999999999999999999"_s << false << qint64(0);
        QTest::newRow("Arabic-Indic 90") << u"٩٠"_s << true << qint64(90);
        QTest::newRow("Persian 45") << u"۴۵"_s << true << qint64(45);
    }
    void wholeNumbers() {
        QFETCH(QString, duration);
        QFETCH(bool, saved);
        QFETCH(qint64, minutes);
        testsupport::ReservationScreen s;
        ReservationTab* tab = s.open();
        click(tab, u"newReservation"_s);
        ReservationDialog* d = s.dialog();
        type(d, u"reservationName"_s, u"علي"_s);
        type(d, u"reservationPhone"_s, u"1"_s);
        type(d, u"reservationDuration"_s, duration);
        click(d, u"reservationSave"_s);
        QTest::qWait(20);
        if (!saved) {
            QVERIFY(s.dialog());
            QVERIFY(!d->findChild<QLabel*>(u"reservationDurationError"_s)->isVisible());
            QVERIFY(tab->reservations().isEmpty());
            click(d, u"reservationCancel"_s);
            QTRY_VERIFY(!s.dialog());
            QVERIFY(tab->reservations().isEmpty());
            QVERIFY(!notice(s.window));
            return;
        }
        QTRY_VERIFY(!s.dialog());
        QCOMPARE(tab->reservations().first().duration, minutes);
    }

    // The expected price takes only a number, as every amount does.
    void expectedPriceTakesOnlyANumber_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<double>("saved");
        QTest::newRow("letters") << u"abc"_s << QString() << 0.0;
        QTest::newRow("Arabic letters and digits") << u"سعر ٢٥٠٠٠"_s << u"25000"_s << 25000.0;
        QTest::newRow("grouped") << u"15,000"_s << u"15000"_s << 15000.0;
        QTest::newRow("fraction") << u"12.5 د"_s << u"12.5"_s << 12.5;
        QTest::newRow("zero") << u"0"_s << u"0"_s << 0.0;
    }
    void expectedPriceTakesOnlyANumber() {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(double, saved);
        testsupport::ReservationScreen s;
        ReservationTab* tab = s.open();
        click(tab, u"newReservation"_s);
        ReservationDialog* d = s.dialog();
        type(d, u"reservationName"_s, u"زينب"_s);
        type(d, u"reservationPhone"_s, u"0770"_s);
        type(d, u"reservationPrice"_s, typed);
        QCOMPARE(d->findChild<QLineEdit*>(u"reservationPrice"_s)->text(), shown);
        click(d, u"reservationSave"_s);
        QTRY_VERIFY(!s.dialog());
        QCOMPARE(tab->reservations().first().expectedPrice, saved);
    }

    void editMovesTheCardInTimeOrder() {
        testsupport::ReservationScreen s;
        s.seed({makeBooking(u"ثالث"_s, kResvNow + 3h, S::pending),
                makeBooking(u"أول"_s, kResvNow + 1h, S::confirmed),
                makeBooking(u"ثان"_s, kResvNow + 2h, S::inProgress)});
        ReservationTab* tab = s.open();
        QCOMPARE(shownNames(tab), (QStringList{u"أول"_s, u"ثان"_s, u"ثالث"_s}));

        click(tab, u"reservationCard:1"_s);
        ReservationDialog* d = s.dialog();
        QVERIFY(d);
        QCOMPARE(d->findChild<QLabel*>(u"reservationDialogTitle"_s)->text(), u"تعديل الحجز"_s);
        QCOMPARE(d->findChild<QLineEdit*>(u"reservationName"_s)->text(), u"أول"_s);
        QCOMPARE(d->findChild<QLineEdit*>(u"reservationPrice"_s)->text(), u"15000.0"_s);
        auto* status = d->findChild<QComboBox*>(u"reservationStatus"_s);
        QVERIFY(status && status->isVisible());
        QCOMPARE(status->count(), 5);
        QCOMPARE(status->currentText(), u"مؤكد"_s);
        status->setCurrentIndex(2);
        QCOMPARE(d->selectedStatus(), S::inProgress);

        // Tomorrow at 09:05.
        click(d, u"reservationTimeBox"_s);
        DateTimePickerDialog* datePicker = nullptr;
        QTRY_VERIFY((datePicker = d->findChild<DateTimePickerDialog*>(u"reservationDatePicker"_s)));
        auto* calendar = datePicker->findChild<QCalendarWidget*>(u"pickerCalendar"_s);
        QCOMPARE(calendar->selectedDate(), QDate(2025, 3, 14));
        QCOMPARE(calendar->minimumDate(), QDate(2024, 3, 14));
        QCOMPARE(calendar->maximumDate(), QDate(2026, 3, 14));
        calendar->setSelectedDate(QDate(2025, 3, 15));
        click(datePicker, u"pickerOk"_s);
        DateTimePickerDialog* timePicker = nullptr;
        QTRY_VERIFY((timePicker = d->findChild<DateTimePickerDialog*>(u"reservationTimePicker"_s)));
        QCOMPARE(timePicker->time(), QTime(19, 30));
        timePicker->setTime(QTime(9, 5));
        click(timePicker, u"pickerOk"_s);
        QTRY_COMPARE(d->findChild<QLabel*>(u"reservationTimeText"_s)->text(),
                     u"2025/03/15 - 09:05"_s);
        click(d, u"reservationSave"_s);
        QTRY_VERIFY(!s.dialog());

        QCOMPARE(shownNames(tab), (QStringList{u"ثان"_s, u"ثالث"_s, u"أول"_s}));
        ReservationCard* moved = tab->cards().last();
        QCOMPARE(moved->numberText(), u"#3"_s);
        QCOMPARE(moved->reservation().time, LocalDateTime(2025, 3, 15, 9, 5));
        QCOMPARE(moved->reservation().status, S::inProgress);
        QCOMPARE(s.stored(), tab->reservations());
        QCOMPARE(notice(s.window)->title(), u"تم التحديث"_s);
        QCOMPARE(notice(s.window)->message(), u"تم تحديث حجز أول"_s);
        QCOMPARE(counter(tab, u"counterActive"_s), u"2"_s);
    }

    void dismissingAPickerChangesNothing_data() {
        QTest::addColumn<bool>("atDate");
        QTest::newRow("date picker") << true;
        QTest::newRow("time picker") << false;
    }
    void dismissingAPickerChangesNothing() {
        QFETCH(bool, atDate);
        testsupport::ReservationScreen s;
        ReservationTab* tab = s.open();
        click(tab, u"newReservation"_s);
        ReservationDialog* d = s.dialog();
        click(d, u"reservationTimeBox"_s);
        DateTimePickerDialog* picker = nullptr;
        QTRY_VERIFY((picker = d->findChild<DateTimePickerDialog*>(u"reservationDatePicker"_s)));
        picker->findChild<QCalendarWidget*>()->setSelectedDate(QDate(2025, 4, 1));
        if (!atDate) {
            click(picker, u"pickerOk"_s);
            QTRY_VERIFY((picker = d->findChild<DateTimePickerDialog*>(u"reservationTimePicker"_s)));
            picker->setTime(QTime(7, 0));
        }
        click(picker, u"pickerCancel"_s);
        QTest::qWait(20);
        QCOMPARE(d->selectedStart(), kResvNow);
        QCOMPARE(d->findChild<QLabel*>(u"reservationTimeText"_s)->text(), u"2025/03/14 - 18:30"_s);
        QVERIFY(s.dialog());
    }

    void cancelAndCloseSaveNothing_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("cancel") << u"reservationCancel"_s;
        QTest::newRow("close") << u"reservationDialogClose"_s;
    }
    void cancelAndCloseSaveNothing() {
        QFETCH(QString, button);
        testsupport::ReservationScreen s;
        s.seed({makeBooking(u"أول"_s, kResvNow + 1h, S::confirmed)});
        ReservationTab* tab = s.open();
        click(tab, u"reservationCard:1"_s);
        ReservationDialog* d = s.dialog();
        type(d, u"reservationName"_s, u"تغيير"_s);
        click(d, button);
        QTRY_VERIFY(!s.dialog());
        QCOMPARE(tab->reservations().first().name, u"أول"_s);
        QVERIFY(!notice(s.window));
    }

    void filteredCardActsOnItsOwnBooking() {
        testsupport::ReservationScreen s;
        s.seed({makeBooking(u"أ"_s, kResvNow - 2h, S::completed),
                makeBooking(u"ب"_s, kResvNow + 1h, S::pending),
                makeBooking(u"ج \"الثالث\""_s, kResvNow + 2h, S::confirmed),
                makeBooking(u"د"_s, kResvNow + 3h, S::cancelled)});
        ReservationTab* tab = s.open();
        click(tab, u"filterChip:upcoming"_s);
        QCOMPARE(tab->selectedFilter(), u"upcoming"_s);
        QCOMPARE(shownNames(tab), QStringList{u"ج \"الثالث\""_s});
        QCOMPARE(tab->cards().first()->numberText(), u"#1"_s);

        click(tab, u"reservationCard:1"_s);
        QVERIFY(s.dialog());
        QCOMPARE(s.dialog()->findChild<QLineEdit*>(u"reservationName"_s)->text(),
                 u"ج \"الثالث\""_s);
        click(s.dialog(), u"reservationCancel"_s);
        QTRY_VERIFY(!s.dialog());

        ConfirmDialog::setNextAnswer(true);
        click(tab, u"reservationDelete:1"_s);
        QCOMPARE(ConfirmDialog::lastMessage(), u"هل أنت متأكد من حذف حجز \"ج \"الثالث\"\"؟"_s);
        QStringList left;
        for (const Reservation& r : tab->reservations())
            left << r.name;
        QCOMPARE(left, (QStringList{u"أ"_s, u"ب"_s, u"د"_s}));
        QCOMPARE(s.stored(), tab->reservations());
        QVERIFY(tab->cards().isEmpty());
        QVERIFY(tab->findChild<QWidget*>(u"reservationsEmpty"_s)->isVisible());
        QCOMPARE(notice(s.window)->title(), u"تم الحذف"_s);
        QCOMPARE(notice(s.window)->message(), u"تم حذف حجز ج \"الثالث\""_s);
    }

    void declinedDeleteKeepsTheBooking() {
        testsupport::ReservationScreen s;
        s.seed({makeBooking(u"أ"_s, kResvNow + 1h, S::pending)});
        ReservationTab* tab = s.open();
        ConfirmDialog::setNextAnswer(false);
        click(tab, u"reservationDelete:1"_s);
        QCOMPARE(tab->reservations().size(), 1);
        QVERIFY(!notice(s.window));
    }

    void emptyStateUnderAFilterWhileOthersExist() {
        testsupport::ReservationScreen s;
        s.seed({makeBooking(u"أ"_s, kResvNow + 1h, S::confirmed),
                makeBooking(u"ب"_s, kResvNow - 2h, S::completed)});
        ReservationTab* tab = s.open();
        QCOMPARE(counter(tab, u"counterUpcoming"_s), u"1"_s);
        click(tab, u"filterChip:overdue"_s);
        QVERIFY(tab->cards().isEmpty());
        auto* empty = tab->findChild<QWidget*>(u"reservationsEmpty"_s);
        QVERIFY(empty->isVisible());
        QCOMPARE(empty->findChild<QLabel*>(u"emptyTitle"_s)->text(), u"لا توجد حجوزات"_s);
        QCOMPARE(empty->findChild<QLabel*>(u"emptyHint"_s)->text(),
                 u"اضغط على \"حجز جديد\" لإضافة أول حجز"_s);
        // The counters count the whole list whatever the filter.
        QCOMPARE(counter(tab, u"counterUpcoming"_s), u"1"_s);
        QCOMPARE(counter(tab, u"counterToday"_s), u"2"_s);
        QVERIFY(
            tab->findChild<QPushButton*>(u"filterChip:overdue"_s)->property("selected").toBool());
        QVERIFY(!tab->findChild<QPushButton*>(u"filterChip:all"_s)->property("selected").toBool());
        click(tab, u"filterChip:all"_s);
        QCOMPARE(tab->cards().size(), 2);
    }

    // A reminder stays on screen with its chime until the cashier presses
    // "تم"; two due at once are both there; one still due a minute later is
    // neither doubled nor chimed again.
    void remindersStayUntilDismissed() {
        testsupport::ReservationScreen s;
        s.seed({makeBooking(u"أبو حسن"_s, kResvNow + 15min + 30s, S::confirmed),
                makeBooking(u"معلق"_s, kResvNow + 15min + 30s, S::pending),
                makeBooking(u"زينب، وأختها"_s, kResvNow + 15min + 10s, S::confirmed),
                makeBooking(u"جاري"_s, kResvNow - 2h, S::inProgress)});
        ReservationTab* tab = s.open();
        auto* timer = tab->findChild<QTimer*>(u"reservationReminderTimer"_s);
        QVERIFY(timer && timer->isActive());
        QCOMPARE(timer->interval(), 60000);
        QVERIFY(!ReminderBoard::of(s.window));
        const auto chimes = [&s] { return s.f.played.count(u":/assets/sounds/reminder.mp3"_s); };

        tab->_checkUpcomingReservations();
        ReminderBoard* board = ReminderBoard::of(s.window);
        QVERIFY(board && board->isVisible());
        // The panels on the board now (one dismissed is gone at once).
        const auto panels = [board] {
            QList<QWidget*> shown;
            for (QWidget* p : board->findChildren<QWidget*>(u"reservationReminder"_s))
                if (p->isVisible())
                    shown << p;
            return shown;
        };
        QStringList messages;
        for (QWidget* p : panels())
            messages << p->findChild<QLabel*>(u"reminderMessage"_s)->text();
        // In list order, by start time.
        QCOMPARE(messages,
                 (QStringList{u"انتهى وقت حجز جاري"_s, u"حجز زينب، وأختها سيبدأ خلال 15 دقيقة"_s,
                              u"حجز أبو حسن سيبدأ خلال 15 دقيقة"_s}));
        QCOMPARE(panels().at(0)->findChild<QLabel*>(u"reminderTitle"_s)->text(),
                 u"انتهاء وقت الحجز"_s);
        QCOMPARE(panels().at(2)->findChild<QLabel*>(u"reminderTitle"_s)->text(), u"تذكير حجز"_s);
        QVERIFY(chimes() >= 1);

        // Long after a transient notice would have gone, they are still there.
        QTest::qWait(ReservationNotice::kDurationMs + 200);
        QCOMPARE(panels().size(), 3);
        // The next pass finds the same ones: nothing doubled, nothing chimed.
        const auto before = chimes();
        tab->_checkUpcomingReservations();
        QCOMPARE(panels().size(), 3);
        QCOMPARE(chimes(), before);

        QTest::mouseClick(panels().at(1)->findChild<QPushButton*>(u"reminderDismiss"_s),
                          Qt::LeftButton);
        QTRY_COMPARE(panels().size(), 2);
        for (QWidget* p : panels())
            QVERIFY(!p->findChild<QLabel*>(u"reminderMessage"_s)->text().contains(u"زينب"_s));
        for (int left = 1; left >= 0; --left) {
            QTest::mouseClick(panels().at(0)->findChild<QPushButton*>(u"reminderDismiss"_s),
                              Qt::LeftButton);
            QCOMPARE(panels().size(), left);
        }
        QVERIFY(!board->isVisible());
        // Statuses never move by themselves.
        for (const Reservation& r : tab->reservations())
            QCOMPARE(r.status, r.name == u"معلق"_s   ? S::pending
                               : r.name == u"جاري"_s ? S::inProgress
                                                     : S::confirmed);
    }

    // The customer of a booking came: from its card the cashier starts a
    // free device of the booked kind; the booking is completed with that
    // device and the time, and stored so.
    void arrivalStartsTheDeviceClock() {
        testsupport::ReservationScreen s;
        s.seed({makeBooking(u"كرار \"الكبير\""_s, kResvNow + 5min, S::confirmed, 90,
                            DeviceCategory::playstation),
                makeBooking(u"ملغي"_s, kResvNow + 1h, S::cancelled)});
        AppState& state = *s.f.state;
        state.startTimer(u"Arabia 1"_s);
        ReservationTab* tab = s.open();
        QVERIFY(tab->findChild<QWidget*>(u"reservationArrive:1"_s)->isVisible());
        // Nothing to start for a cancelled booking.
        QVERIFY(!tab->findChild<QWidget*>(u"reservationArrive:2"_s)->isVisible());

        bool busyRefused = false;
        testsupport::onNextModal(u"arrivalDialog"_s, [&busyRefused](QWidget* dialog) {
            busyRefused =
                !dialog->findChild<QPushButton*>(u"arrivalDevice:Arabia 1"_s)->isEnabled();
            QVERIFY(!dialog->findChild<QPushButton*>(u"arrivalDevice:Pc 1"_s));
            QTest::mouseClick(dialog->findChild<QPushButton*>(u"arrivalDevice:Arabia 4"_s),
                              Qt::LeftButton);
        });
        click(tab, u"reservationArrive:1"_s);
        QVERIFY(busyRefused);
        QVERIFY(state.isRunning(u"Arabia 4"_s));
        QCOMPARE(state.getCustomerCount(u"Arabia 4"_s), 3);
        const Reservation& r = tab->reservations().at(0);
        QCOMPARE(r.status, S::completed);
        QCOMPARE(r.assignedDevice, std::optional<QString>(u"Arabia 4"_s));
        QCOMPARE(r.actualStartTime, std::optional<LocalDateTime>(kResvNow));
        QCOMPARE(s.stored().at(0), r);
        QTRY_VERIFY(!tab->findChild<QWidget*>(u"reservationArrive:1"_s)->isVisible());
        QCOMPARE(notice(s.window)->message(), u"بدأ وقت كرار \"الكبير\" على Arabia 4"_s);

        // Cancelled from the device list: nothing changes.
        delete s.window;
        s.window = nullptr;
        s.seed({makeBooking(u"ثاني"_s, kResvNow + 5min, S::pending)});
        ReservationTab* other = s.open();
        testsupport::onNextModal(u"arrivalDialog"_s, [](QWidget* dialog) {
            QTest::mouseClick(dialog->findChild<QPushButton*>(u"arrivalCancel"_s), Qt::LeftButton);
        });
        click(other, u"reservationArrive:1"_s);
        QCOMPARE(other->reservations().at(0).status, S::pending);
        QVERIFY(!state.isRunning(u"Pc 1"_s));
    }

    // Years of bookings make cards only for the rows in sight; scrolling
    // gives the same cards other bookings, and a card acts on the booking it
    // shows at that moment.
    void longHistoryMakesOnlyTheCardsInSight() {
        testsupport::ReservationScreen s;
        QList<Reservation> many;
        for (int i = 0; i < 3000; ++i)
            many << makeBooking(u"زبون "_s + QString::number(i), kResvNow - std::chrono::hours(i),
                                S::completed);
        s.seed(many);
        ReservationTab* tab = s.open();
        QCOMPARE(tab->shownCount(), 3000);
        // A few rows' worth (six cards a row), not one per booking.
        QVERIFY2(tab->findChildren<ReservationCard*>().size() <= 6 * 6,
                 qPrintable(QString::number(tab->findChildren<ReservationCard*>().size())));
        QCOMPARE(tab->cards().first()->numberText(), u"#1"_s);
        QCOMPARE(tab->cards().first()->reservation().name, u"زبون 2999"_s);

        tab->scrollToShown(2500);
        ReservationCard* card = tab->findChild<ReservationCard*>(u"reservationCard:2500"_s);
        QVERIFY2(card, qPrintable(tab->cards().first()->numberText() + u" "_s +
                                  tab->cards().last()->numberText()));
        QVERIFY(card->isVisible());
        QCOMPARE(card->reservation().name, u"زبون 500"_s);
        QVERIFY(tab->findChildren<ReservationCard*>().size() <= 6 * 6);
        // Its × deletes that very booking.
        ConfirmDialog::setNextAnswer(true);
        QTest::mouseClick(card->findChild<QPushButton*>(u"reservationDelete:2500"_s),
                          Qt::LeftButton);
        ConfirmDialog::setNextAnswer(std::nullopt);
        QCOMPARE(tab->shownCount(), 2999);
        QCOMPARE(s.stored().size(), 2999);
        for (const Reservation& r : s.stored())
            QVERIFY(r.name != u"زبون 500"_s);
        QVERIFY(tab->findChildren<ReservationCard*>().size() <= 6 * 6);
    }

    void noNoticeOnceTheTabIsGone() {
        testsupport::ReservationScreen s;
        s.seed({makeBooking(u"جاري"_s, kResvNow - 3h, S::inProgress)});
        ReservationTab* tab = s.open();
        QPointer<QTimer> timer = tab->findChild<QTimer*>(u"reservationReminderTimer"_s);
        QVERIFY(timer);
        delete tab;
        s.tab = nullptr;
        QVERIFY(!timer);
        QTest::qWait(20);
        QVERIFY(!notice(s.window));
    }

    void unreadableStoredTextIsKeptAside() {
        testsupport::ReservationScreen s;
        const QString bad =
            uR"([{"name":"x","phone":"1","time":"2025-03-14T18:30:00.000","duration":60,"count":1,"status":7}])"_s;
        s.seedText(bad);
        ReservationTab* tab = s.open();
        QVERIFY(tab->reservations().isEmpty());
        QVERIFY(tab->findChild<QWidget*>(u"reservationsEmpty"_s)->isVisible());
        const QString aside = tab->store().keptAsidePath();
        QVERIFY(QFileInfo(aside).absolutePath() == s.tmp.path());

        click(tab, u"newReservation"_s);
        type(s.dialog(), u"reservationName"_s, u"جديد"_s);
        type(s.dialog(), u"reservationPhone"_s, u"1"_s);
        click(s.dialog(), u"reservationSave"_s);
        QTRY_VERIFY(!s.dialog());
        QCOMPARE(s.stored().size(), 1);
        QFile f(aside);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()), bad);
    }

    void gridColumnsAndCardShape_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("600") << 600 << 2;
        QTest::newRow("601") << 601 << 3;
        QTest::newRow("1000") << 1000 << 4;
        QTest::newRow("1201") << 1201 << 6;
    }
    void gridColumnsAndCardShape() {
        QFETCH(int, width);
        QFETCH(int, columns);
        testsupport::ReservationScreen s;
        QList<Reservation> many;
        for (int i = 0; i < 8; ++i)
            many << makeBooking(u"زبون "_s + QString::number(i), kResvNow + std::chrono::hours(i),
                                S::pending);
        s.seed(many);
        ReservationTab* tab = s.open(QSize(width, 800));
        QTRY_COMPARE(tab->columnCount(), columns);
        const QRect first = tab->cards().at(0)->geometry();
        QVERIFY(qAbs(first.width() - 0.85 * first.height()) <= 1.0);
        // Right to left: the first card is the rightmost of its row.
        QVERIFY(first.x() > tab->cards().at(1)->geometry().x());
        QCOMPARE(tab->cards().at(columns)->geometry().top(), first.bottom() + 1 + 16);
    }

    void busyFadesInForBookingsInProgress() {
        testsupport::ReservationScreen s;
        s.seed({makeBooking(u"جاري"_s, kResvNow - 10min, S::inProgress),
                makeBooking(u"مؤكد"_s, kResvNow + 1h, S::confirmed)});
        ReservationTab* tab = s.open();
        ReservationCard* busy = tab->cards().at(0);
        QVERIFY(busy->showsBusy());
        QVERIFY(!tab->cards().at(1)->showsBusy());
        QSignalSpy faded(busy, &ReservationCard::fadeFinished);
        QTRY_VERIFY_WITH_TIMEOUT(faded.count() >= 1, 2000);
        // Still in progress: it fades in again.
        QTRY_VERIFY(busy->busyOpacity() < 1.0);
    }

    void dialogSizesByWindow_data() {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("1280x800") << QSize(1280, 800) << QSize(896, 640);
        QTest::newRow("800x600") << QSize(800, 600) << QSize(720, 540);
        QTest::newRow("400x400") << QSize(400, 400) << QSize(400, 500);
    }
    void dialogSizesByWindow() {
        QFETCH(QSize, window);
        QFETCH(QSize, expected);
        QCOMPARE(ReservationDialog::sizeForWindow(window), expected);
    }
};

QTEST_MAIN(TestReservationTab)
#include "tst_reservation_tab.moc"
