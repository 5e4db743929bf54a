// Renders the reservations tab with a card of every status and the dialog
// (new and editing) in both looks to build/artifacts/screens/, and checks
// that no text of a label or button is cut off.
#include "reservation_fixture.h"
#include "support/screen_checks.h"
#include "ui/reservations/reservation_card.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using testsupport::kResvNow;
using testsupport::makeBooking;
using S = ReservationStatus;

class TestReservationsRender final : public QObject {
    Q_OBJECT

    static void checkNothingClipped(QWidget& root, const QString& where) {
        const QString clipped = testsupport::firstClipped(root, where);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped));
    }

private Q_SLOTS:
    void render_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QSize>("size");
        for (const bool dark : {true, false})
            for (const QSize size : {QSize(1280, 800), QSize(1920, 1080)})
                QTest::addRow("%s-%d", dark ? "dark" : "light", size.width()) << dark << size;
    }
    void render() {
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        testsupport::ReservationScreen s;
        Theme::apply(dark);
        s.seed(
            {makeBooking(u"أبو علي (فريق النسور)"_s, kResvNow - 30min, S::inProgress, 120,
                         DeviceCategory::playstation),
             makeBooking(u"حسين"_s, kResvNow + 1h, S::confirmed),
             makeBooking(u"مصطفى عبد الكريم الجبوري"_s, kResvNow + 2h, S::pending, 60,
                         DeviceCategory::table),
             makeBooking(u"زينب"_s, kResvNow - 5h, S::completed),
             makeBooking(u"كرار"_s, kResvNow + 26h, S::cancelled, 90, DeviceCategory::playstation),
             makeBooking(u"سجاد"_s, kResvNow - 3h, S::confirmed, 30)});
        ReservationTab* tab = s.open(size);
        const QString suffix = QString(u"-"_s + (dark ? u"dark"_s : u"light"_s) + u"-"_s +
                                       QString::number(size.width()));
        QTRY_VERIFY(tab->cards().size() == 6);
        QTest::qWait(700); // the "BUSY" fade has run once
        checkNothingClipped(*s.window, u"reservations"_s);
        QVERIFY(testsupport::saveScreen(*s.window, u"reservations"_s + suffix));

        QTest::mouseClick(tab->findChild<QPushButton*>(u"filterChip:overdue"_s), Qt::LeftButton);
        QVERIFY(testsupport::saveScreen(*s.window, u"reservations-overdue"_s + suffix));
        QTest::mouseClick(tab->findChild<QPushButton*>(u"filterChip:active"_s), Qt::LeftButton);
        QCOMPARE(tab->cards().size(), 1);
        QTest::mouseClick(tab->findChild<QPushButton*>(u"filterChip:today"_s), Qt::LeftButton);
        QCOMPARE(tab->cards().size(), 5);
        QTest::mouseClick(tab->findChild<QPushButton*>(u"filterChip:all"_s), Qt::LeftButton);

        s.tab->selectFilter(u"upcoming"_s);
        s.tab->selectFilter(u"all"_s);
        {
            tab->_addReservation();
            ReservationDialog* d = s.dialog();
            QVERIFY(d);
            QTest::qWait(30);
            // Show the messages under the required fields.
            d->findChild<QPushButton*>(u"reservationSave"_s)->click();
            d->findChild<QLineEdit*>(u"reservationDuration"_s)->clear();
            d->findChild<QPushButton*>(u"reservationSave"_s)->click();
            QTest::qWait(30);
            checkNothingClipped(*d, u"new reservation"_s);
            QVERIFY(testsupport::saveScreen(*d, u"reservation-dialog-new"_s + suffix));
            d->reject();
        }
        {
            tab->cards().at(0)->editRequested();
            ReservationDialog* d = nullptr;
            QTRY_VERIFY((d = s.dialog()));
            checkNothingClipped(*d, u"edit reservation"_s);
            QVERIFY(testsupport::saveScreen(*d, u"reservation-dialog-edit"_s + suffix));
            // The closed status drop-down, scrolled into sight, for a person to
            // look at: its whole word beside its dot.
            auto* status = d->findChild<QComboBox*>(u"reservationStatus"_s);
            QVERIFY(status);
            for (QWidget* w = status->parentWidget(); w; w = w->parentWidget())
                if (auto* area = qobject_cast<QScrollArea*>(w)) {
                    area->ensureWidgetVisible(status);
                    break;
                }
            QVERIFY(testsupport::saveScreen(*d, u"reservation-dialog-status"_s + suffix));
            d->reject();
        }
        // An empty list.
        testsupport::ReservationScreen empty;
        empty.open(size);
        QVERIFY(testsupport::saveScreen(*empty.window, u"reservations-empty"_s + suffix));
    }
};

QTEST_MAIN(TestReservationsRender)
#include "tst_reservations_render.moc"
