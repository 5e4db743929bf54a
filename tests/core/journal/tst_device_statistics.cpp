/*
 * Runs DeviceStatistics over one invented month of journal entries and checks the totals, rankings
 * and daily sums for a period around a given day. The figures, kinds and daily sums all rest on
 * the list in month(), whose entries sit on or beside period borders, so changing one amount there
 * shifts several expectations together. The day is passed in as a fixed date, which keeps results
 * the same whenever the tests run. The borders are checked first on their own, then through the
 * sums that depend on them.
 */
#include "core/journal/device_statistics.h"
#include "core/state/device_type.h"
#include "support/journal_entries.h"

#include <QtTest>

#include <cmath>

using namespace Qt::StringLiterals;
using Period = DeviceStatistics::Period;

// Qt Test keeps the values of a data column by metatype; this lets addColumn<Period> and QFETCH
// carry the enum.
Q_DECLARE_METATYPE(DeviceStatistics::Period)

// Which devices earn, over a calendar day, week and month.
class TestDeviceStatistics final : public QObject {
    Q_OBJECT

    static JournalEntry at(const QString& when, const QString& device, qint64 seconds,
                           double total) {
        return testsupport::sessionAt(when, device, seconds, total);
    }

    // Builds an entry that must not count. It still names Pc 1 and Pc 2, so a calculation that
    // ignored the type would credit them: the sale alone would lift today's 9500 to 98388.
    static JournalEntry other(JournalEntry::Type type, const QString& when, double total) {
        JournalEntry e;
        e.type = type;
        e.time = *LocalDateTime::parse(when);
        e.device = u"Pc 1"_s;
        e.target = u"Pc 2"_s;
        e.total = total;
        return e;
    }

    // Tuesday 15 December 2026 and around it.
    static QList<JournalEntry> month() {
        // The large amounts 88888, 99999 and 77777 belong to entries that must stay out of
        // December, so one slipping in shows at once. Several devices appear more than once and
        // have to be merged by name.
        return {
            // Walk-in sales, voids, transfers and closes belong to no device.
            other(JournalEntry::Type::Sale, u"2026-12-15T12:00:00"_s, 88888),
            other(JournalEntry::Type::Void, u"2026-12-15T12:01:00"_s, 1500),
            other(JournalEntry::Type::Transfer, u"2026-12-15T12:02:00"_s, 0),
            other(JournalEntry::Type::Close, u"2026-12-15T12:03:00"_s, 0),
            at(u"2026-11-30T23:00:00"_s, u"Pc 1"_s, 3600, 99999),    // last month
            at(u"2026-12-01T10:00:00"_s, u"Table 2"_s, 1800, 4000),  // first of the month
            at(u"2026-12-11T22:00:00"_s, u"Pc 1"_s, 3600, 1500),     // Friday, last week
            at(u"2026-12-12T00:00:00"_s, u"Arabia 2"_s, 5400, 4500), // Saturday, this week
            at(u"2026-12-14T23:59:59"_s, u"Pc 10"_s, 7200, 3000),    // yesterday
            at(u"2026-12-15T00:00:00"_s, u"Pc 2"_s, 3600, 3000),     // today from midnight
            at(u"2026-12-15T14:30:00"_s, u"Pc 10"_s, 1800, 3000),    // today, same income
            at(u"2026-12-15T15:00:00"_s, u"Arabia 2"_s, 0, 2500),    // orders only
            at(u"2026-12-15T16:00:00"_s, u"شاشة VIP"_s, 600, 1000),  // no kind prefix
            at(u"2026-12-31T23:59:59"_s, u"Table 2"_s, 60, 500),     // last second of the month
            at(u"2027-01-01T00:00:00"_s, u"Table 2"_s, 60, 77777),   // next month
        };
    }

private Q_SLOTS:
    // The end date is the first day after the period, so a range covers from <= day < to.
    void range_data() {
        QTest::addColumn<Period>("period");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::newRow("today") << Period::Today << QDate(2026, 12, 15) << QDate(2026, 12, 15)
                               << QDate(2026, 12, 16);
        QTest::newRow("yesterday over a month end")
            << Period::Yesterday << QDate(2028, 3, 1) << QDate(2028, 2, 29) << QDate(2028, 3, 1);
        // Weeks run Saturday to Friday: from Tuesday the 15th the start goes back three days, and
        // the end is seven days after the start.
        QTest::newRow("week from Saturday, on a Tuesday")
            << Period::ThisWeek << QDate(2026, 12, 15) << QDate(2026, 12, 12)
            << QDate(2026, 12, 19);
        QTest::newRow("week on its Saturday") << Period::ThisWeek << QDate(2026, 12, 12)
                                              << QDate(2026, 12, 12) << QDate(2026, 12, 19);
        // Friday is the seventh day of its week, so from 1 January the start goes back six days
        // into the old year.
        QTest::newRow("week on its Friday over a year end")
            << Period::ThisWeek << QDate(2027, 1, 1) << QDate(2026, 12, 26) << QDate(2027, 1, 2);
        QTest::newRow("leap February")
            << Period::ThisMonth << QDate(2028, 2, 29) << QDate(2028, 2, 1) << QDate(2028, 3, 1);
    }
    void range() {
        QFETCH(Period, period);
        QFETCH(QDate, today);
        const auto [from, to] = DeviceStatistics::range(period, today);
        QTEST(from, "from");
        QTEST(to, "to");
    }

    void figures_data() {
        QTest::addColumn<Period>("period");
        QTest::addColumn<qint64>("sessions");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<double>("income");
        QTest::addColumn<QStringList>("ranking");
        // Pc 2 and Pc 10 both earn 3000 and Pc 2 has to come first; comparing the names as plain
        // text would put Pc 10 ahead. The visit with orders only adds no seconds but still counts
        // as a session.
        QTest::newRow("today") << Period::Today << qint64(4) << qint64(6000) << 9500.0
                               << QStringList{u"Pc 2"_s, u"Pc 10"_s, u"Arabia 2"_s, u"شاشة VIP"_s};
        QTest::newRow("yesterday")
            << Period::Yesterday << qint64(1) << qint64(7200) << 3000.0 << QStringList{u"Pc 10"_s};
        // Today's 9500 plus 4500 from Saturday and 3000 from Monday; Friday's 1500 stays out.
        // Arabia 2 leads with 4500 + 2500 = 7000.
        QTest::newRow("this week")
            << Period::ThisWeek << qint64(6) << qint64(18600) << 17000.0
            << QStringList{u"Arabia 2"_s, u"Pc 10"_s, u"Pc 2"_s, u"شاشة VIP"_s};
        // The month also takes in days after today: Table 2 on the 31st adds 500 to its 4000 and
        // ranks third with 4500.
        QTest::newRow("this month") << Period::ThisMonth << qint64(9) << qint64(24060) << 23000.0
                                    << QStringList{u"Arabia 2"_s, u"Pc 10"_s, u"Table 2"_s,
                                                   u"Pc 2"_s,     u"Pc 1"_s,  u"شاشة VIP"_s};
    }
    void figures() {
        QFETCH(Period, period);
        QFETCH(QStringList, ranking);
        const DeviceStatistics stats(month(), period, QDate(2026, 12, 15));
        QTEST(stats.total().count, "sessions");
        QTEST(stats.total().seconds, "seconds");
        QTEST(stats.total().income, "income");
        QStringList names;
        for (const auto& row : stats.byDevice())
            names << row.device;
        QCOMPARE(names, ranking);
    }

    void byKind() {
        const DeviceStatistics stats(month(), Period::ThisMonth, QDate(2026, 12, 15));
        const auto& kinds = stats.byKind();
        QCOMPARE(kinds.size(), qsizetype(4));
        QCOMPARE(kinds[0].first, u"Pc"_s);
        QCOMPARE(kinds[0].second.count, qint64(4)); // Pc 1, Pc 10 twice, Pc 2
        QCOMPARE(kinds[0].second.seconds, qint64(16200));
        // Pc 1 gives 1500, Pc 10 gives 3000 + 3000 and Pc 2 gives 3000.
        QCOMPARE(kinds[0].second.income, 10500.0);
        QCOMPARE(kinds[1].first, u"Arabia"_s);
        QCOMPARE(kinds[1].second.count, qint64(2));
        QCOMPARE(kinds[1].second.income, 7000.0);
        QCOMPARE(kinds[2].first, u"Table"_s);
        QCOMPARE(kinds[2].second.income, 4500.0);
        // The nameless group holds شاشة VIP, whose name starts with none of the three kinds.
        QCOMPARE(kinds[3].first, QString());
        QCOMPARE(kinds[3].second.income, 1000.0);

        // The three kinds stay with no session; names of no kind only with one.
        const DeviceStatistics yesterday(month(), Period::Yesterday, QDate(2026, 12, 15));
        QCOMPARE(yesterday.byKind().size(), qsizetype(3));
        QCOMPARE(yesterday.byKind()[1].second.count, qint64(0));
    }

    void emptyJournal() {
        const DeviceStatistics stats(QList<JournalEntry>{}, Period::ThisMonth, QDate(2026, 12, 15));
        QVERIFY(stats.byDevice().isEmpty());
        QCOMPARE(stats.byKind().size(), qsizetype(3));
        QCOMPARE(stats.total().income, 0.0);
        const QList<double> days =
            DeviceStatistics::incomePerDay(QList<JournalEntry>{}, QDate(2026, 2, 10));
        QCOMPARE(days.size(), qsizetype(28));
    }

    void incomePerDay() {
        const QList<double> days = DeviceStatistics::incomePerDay(month(), QDate(2026, 12, 15));
        QCOMPARE(days.size(), qsizetype(31));
        // The index is the day of the month minus one, so index 10 is the 11th and index 30 the
        // 31st.
        QCOMPARE(days[0], 4000.0);
        QCOMPARE(days[10], 1500.0);
        QCOMPARE(days[11], 4500.0);
        QCOMPARE(days[13], 3000.0);
        QCOMPARE(days[14], 9500.0);
        QCOMPARE(days[30], 500.0);
        double sum = 0;
        for (double d : days)
            sum += d;
        // Equals the month's income in figures(), so no session is lost or counted on two days.
        QCOMPARE(sum, 23000.0);
    }

    // A broken amount ranks last and does not upset the order of the rest.
    void nonFiniteIncomeRanksLast() {
        // NaN compares false with every number, which breaks the ordering a sort relies on unless
        // it is handled apart. Expected is infinity, 100, 0, then NaN: a device that earned
        // nothing still ranks above the broken amount, while infinity ranks as the largest value.
        const QList<JournalEntry> sessions{
            at(u"2026-12-15T10:00:00"_s, u"Pc 1"_s, 60, std::nan("")),
            at(u"2026-12-15T10:00:00"_s, u"Pc 2"_s, 60, 100),
            at(u"2026-12-15T10:00:00"_s, u"Pc 3"_s, 60, HUGE_VAL),
            at(u"2026-12-15T10:00:00"_s, u"Pc 4"_s, 60, 0),
        };
        const DeviceStatistics stats(sessions, Period::Today, QDate(2026, 12, 15));
        QStringList names;
        for (const auto& row : stats.byDevice())
            names << row.device;
        QCOMPARE(names, (QStringList{u"Pc 3"_s, u"Pc 2"_s, u"Pc 4"_s, u"Pc 1"_s}));
    }
};

QTEST_MAIN(TestDeviceStatistics)
#include "tst_device_statistics.moc"
