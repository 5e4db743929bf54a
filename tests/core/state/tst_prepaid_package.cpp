/*
 * Table rows pair a package with a device name, a mode and a moment, and validFor must agree with
 * each expected answer. A second test turns packages into text and back, then mixes in damaged
 * entries to show that one bad entry does not cost the good ones. Both tests build on the same two
 * samples, one with a plain daytime window and one that runs past midnight.
 */
#include "core/state/prepaid_package.h"

#include <QtTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(PrepaidPackage)

// When a package is sold: its kind and mode, its weekdays and its hours
// (a window past midnight belongs to the evening it began), and what reads
// back from the preferences.
class TestPrepaidPackage final : public QObject {
    Q_OBJECT

    static PrepaidPackage afternoons() {
        // Sunday to Thursday, 12:00 to 18:00, three hours on a PC.
        return PrepaidPackage{u"عصرية"_s, u"Pc"_s,         QString(), 3 * 3600,
                              4000,       {7, 1, 2, 3, 4}, 12,        18};
    }
    // The window wraps because fromHour 20 is greater than toHour 2. The weekdays 5 and 6 name the
    // evening a night begins, so hours after midnight are looked up under the day before.
    static PrepaidPackage lateNights() {
        // Friday and Saturday nights, 20:00 to 02:00, consoles in multi.
        return PrepaidPackage{u"سهرة"_s, u"Arabia"_s, u"multi"_s, 4 * 3600, 9000, {5, 6}, 20, 2};
    }

private Q_SLOTS:
    void validFor_data() {
        QTest::addColumn<PrepaidPackage>("package");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("at");
        QTest::addColumn<bool>("valid");
        // 2027-01-03 is a Sunday.
        QTest::newRow("Sunday 12:00")
            << afternoons() << u"Pc 1"_s << u"single"_s << u"2027-01-03T12:00:00"_s << true;
        QTest::newRow("Sunday 17:59")
            << afternoons() << u"Pc 1"_s << u"single"_s << u"2027-01-03T17:59:59"_s << true;
        // The end hour is exclusive: 17:59:59 above still sells, 18:00:00 does not.
        QTest::newRow("Sunday 18:00")
            << afternoons() << u"Pc 1"_s << u"single"_s << u"2027-01-03T18:00:00"_s << false;
        QTest::newRow("Sunday 11:59")
            << afternoons() << u"Pc 1"_s << u"single"_s << u"2027-01-03T11:59:59"_s << false;
        QTest::newRow("Friday afternoon")
            << afternoons() << u"Pc 1"_s << u"single"_s << u"2027-01-08T14:00:00"_s << false;
        QTest::newRow("a table") << afternoons() << u"Table 1"_s << u"single"_s
                                 << u"2027-01-03T14:00:00"_s << false;
        QTest::newRow("Friday 20:00")
            << lateNights() << u"Arabia 2"_s << u"multi"_s << u"2027-01-08T20:00:00"_s << true;
        QTest::newRow("Saturday 01:30, Friday's night")
            << lateNights() << u"Arabia 2"_s << u"multi"_s << u"2027-01-09T01:30:00"_s << true;
        // Sunday is 7 and not in the list, yet the night began on Saturday, 6, so it is valid. The
        // next row is the reverse: Friday is listed, but 01:30 belongs to Thursday, 4.
        QTest::newRow("Sunday 01:30, Saturday's night")
            << lateNights() << u"Arabia 2"_s << u"multi"_s << u"2027-01-10T01:30:00"_s << true;
        QTest::newRow("Friday 01:30, Thursday's night")
            << lateNights() << u"Arabia 2"_s << u"multi"_s << u"2027-01-08T01:30:00"_s << false;
        QTest::newRow("Saturday 02:00")
            << lateNights() << u"Arabia 2"_s << u"multi"_s << u"2027-01-09T02:00:00"_s << false;
        QTest::newRow("single play")
            << lateNights() << u"Arabia 2"_s << u"single"_s << u"2027-01-08T21:00:00"_s << false;
        // An empty weekday list sets no limit on the day (2027-01-06 is a Wednesday), and toHour
        // 24 keeps the last second of the day inside.
        QTest::newRow("every day, all day")
            << PrepaidPackage{u"ساعة"_s, u"Table"_s, QString(), 3600, 1000, {}, 0, 24}
            << u"Table 4"_s << u"single"_s << u"2027-01-06T23:59:59"_s << true;
    }
    void validFor() {
        QFETCH(PrepaidPackage, package);
        QFETCH(QString, device);
        QFETCH(QString, mode);
        QFETCH(QString, at);
        QFETCH(bool, valid);
        // The parsed optional is dereferenced unchecked, so each "at" text in the table has to be
        // a readable date and time.
        QCOMPARE(package.validFor(device, mode, *LocalDateTime::parse(at)), valid);
    }

    void keptAndReadBack() {
        const QList<PrepaidPackage> list{afternoons(), lateNights()};
        QCOMPARE(prepaidpackages::fromText(prepaidpackages::toText(list)), list);
        // What does not read is left out, the rest kept.
        QString text = prepaidpackages::toText(list);
        // Dropping the closing bracket lets three more objects join the array: one with an empty
        // name, one of the unknown kind Vr and one with weekday 9, outside 1 to 7.
        text.chop(1);
        text +=
            uR"(,{"name":"","kind":"Pc","mode":"","seconds":60,"price":1.0,"weekdays":[],)"
            uR"("fromHour":0,"toHour":24},{"name":"x","kind":"Vr","mode":"","seconds":60,)"
            uR"("price":1.0,"weekdays":[],"fromHour":0,"toHour":24},{"name":"y","kind":"Pc",)"
            uR"("mode":"","seconds":60,"price":1.5,"weekdays":[9],"fromHour":0,"toHour":24}])"_s;
        QCOMPARE(prepaidpackages::fromText(text), list);
        // An object in place of an array, and text that is not JSON, both give an empty list.
        QVERIFY(prepaidpackages::fromText(u"{}"_s).isEmpty());
        QVERIFY(prepaidpackages::fromText(u"[not json"_s).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPrepaidPackage)
#include "tst_prepaid_package.moc"
