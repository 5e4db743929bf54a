// The booking's date and time pickers as the cashier reads them: rendered to
// build/artifacts/screens/ in both looks, with the checks a person makes by
// eye: hours before minutes, the hours taking the keys first, and the
// weekend of Iraq (Friday and Saturday) marked on the calendar.
#include "support/screen_checks.h"
#include "support/typing.h"
#include "support/ui_fixture.h"
#include "ui/reservations/date_time_picker_dialog.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QTextCharFormat>
#include <QTimeEdit>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestPickersRender final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void render_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << true;
        QTest::newRow("light") << false;
    }
    void render() {
        QFETCH(bool, dark);
        testsupport::UiFixture f;
        Theme::apply(dark);
        const QString suffix = dark ? u"-dark"_s : u"-light"_s;
        QWidget host;
        host.setLayoutDirection(Qt::RightToLeft);
        host.resize(1280, 800);
        host.show();
        {
            DateTimePickerDialog picker(QTime(2, 56), &host);
            picker.show();
            QVERIFY(QTest::qWaitForWindowExposed(&picker));
            auto* time = picker.findChild<QTimeEdit*>(u"pickerTime"_s);
            QCOMPARE(time->text(), u"02:56"_s);
            // The hours come first on screen and take the first keys.
            QCOMPARE(time->currentSection(), QDateTimeEdit::HourSection);
            auto* edit = time->findChild<QLineEdit*>();
            QCOMPARE(edit->layoutDirection(), Qt::LeftToRight);
            QVERIFY(testsupport::saveScreen(picker, u"reservation-time-picker"_s + suffix));
            // Typing a new time from the start replaces the hours, then the minutes.
            testsupport::typeKeys(time, u"0915"_s);
            QCOMPARE(picker.time(), QTime(9, 15));
        }
        {
            DateTimePickerDialog picker(QDate(2025, 3, 14), QDate(2024, 3, 14), QDate(2026, 3, 14),
                                        &host);
            picker.show();
            QVERIFY(QTest::qWaitForWindowExposed(&picker));
            auto* calendar = picker.findChild<QCalendarWidget*>(u"pickerCalendar"_s);
            const QColor weekend = calendar->weekdayTextFormat(Qt::Friday).foreground().color();
            QCOMPARE(calendar->weekdayTextFormat(Qt::Saturday).foreground().color(), weekend);
            QVERIFY(calendar->weekdayTextFormat(Qt::Sunday).foreground().color() != weekend);
            QVERIFY(calendar->weekdayTextFormat(Qt::Thursday).foreground().color() != weekend);
            QCOMPARE(calendar->firstDayOfWeek(), Qt::Saturday);
            QVERIFY(testsupport::saveScreen(picker, u"reservation-date-picker"_s + suffix));
        }
    }
};

QTEST_MAIN(TestPickersRender)
#include "tst_pickers_render.moc"
