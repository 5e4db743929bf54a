#include "core/common/local_date_time.h"
#include "core/common/number_text.h"
#include "core/state/device_data.h"
#include "core/state/device_type.h"
#include "core/state/json_format_error.h"
#include "core/state/lounge_data.h"
#include "support/json_to_string.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

// The record JSON forms are a file format: key order, number kinds and the
// strict readers are checked byte for byte.
class TestRecords final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void deviceRoundTripIsByteExact() {
        const std::string stored =
            R"({"name":"Arabia 1","elapsedTime":3661,"isRunning":true,"orders":[)"
            R"({"name":"شاي","price":2000.0,"quantity":3,"firstOrderTime":"2024-03-05T18:07:09.120",)"
            R"("lastOrderTime":"2024-03-05T18:17:09.120450","notes":null},)"
            R"({"name":"Cola","price":1250.5,"quantity":1,"firstOrderTime":"2024-03-05T18:07:09.000",)"
            R"("lastOrderTime":"2024-03-05T18:07:09.000","notes":"بارد"}],"reservations":[)"
            R"({"name":"x","price":500.0,"quantity":2,"reservationTime":"2024-12-31T23:59:59.999","notes":""}],)"
            R"("notes":"ملاحظة","mode":"multi","customerCount":4})";
        const DeviceData d = DeviceData::fromJson(Json::parse(stored));
        QCOMPARE(d.elapsedTime, std::chrono::seconds(3661));
        QCOMPARE(d.orders.size(), 2);
        QVERIFY(!d.orders[0].notes.has_value());
        QCOMPARE(d.orders[1].notes, std::optional<QString>(u"بارد"_s));
        QCOMPARE(d.orders[0].lastOrderTime.microsecond(), 450);
        QCOMPARE(d.toJson().dump(), stored);
    }

    void defaultDeviceForm() {
        DeviceData d(u"Pc 3"_s);
        QCOMPARE(
            QString::fromStdString(d.toJson().dump()),
            uR"({"name":"Pc 3","elapsedTime":0,"isRunning":false,"orders":[],"reservations":[],"notes":"","mode":"single","customerCount":1})"_s);
    }

    void elapsedTimeTruncatesToWholeSeconds() {
        DeviceData d(u"Pc 1"_s);
        d.elapsedTime = std::chrono::microseconds(125'700'000);
        QCOMPARE(d.toJson()["elapsedTime"].get<int>(), 125);
        QCOMPARE(DeviceData::fromJson(d.toJson()).elapsedTime, std::chrono::seconds(125));
    }

    void optionalDeviceKeys_data() {
        QTest::addColumn<QString>("json");
        QTest::newRow("missing")
            << uR"({"name":"T","elapsedTime":5,"isRunning":false,"orders":[]})"_s;
        QTest::newRow("null")
            << uR"({"name":"T","elapsedTime":5,"isRunning":false,"orders":[],"reservations":null,"notes":null,"mode":null,"customerCount":null})"_s;
    }
    void optionalDeviceKeys() {
        QFETCH(QString, json);
        const DeviceData d = DeviceData::fromJson(Json::parse(json.toStdString()));
        QVERIFY(d.reservations.isEmpty());
        QCOMPARE(d.notes, QString());
        QCOMPARE(d.mode, u"single"_s);
        QCOMPARE(d.customerCount, 1);
    }

    void strictReaders_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("json");
        const QString order =
            uR"("firstOrderTime":"2024-03-05T18:07:09.120","lastOrderTime":"2024-03-05T18:07:09.120")"_s;
        QTest::newRow("order integer price")
            << u"order"_s
            << QString(uR"({"name":"a","price":2000,"quantity":1,)"_s + order + u"}"_s);
        QTest::newRow("order float quantity")
            << u"order"_s
            << QString(uR"({"name":"a","price":2000.0,"quantity":1.0,)"_s + order + u"}"_s);
        QTest::newRow("order missing name")
            << u"order"_s << QString(uR"({"price":2000.0,"quantity":1,)"_s + order + u"}"_s);
        QTest::newRow("order notes number")
            << u"order"_s
            << QString(uR"({"name":"a","price":2.0,"quantity":1,)"_s + order + uR"(,"notes":3})"_s);
        QTest::newRow("order bad time")
            << u"order"_s
            << uR"({"name":"a","price":2.0,"quantity":1,"firstOrderTime":"yesterday","lastOrderTime":"2024-03-05T18:07:09"})"_s;
        QTest::newRow("order missing time")
            << u"order"_s
            << uR"({"name":"a","price":2.0,"quantity":1,"firstOrderTime":"2024-03-05"})"_s;
        QTest::newRow("reservation notes null")
            << u"reservation"_s
            << uR"({"name":"a","price":2.0,"quantity":1,"reservationTime":"2024-03-05T18:00:00.000","notes":null})"_s;
        QTest::newRow("reservation integer price")
            << u"reservation"_s
            << uR"({"name":"a","price":2,"quantity":1,"reservationTime":"2024-03-05T18:00:00.000","notes":""})"_s;
        QTest::newRow("device missing orders")
            << u"device"_s << uR"({"name":"a","elapsedTime":1,"isRunning":false})"_s;
        QTest::newRow("device float elapsed")
            << u"device"_s << uR"({"name":"a","elapsedTime":1.5,"isRunning":false,"orders":[]})"_s;
        QTest::newRow("device running as text")
            << u"device"_s << uR"({"name":"a","elapsedTime":1,"isRunning":"true","orders":[]})"_s;
        QTest::newRow("device notes number")
            << u"device"_s
            << uR"({"name":"a","elapsedTime":1,"isRunning":false,"orders":[],"notes":1})"_s;
        QTest::newRow("device count float")
            << u"device"_s
            << uR"({"name":"a","elapsedTime":1,"isRunning":false,"orders":[],"customerCount":2.0})"_s;
        QTest::newRow("device bad inner order")
            << u"device"_s
            << uR"({"name":"a","elapsedTime":1,"isRunning":false,"orders":[{"name":"x","price":1,"quantity":1,"firstOrderTime":"2024-03-05","lastOrderTime":"2024-03-05"}]})"_s;
        QTest::newRow("device reservations object")
            << u"device"_s
            << uR"({"name":"a","elapsedTime":1,"isRunning":false,"orders":[],"reservations":{}})"_s;
        QTest::newRow("device not an object") << u"device"_s << u"[1]"_s;
    }
    void strictReaders() {
        QFETCH(QString, kind);
        QFETCH(QString, json);
        const Json j = Json::parse(json.toStdString());
        if (kind == u"order"_s)
            QVERIFY_THROWS_EXCEPTION(JsonFormatError, OrderItem::fromJson(j));
        else if (kind == u"reservation"_s)
            QVERIFY_THROWS_EXCEPTION(JsonFormatError, ReservationItem::fromJson(j));
        else
            QVERIFY_THROWS_EXCEPTION(JsonFormatError, DeviceData::fromJson(j));
    }

    void floatPriceReads() {
        const auto o = OrderItem::fromJson(Json::parse(
            R"({"name":"a","price":2000.0,"quantity":1,"firstOrderTime":"2024-03-05T18:07:09.120","lastOrderTime":"2024-03-05T18:07:09.120","notes":null})"));
        QCOMPARE(o.price, 2000.0);
        QCOMPARE(o.toJson()["notes"], Json(nullptr));
    }

    void devicesMapFailsAsAWhole() {
        const Json good =
            Json::parse(R"({"name":"a","elapsedTime":1,"isRunning":false,"orders":[]})");
        Json map = Json::object();
        map["a"] = good;
        map["b"] = Json::parse(R"({"name":"b"})");
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, LoungeData::devicesFromJson(map));
        map.erase("b");
        QCOMPARE(LoungeData::devicesFromJson(map).keys(), QList<QString>{u"a"_s});
    }

    void recordsDoNotShareLists() {
        DeviceData a(u"a"_s), b(u"b"_s);
        a.orders.append(OrderItem{u"tea"_s, 1000.0, 1, {}, {}, {}});
        QVERIFY(b.orders.isEmpty());
    }

    void dateTimeText_data() {
        QTest::addColumn<LocalDateTime>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("millis") << LocalDateTime(2024, 3, 5, 18, 7, 9, 120)
                                << u"2024-03-05T18:07:09.120"_s;
        QTest::newRow("micros") << LocalDateTime(2024, 3, 5, 18, 7, 9, 120, 450)
                                << u"2024-03-05T18:07:09.120450"_s;
        QTest::newRow("zero") << LocalDateTime(2025, 1, 1) << u"2025-01-01T00:00:00.000"_s;
        QTest::newRow("carry") << LocalDateTime(2024, 13, 1, 24) << u"2025-01-02T00:00:00.000"_s;
        QTest::newRow("leap") << LocalDateTime(2024, 2, 29, 23, 59, 59, 999, 999)
                              << u"2024-02-29T23:59:59.999999"_s;
    }
    void dateTimeText() {
        QFETCH(LocalDateTime, value);
        QFETCH(QString, text);
        QCOMPARE(value.toString(), text);
        QCOMPARE(LocalDateTime::parse(text), std::optional<LocalDateTime>(value));
    }

    void dateTimeParseFamily_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // empty: rejected
        QTest::newRow("date only") << u"2024-03-05"_s << u"2024-03-05T00:00:00.000"_s;
        QTest::newRow("compact") << u"20240305T180709"_s << u"2024-03-05T18:07:09.000"_s;
        QTest::newRow("space") << u"2024-03-05 18:07"_s << u"2024-03-05T18:07:00.000"_s;
        QTest::newRow("short fraction")
            << u"2024-03-05T18:07:09.5"_s << u"2024-03-05T18:07:09.500"_s;
        QTest::newRow("long fraction")
            << u"2024-03-05T18:07:09.1234567"_s << u"2024-03-05T18:07:09.123456"_s;
        QTest::newRow("comma") << u"2024-03-05T18:07:09,25"_s << u"2024-03-05T18:07:09.250"_s;
        QTest::newRow("garbage") << u"yesterday"_s << QString();
        QTest::newRow("trailing") << u"2024-03-05T18:07:09.120x"_s << QString();
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("letter T only") << u"2024-03-05T"_s << QString();
        QTest::newRow("arabic digits") << u"٢٠٢٤-03-05"_s << QString();
    }
    void dateTimeParseFamily() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const auto parsed = LocalDateTime::parse(text);
        if (expected.isEmpty()) {
            QVERIFY(!parsed);
            return;
        }
        QVERIFY(parsed);
        QCOMPARE(parsed->toString(), expected);
    }

    void zonedTextIsShownInLocalTime() {
        const auto parsed = LocalDateTime::parse(u"2024-03-05T12:00:00.000Z"_s);
        QVERIFY(parsed);
        const QDateTime utc(QDate(2024, 3, 5), QTime(12, 0), Qt::UTC);
        QCOMPARE(parsed->toQDateTime(), utc.toLocalTime());
        const auto offset = LocalDateTime::parse(u"2024-03-05T15:00:00+03:00"_s);
        QVERIFY(offset);
        QCOMPARE(*offset, *parsed);
    }

    void nowKeepsMicroseconds() {
        // Over a few reads at least one has a sub-millisecond part.
        bool micros = false;
        for (int i = 0; i < 50 && !micros; ++i)
            micros = LocalDateTime::now().microsecond() != 0;
        QVERIFY(micros);
        const LocalDateTime n = LocalDateTime::now();
        QVERIFY(qAbs(n.toMSecsSinceEpoch() - QDateTime::currentMSecsSinceEpoch()) < 5000);
    }

    void deviceTypeForms() {
        QCOMPARE(deviceTypeText(DeviceType::Arabia), u"DeviceType.Arabia"_s);
        QCOMPARE(static_cast<int>(DeviceType::Table), 2);
        QCOMPARE(deviceTypeOfName(u"pc 20"_s), std::nullopt);
        QCOMPARE(deviceTypeOfName(u"Table 2"_s), std::optional<DeviceType>(DeviceType::Table));
    }

    void numberText_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 750.0 << u"750.0"_s;
        QTest::newRow("half") << 12.5 << u"12.5"_s;
        QTest::newRow("third") << 1.0 / 3.0 << u"0.3333333333333333"_s;
        QTest::newRow("price") << 59.0 / 3600.0 * 1500.0 << u"24.583333333333336"_s;
        QTest::newRow("negative") << -2.25 << u"-2.25"_s;
        QTest::newRow("big") << 1e21 << u"1e+21"_s;
        QTest::newRow("below big") << 1e20 << u"100000000000000000000.0"_s;
        QTest::newRow("tiny") << 1e-7 << u"1e-7"_s;
        QTest::newRow("small") << 0.000001 << u"0.000001"_s;
        QTest::newRow("zero") << 0.0 << u"0.0"_s;
    }
    void numberText() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(shortestNumberText(value), text);
    }
};

QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
