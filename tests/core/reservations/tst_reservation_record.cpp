#include "core/reservations/reservation.h"
#include "core/reservations/reservation_filter.h"
#include "core/reservations/reservation_reminder.h"
#include "core/state/json_format_error.h"

#include <QtTest>

#include <cmath>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;
using std::chrono::minutes;
using std::chrono::seconds;

Q_DECLARE_METATYPE(ReservationStatus)
Q_DECLARE_METATYPE(DeviceCategory)
Q_DECLARE_METATYPE(std::chrono::microseconds)
Q_DECLARE_METATYPE(LocalDateTime)

namespace {

// 2025-03-14 18:30:00 local, the clock of every derived test.
const LocalDateTime kNow(2025, 3, 14, 18, 30, 0);

Reservation booking(const QString& name, LocalDateTime time, qint64 duration,
                    ReservationStatus status) {
    Reservation r;
    r.name = name;
    r.phone = u"0770 123 4567"_s;
    r.time = time;
    r.duration = duration;
    r.count = 2;
    r.status = status;
    return r;
}

} // namespace

// The stored form of a booking is a file format; the derived tests decide
// what the cashier sees under each filter and when a reminder appears.
class TestReservationRecord final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() {
        LocalDateTime::setNowSourceForTesting([] { return kNow; });
    }
    void cleanup() { LocalDateTime::setNowSourceForTesting({}); }

    void writtenFormIsExact() {
        Reservation r =
            booking(u"أبو علي (الحجز الثاني)"_s, kNow, 90, ReservationStatus::confirmed);
        r.deviceType = DeviceCategory::playstation;
        r.expectedPrice = 25000;
        r.notes = u"يريد يد تحكم إضافية\nيدفع نقداً"_s;
        // clang-format off
        QCOMPARE(
            QString::fromStdString(r.toJson().dump()),
            uR"j({"name":"أبو علي (الحجز الثاني)","phone":"0770 123 4567","time":"2025-03-14T18:30:00.000","duration":90,"count":2,"deviceType":1,"status":1,"expectedPrice":25000.0,"notes":"يريد يد تحكم إضافية\nيدفع نقداً","assignedDevice":null,"actualStartTime":null,"actualEndTime":null})j"_s);
        // clang-format on

        r.time = LocalDateTime(2025, 3, 14, 18, 30, 0, 120, 450);
        r.expectedPrice = 0;
        const Json j = r.toJson();
        QCOMPARE(j["time"].get<std::string>(), std::string("2025-03-14T18:30:00.120450"));
        QCOMPARE(j["expectedPrice"].dump(), std::string("0.0"));
    }

    void roundTrip_data() {
        QTest::addColumn<bool>("optionals");
        QTest::newRow("without the optional fields") << false;
        QTest::newRow("with the optional fields") << true;
    }
    void roundTrip() {
        QFETCH(bool, optionals);
        Reservation r = booking(u"شاي بالحليب"_s, LocalDateTime(2024, 12, 31, 23, 59, 59, 999, 1),
                                -30, ReservationStatus::cancelled);
        r.deviceType = DeviceCategory::table;
        r.expectedPrice = 1.0 / 3.0;
        r.count = std::numeric_limits<qint64>::max();
        if (optionals) {
            r.assignedDevice = u"Table 2"_s;
            r.actualStartTime = LocalDateTime(2025, 1, 1, 0, 0, 0);
            r.actualEndTime = LocalDateTime(2025, 1, 1, 1, 2, 3, 4, 5);
        }
        const Json j = r.toJson();
        QCOMPARE(j["assignedDevice"].is_null(), !optionals);
        QCOMPARE(Reservation::fromJson(Json::parse(j.dump())), r);
        // The same list twice, through the whole-list text.
        const QList<Reservation> list{r, r};
        QCOMPARE(reservationsFromJsonText(reservationsToJsonText(list)), list);
    }

    void reading_data() {
        QTest::addColumn<QString>("json");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<DeviceCategory>("device");
        QTest::addColumn<ReservationStatus>("status");
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("notes");
        const QString head =
            uR"("name":"علي","phone":"07","time":"2025-03-14T18:30:00.000","duration":60,"count":1)"_s;
        auto row = [&](const char* tag, const QString& rest, bool ok,
                       DeviceCategory d = DeviceCategory::pc,
                       ReservationStatus s = ReservationStatus::pending, double price = 0,
                       const QString& notes = {}) {
            QTest::newRow(tag) << QString(u'{' + head + rest + u'}') << ok << d << s << price
                               << notes;
        };
        row("optional keys missing", {}, true);
        row("optional keys null",
            uR"(,"deviceType":null,"status":null,"expectedPrice":null,"notes":null,"assignedDevice":null,"actualStartTime":null,"actualEndTime":null)"_s,
            true);
        row("all given", uR"(,"deviceType":2,"status":4,"expectedPrice":1500.5,"notes":"x")"_s,
            true, DeviceCategory::table, ReservationStatus::cancelled, 1500.5, u"x"_s);
        row("whole price", uR"(,"expectedPrice":25000)"_s, true, DeviceCategory::pc,
            ReservationStatus::pending, 25000);
        row("status 7", uR"(,"status":7)"_s, false);
        row("status -1", uR"(,"status":-1)"_s, false);
        row("status as text", uR"(,"status":"1")"_s, false);
        row("device 3", uR"(,"deviceType":3)"_s, false);
        row("price as text", uR"(,"expectedPrice":"0")"_s, false);
        row("notes a number", uR"(,"notes":5)"_s, false);
        row("device name a number", uR"(,"assignedDevice":3)"_s, false);
        row("start not a date", uR"(,"actualStartTime":"soon")"_s, false);
        QTest::newRow("no name")
            << uR"({"phone":"07","time":"2025-03-14T18:30:00.000","duration":60,"count":1})"_s
            << false << DeviceCategory::pc << ReservationStatus::pending << 0.0 << QString();
        QTest::newRow("name null")
            << uR"({"name":null,"phone":"07","time":"2025-03-14T18:30:00.000","duration":60,"count":1})"_s
            << false << DeviceCategory::pc << ReservationStatus::pending << 0.0 << QString();
        QTest::newRow("no count")
            << uR"({"name":"a","phone":"07","time":"2025-03-14T18:30:00.000","duration":60})"_s
            << false << DeviceCategory::pc << ReservationStatus::pending << 0.0 << QString();
        QTest::newRow("duration with a fraction")
            << uR"({"name":"a","phone":"07","time":"2025-03-14T18:30:00.000","duration":60.0,"count":1})"_s
            << false << DeviceCategory::pc << ReservationStatus::pending << 0.0 << QString();
        QTest::newRow("time not a date")
            << uR"({"name":"a","phone":"07","time":"tomorrow","duration":60,"count":1})"_s << false
            << DeviceCategory::pc << ReservationStatus::pending << 0.0 << QString();
        QTest::newRow("not an object") << u"[1]"_s << false << DeviceCategory::pc
                                       << ReservationStatus::pending << 0.0 << QString();
    }
    void reading() {
        QFETCH(QString, json);
        QFETCH(bool, ok);
        const Json j = Json::parse(json.toStdString());
        if (!ok) {
            QVERIFY_THROWS_EXCEPTION(JsonFormatError, Reservation::fromJson(j));
            // One such element fails the whole list.
            const QString list =
                u"[{\"name\":\"ok\",\"phone\":\"1\",\"time\":\"2025-01-01T10:00:00.000\",\"duration\":1,\"count\":1},"_s +
                json + u']';
            QVERIFY_THROWS_EXCEPTION(JsonFormatError, reservationsFromJsonText(list));
            return;
        }
        QFETCH(DeviceCategory, device);
        QFETCH(ReservationStatus, status);
        QFETCH(double, price);
        QFETCH(QString, notes);
        const Reservation r = Reservation::fromJson(j);
        QCOMPARE(r.name, u"علي"_s);
        QCOMPARE(r.time, kNow);
        QCOMPARE(r.deviceType, device);
        QCOMPARE(r.status, status);
        QCOMPARE(r.expectedPrice, price);
        QCOMPARE(r.notes, notes);
        QVERIFY(!r.assignedDevice && !r.actualStartTime && !r.actualEndTime);
    }

    void listTextMustBeAnArray() {
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, reservationsFromJsonText(u"{}"_s));
        QVERIFY_THROWS_EXCEPTION(std::exception, reservationsFromJsonText(u"[{"_s));
        QVERIFY(reservationsFromJsonText(u"[]"_s).isEmpty());
    }

    void derived_data() {
        QTest::addColumn<LocalDateTime>("start");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<ReservationStatus>("status");
        QTest::addColumn<bool>("overdue");
        QTest::addColumn<bool>("upcoming");
        using S = ReservationStatus;
        const LocalDateTime secondAgo = kNow - seconds(1);
        QTest::newRow("0 min, a second ago, pending")
            << secondAgo << qint64(0) << S::pending << true << false;
        QTest::newRow("0 min, a second ago, completed")
            << secondAgo << qint64(0) << S::completed << false << false;
        QTest::newRow("0 min, a second ago, cancelled")
            << secondAgo << qint64(0) << S::cancelled << true << false;
        QTest::newRow("starting now, confirmed")
            << kNow << qint64(60) << S::confirmed << false << false;
        QTest::newRow("starting now, 0 min")
            << kNow << qint64(0) << S::inProgress << false << false;
        QTest::newRow("a microsecond ahead, confirmed")
            << kNow + std::chrono::microseconds(1) << qint64(0) << S::confirmed << false << true;
        QTest::newRow("tomorrow, pending")
            << kNow + std::chrono::hours(24) << qint64(60) << S::pending << false << false;
        QTest::newRow("negative length")
            << kNow + minutes(10) << qint64(-30) << S::confirmed << true << true;
        QTest::newRow("huge length")
            << kNow - std::chrono::hours(1) << std::numeric_limits<qint64>::max() << S::pending
            << false << false;
        QTest::newRow("huge negative length")
            << kNow << std::numeric_limits<qint64>::min() << S::pending << true << false;
    }
    void derived() {
        QFETCH(LocalDateTime, start);
        QFETCH(qint64, duration);
        QFETCH(ReservationStatus, status);
        QFETCH(bool, overdue);
        QFETCH(bool, upcoming);
        const Reservation r = booking(u"x"_s, start, duration, status);
        QCOMPARE(r.isOverdue(), overdue);
        QCOMPARE(r.isUpcoming(), upcoming);
        QCOMPARE(reservationfilter::keeps(u"overdue"_s, r, kNow), overdue);
        QCOMPARE(reservationfilter::keeps(u"upcoming"_s, r, kNow), upcoming);
    }

    void endTimeAddsMinutes() {
        const Reservation r = booking(u"x"_s, kNow, 95, ReservationStatus::pending);
        QCOMPARE(r.endTime(), LocalDateTime(2025, 3, 14, 20, 5, 0));
    }

    void filtersAndCounters() {
        using S = ReservationStatus;
        const QList<Reservation> list{
            booking(u"أمس"_s, LocalDateTime(2025, 3, 13, 23, 59, 0), 30, S::inProgress),
            booking(u"منتصف الليل"_s, LocalDateTime(2025, 3, 14, 0, 0, 0), 30, S::completed),
            booking(u"قادم"_s, kNow + minutes(20), 60, S::confirmed),
            booking(u"غداً"_s, LocalDateTime(2025, 3, 15, 12, 0, 0), 60, S::confirmed),
            booking(u"معلق"_s, kNow + minutes(40), 60, S::pending),
        };
        auto names = [&](const QString& key) {
            QStringList out;
            for (const Reservation& r : reservationfilter::apply(list, key, kNow))
                out << r.name;
            return out;
        };
        QCOMPARE(names(u"all"_s).size(), 5);
        QCOMPARE(names(u"no such key"_s).size(), 5);
        QCOMPARE(names(u"today"_s), (QStringList{u"منتصف الليل"_s, u"قادم"_s, u"معلق"_s}));
        QCOMPARE(names(u"upcoming"_s), (QStringList{u"قادم"_s, u"غداً"_s}));
        QCOMPARE(names(u"active"_s), (QStringList{u"أمس"_s}));
        QCOMPARE(names(u"overdue"_s), (QStringList{u"أمس"_s}));
        const reservationfilter::Counters c = reservationfilter::count(list, kNow);
        QCOMPARE(c, (reservationfilter::Counters{3, 2, 1}));
        QCOMPARE(reservationfilter::filters().size(), 5);
        QCOMPARE(reservationfilter::filters().at(4).label, u"متأخرة"_s);
    }

    void sortingKeepsStartOrder() {
        using S = ReservationStatus;
        QList<Reservation> list{booking(u"c"_s, kNow + minutes(3), 1, S::pending),
                                booking(u"a"_s, kNow - minutes(3), 1, S::pending),
                                booking(u"b"_s, kNow, 1, S::pending)};
        sortByTime(list);
        QCOMPARE(list.at(0).name, u"a"_s);
        QCOMPARE(list.at(2).name, u"c"_s);
    }

    void reminders_data() {
        QTest::addColumn<std::chrono::microseconds>("startIn");
        QTest::addColumn<qint64>("duration");
        QTest::addColumn<ReservationStatus>("status");
        QTest::addColumn<QStringList>("titles");
        using S = ReservationStatus;
        using us = std::chrono::microseconds;
        const QString soon = u"تذكير حجز"_s;
        const QString over = u"انتهاء وقت الحجز"_s;
        QTest::newRow("15:30 confirmed")
            << us(minutes(15) + seconds(30)) << qint64(60) << S::confirmed << QStringList{soon};
        QTest::newRow("15:00 confirmed")
            << us(minutes(15)) << qint64(60) << S::confirmed << QStringList{soon};
        QTest::newRow("15:59.999999 confirmed")
            << us(minutes(16)) - us(1) << qint64(60) << S::confirmed << QStringList{soon};
        QTest::newRow("16:00 confirmed")
            << us(minutes(16)) << qint64(60) << S::confirmed << QStringList{};
        QTest::newRow("14:59 confirmed")
            << us(minutes(14) + seconds(59)) << qint64(60) << S::confirmed << QStringList{};
        QTest::newRow("15:30 pending")
            << us(minutes(15) + seconds(30)) << qint64(60) << S::pending << QStringList{};
        QTest::newRow("-15:30 confirmed")
            << -us(minutes(15) + seconds(30)) << qint64(60) << S::confirmed << QStringList{};
        QTest::newRow("in progress past its end")
            << -us(minutes(61)) << qint64(60) << S::inProgress << QStringList{over};
        QTest::newRow("in progress ending now")
            << -us(minutes(60)) << qint64(60) << S::inProgress << QStringList{};
        QTest::newRow("completed past its end")
            << -us(minutes(61)) << qint64(60) << S::completed << QStringList{};
    }
    void reminders() {
        QFETCH(std::chrono::microseconds, startIn);
        QFETCH(qint64, duration);
        QFETCH(ReservationStatus, status);
        QFETCH(QStringList, titles);
        const QList<Reservation> list{
            booking(u"نرگيلة (تفاحتين)"_s, kNow + startIn, duration, status)};
        QStringList got;
        for (const auto& n : reservationreminder::check(list, kNow))
            got << n.title;
        QCOMPARE(got, titles);
    }

    void reminderTexts() {
        using S = ReservationStatus;
        const QList<Reservation> list{
            booking(u"أبو حسن"_s, kNow + minutes(15) + seconds(5), 60, S::confirmed),
            booking(u"فريق النسور"_s, kNow - minutes(90), 30, S::inProgress)};
        const auto first = reservationreminder::check(list, kNow);
        QCOMPARE(first.size(), 2);
        QCOMPARE(first.at(0).message, u"حجز أبو حسن سيبدأ خلال 15 دقيقة"_s);
        QCOMPARE(first.at(1).message, u"انتهى وقت حجز فريق النسور"_s);
        // A minute later only the overrun repeats.
        const auto next = reservationreminder::check(list, kNow + minutes(1));
        QCOMPARE(next.size(), 1);
        QCOMPARE(next.at(0).title, u"انتهاء وقت الحجز"_s);
    }
};

QTEST_GUILESS_MAIN(TestReservationRecord)
#include "tst_reservation_record.moc"
