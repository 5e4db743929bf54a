/*
 * Checks that device statistics summed in SQL agree exactly with those worked out from the journal
 * entries themselves. One table-driven test fills a fresh journal, either through append or by
 * plain inserts that leave the sums missing, then builds DeviceStatistics twice over the same span
 * and compares the two field by field. The helpers build sessions, walk-in sales and prepaid
 * purchases with known amounts, and the rows cross those sets with the periods. A second test
 * counts the rows of session_sums to show when a session's sums are written. Both move the test
 * clock around append and hand it back afterwards.
 */
#include "core/journal/device_statistics.h"
#include "core/journal/journal.h"
#include "core/journal/session_sums.h"
#include "core/journal/sqlite_db.h"
#include "support/journal_entries.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using Period = DeviceStatistics::Period;

// QTest::addColumn and QFETCH carry the period as a QVariant, which needs the enum known to the
// meta-type system.
Q_DECLARE_METATYPE(DeviceStatistics::Period)

// The statistics summed in SQL from the journal's session sums are the sums
// the entries themselves give, in whole dinars: sessions appended now, and
// entries of an older journal (with fractions) summed for the first time.
class TestSessionSums final : public QObject {
    Q_OBJECT

    static JournalEntry at(const QString& when, const QString& device, qint64 seconds,
                           double total) {
        return testsupport::sessionAt(when, device, seconds, total);
    }

    // An entry as an older version stored it: per-second play, a percent off,
    // a fraction in every amount.
    static JournalEntry older(const QString& when, const QString& device) {
        // The total starts at 0 because it depends on the parts set below. The play price is 2777
        // seconds at 1500 an hour: 2777 * 1500 / 3600 = 1157.0833.
        JournalEntry e = at(when, device, 2777, 0);
        e.playPrice = 1157.0833333;
        e.lines = {{u"شاي بالحليب"_s, u"مشروبات"_s, 333.33, 3, std::nullopt},
                   {u"كيك"_s, u"حلويات"_s, 1250.5, 1, std::nullopt}};
        e.notePrice = 250.75;
        e.discount = 115.708;
        e.discountReason = u"زبون دائم"_s;
        // The 7.9 goes into the total alone and is set in no field, so the stored total differs
        // from the sum of the stored parts. With lines of 999.99 + 1250.5 the total comes to about
        // 3550.515.
        e.total = e.playPrice + e.linesAmount() + e.notePrice - e.discount + 7.9;
        return e;
    }

    // A sale has no device and no play. It lies among the sessions to show that it adds nothing to
    // their sums. Its total is 4 * 750 = 3000.
    static JournalEntry walkIn(const QString& when) {
        JournalEntry e;
        e.type = JournalEntry::Type::Sale;
        e.time = *LocalDateTime::parse(when);
        e.lines = {{u"بيبسي"_s, u"مشروبات"_s, 750.0, 4, std::nullopt}};
        e.total = 3000;
        return e;
    }

    // The parts agree with the total given to at(): 4500 - 500 + 250 = 4250. Change one and the
    // others must follow.
    static JournalEntry discounted(const QString& when, const QString& device) {
        JournalEntry e = at(when, device, 5400, 4250);
        e.playPrice = 4500;
        e.discount = 500;
        e.discountReason = u"عرض"_s;
        e.rounding = 250;
        return e;
    }

    // Time paid up front: a purchase (or an extension) of that much play.
    static JournalEntry paid(const QString& when, const QString& device, qint64 seconds,
                             double amount) {
        // Starts from a session and turns it into a purchase: the amount stays in the total, while
        // the play price is cleared so that the money is not also play income.
        JournalEntry e = at(when, device, seconds, amount);
        e.type = JournalEntry::Type::Prepaid;
        e.playPrice = 0;
        e.action = u"start"_s;
        return e;
    }

    // Takes the entry by value, so the caller's session is left as it was and the calls can be
    // nested in a list.
    static JournalEntry covered(JournalEntry e, qint64 prepaidSeconds) {
        e.prepaidSeconds = prepaidSeconds;
        return e;
    }

    static JournalEntry ofKind(JournalEntry e, const QString& kind) {
        e.kind = kind;
        return e;
    }

    // Tuesday 15 December 2026 is "today" in every row.
    static QDate today() { return QDate(2026, 12, 15); }

private Q_SLOTS:
    // Crosses six sets of entries with four periods and two ways of storing them, which makes 48
    // rows. The entries are chosen around one fixed day, so a change to today() changes what each
    // period covers.
    void sumsInSqlAreTheEntriesSums_data() {
        QTest::addColumn<QList<JournalEntry>>("entries");
        QTest::addColumn<Period>("period");
        QTest::addColumn<bool>("appended");
        // Pc 1 comes twice, the second time with no seconds and no money, so a session can raise
        // the count alone. Pc 10 beside Pc 2 makes the order of devices matter, since the results
        // are compared by index.
        const QList<JournalEntry> day = {
            at(u"2026-12-15T10:00:00"_s, u"Pc 1"_s, 3600, 2000),
            at(u"2026-12-15T11:00:00"_s, u"Pc 10"_s, 1800, 1000),
            at(u"2026-12-15T12:00:00"_s, u"Pc 2"_s, 7200, 4000),
            at(u"2026-12-15T13:00:00"_s, u"Arabia 2"_s, 3600, 3000),
            at(u"2026-12-15T14:00:00"_s, u"طاولة كبيرة (VIP)"_s, 600, 1500),
            at(u"2026-12-15T15:00:00"_s, u"Pc 1"_s, 0, 0),
            walkIn(u"2026-12-15T15:30:00"_s),
        };
        // Pc 3 has fractions on two days and twice on the same day. Fractions dropped after adding
        // instead of entry by entry would give another sum.
        const QList<JournalEntry> fractions = {
            older(u"2026-12-15T09:00:00"_s, u"Pc 3"_s),
            older(u"2026-12-14T21:00:00"_s, u"Pc 3"_s),
            older(u"2026-12-02T18:00:00"_s, u"Arabia 1"_s),
            at(u"2026-12-15T10:00:00"_s, u"Pc 3"_s, 1234, 999.99),
        };
        // One entry carries an unusual kind and one an empty kind. Both ways of summing must put
        // them in the same group.
        const QList<JournalEntry> kinds = {
            discounted(u"2026-12-15T10:00:00"_s, u"Table 1"_s),
            ofKind(at(u"2026-12-15T11:00:00"_s, u"غرفة الواقع الافتراضي"_s, 3600, 6000), u"Vr"_s),
            ofKind(at(u"2026-12-15T12:00:00"_s, u"جهاز بلا نوع"_s, 3600, 1000), QString()),
            discounted(u"2026-12-13T10:00:00"_s, u"Arabia 3"_s),
        };
        // Arabia 1 buys 3600 + 1800 = 5400 seconds and plays 6000, so 600 lie past the paid time.
        // Pc 1 is the opposite case: 3600 seconds covered but only 1200 played.
        const QList<JournalEntry> prepaid = {
            paid(u"2026-12-15T10:00:00"_s, u"Arabia 1"_s, 3600, 3000),
            paid(u"2026-12-15T10:50:00"_s, u"Arabia 1"_s, 1800, 1500),
            covered(at(u"2026-12-15T12:00:00"_s, u"Arabia 1"_s, 6000, 1000), 5400),
            covered(at(u"2026-12-14T12:00:00"_s, u"Pc 1"_s, 1200, 0), 3600),
            paid(u"2026-12-14T11:00:00"_s, u"Pc 1"_s, 3600, 2999.5),
            at(u"2026-12-15T13:00:00"_s, u"Pc 2"_s, 3600, 2000),
        };
        // Saturday 12 December starts the week; the month runs 1–31.
        const QList<JournalEntry> edges = {
            at(u"2026-11-30T23:59:59.999"_s, u"Pc 1"_s, 60, 100),
            at(u"2026-12-01T00:00:00"_s, u"Pc 1"_s, 60, 200),
            at(u"2026-12-11T23:59:59.999"_s, u"Pc 2"_s, 60, 400),
            at(u"2026-12-12T00:00:00"_s, u"Pc 2"_s, 60, 800),
            at(u"2026-12-14T23:59:59.999"_s, u"Pc 3"_s, 60, 1600),
            at(u"2026-12-15T00:00:00"_s, u"Pc 3"_s, 60, 3200),
            at(u"2026-12-15T23:59:59.999"_s, u"Pc 4"_s, 60, 6400),
            at(u"2026-12-16T00:00:00"_s, u"Pc 4"_s, 60, 12800),
            at(u"2026-12-31T23:59:59.999"_s, u"Pc 5"_s, 60, 25600),
            at(u"2027-01-01T00:00:00"_s, u"Pc 5"_s, 60, 51200),
        };
        // Thirty days of play and 1e12 dinars stand beside a session of one second and one dinar.
        // The single dinar would vanish from the sum if it passed through a single-precision
        // number.
        const QList<JournalEntry> huge = {
            at(u"2026-12-15T10:00:00"_s, u"Pc 1"_s, 86400 * 30, 1e12),
            at(u"2026-12-15T11:00:00"_s, u"Pc 2"_s, 1, 1),
            at(u"2026-12-03T11:00:00"_s, u"Pc 2"_s, 0, 0),
        };
        // The structs hold references to the lists above, which is enough because they are used
        // only inside this function; each row gets its own QList through the stream operator.
        const struct {
            const char* name;
            const QList<JournalEntry>& entries;
        } sets[] = {{"a day of play", day},
                    {"older entries with fractions", fractions},
                    {"discounts, rounding, unknown kinds", kinds},
                    {"time paid up front", prepaid},
                    {"midnight edges", edges},
                    {"zero and huge", huge}};
        const struct {
            const char* name;
            Period period;
        } periods[] = {{"today", Period::Today},
                       {"yesterday", Period::Yesterday},
                       {"week", Period::ThisWeek},
                       {"month", Period::ThisMonth}};
        // The row name joins set, period and way of storing, so a failure names the exact
        // combination.
        for (const auto& set : sets)
            for (const auto& p : periods)
                for (const bool appended : {true, false})
                    QTest::newRow(qPrintable(u"%1, %2, %3"_s.arg(
                        QString::fromLatin1(set.name), QString::fromLatin1(p.name),
                        appended ? u"appended now"_s : u"from an older journal"_s)))
                        << set.entries << p.period << appended;
    }

    void sumsInSqlAreTheEntriesSums() {
        QFETCH(QList<JournalEntry>, entries);
        QFETCH(Period, period);
        QFETCH(bool, appended);
        // Declared before the journal so that it is destroyed after it: the journal lets go of its
        // files before the folder is removed.
        QTemporaryDir dir;
        Journal journal(dir.path());
        QVERIFY(journal.load(Journal::Check::Now));
        if (appended) {
            // Recorded through the journal, at the entry's own time.
            for (const JournalEntry& e : entries) {
                // The clock source outlives this pass of the loop, so it captures a copy of the
                // time and not a reference to the entry.
                const LocalDateTime when = e.time;
                LocalDateTime::setNowSourceForTesting([when] { return when; });
                QVERIFY(journal.append(e));
            }
            LocalDateTime::setNowSourceForTesting({});
        } else {
            // Rows an earlier version wrote, before the sums existed.
            qint64 number = 0;
            // Works on a copy because the number has to be set by hand: these inserts go around
            // append. The columns and the JSON are filled from the same entry and so agree.
            for (JournalEntry e : entries) {
                e.number = ++number;
                SqliteDb::Statement s(*journal.database(),
                                      "INSERT INTO entries(number, time, type, device, kind, json) "
                                      "VALUES(?, ?, ?, ?, ?, ?)");
                s.bind(1, e.number)
                    .bind(2, e.time.toString())
                    .bind(3, JournalEntry::typeText(e.type))
                    .bind(4, e.device)
                    .bind(5, e.kind)
                    .bind(6, e.toText());
                s.step();
            }
            // Proves the starting point. If sums were already there, the queries below would not
            // be working them out for the first time.
            QCOMPARE(journal.database()->integer("SELECT count(*) FROM session_sums"), 0);
        }
        // The page asks for the period and this month together.
        const auto [from, to] = DeviceStatistics::range(period, today());
        // The span is the union of the period and December. For yesterday it still runs from 1
        // December to 1 January, so both statistics have to pick out the period themselves.
        const QDate first = std::min(from, QDate(2026, 12, 1));
        const QDate last = std::max(to, QDate(2027, 1, 1));
        const LocalDateTime a(first.year(), first.month(), first.day());
        const LocalDateTime b(last.year(), last.month(), last.day());

        // The entries read here are the reference; the rows fetched below are the side under test.
        // Both cover the same span.
        const QList<JournalEntry> read = journal.between(a, b);
        const DeviceStatistics before(read, period, today());
        const QList<DeviceDayTotals> rows = journal.sessionsPerDevicePerDay(a, b);
        const DeviceStatistics now(rows, period, today());

        // Compares doubles with == on purpose: whole dinars of this size are held exactly, so a
        // tolerance would only hide a lost dinar. A failed check returns from the lambda alone,
        // not from the test.
        const auto same = [](const SessionTotals& x, const SessionTotals& y, const QString& what) {
            QVERIFY2(
                x.count == y.count && x.seconds == y.seconds && x.playIncome == y.playIncome &&
                    x.ordersIncome == y.ordersIncome && x.noteIncome == y.noteIncome &&
                    x.income == y.income && x.discountCount == y.discountCount &&
                    x.discounts == y.discounts && x.rounding == y.rounding &&
                    x.prepaidCount == y.prepaidCount &&
                    x.prepaidBoughtSeconds == y.prepaidBoughtSeconds &&
                    x.prepaidIncome == y.prepaidIncome &&
                    x.prepaidPlaySeconds == y.prepaidPlaySeconds,
                qPrintable(u"%1: %2 sessions %3 dinars in SQL, %4 sessions %5 dinars"_s.arg(what)
                               .arg(x.count)
                               .arg(x.income, 0, 'f', 3)
                               .arg(y.count)
                               .arg(y.income, 0, 'f', 3)));
            // Two equal sums could still both carry a fraction, so wholeness is checked apart from
            // equality.
            QVERIFY2(x.income == std::trunc(x.income) && x.playIncome == std::trunc(x.playIncome),
                     qPrintable(what + u": not whole dinars"_s));
        };
        same(now.total(), before.total(), u"total"_s);
        // The sizes are compared first because a mismatch ends the test here, before the loop
        // reads past the shorter list. Comparing by index also requires the same order of kinds.
        QCOMPARE(now.byKind().size(), before.byKind().size());
        for (qsizetype i = 0; i < now.byKind().size(); ++i) {
            QCOMPARE(now.byKind().at(i).first, before.byKind().at(i).first);
            same(now.byKind().at(i).second, before.byKind().at(i).second,
                 u"kind "_s + before.byKind().at(i).first);
        }
        QCOMPARE(now.byDevice().size(), before.byDevice().size());
        for (qsizetype i = 0; i < now.byDevice().size(); ++i) {
            QCOMPARE(now.byDevice().at(i).device, before.byDevice().at(i).device);
            same(now.byDevice().at(i).sessions, before.byDevice().at(i).sessions,
                 now.byDevice().at(i).device);
        }
        // The two overloads, one over summed rows and one over entries, must give the same list of
        // days.
        QCOMPARE(DeviceStatistics::incomePerDay(rows, today()),
                 DeviceStatistics::incomePerDay(read, today()));
        // Worked out once: a second asking adds no row.
        QCOMPARE(sessionsums::fill(*journal.database(), a, b), 0);
    }

    // Each session's sums are worked out once: those of an older journal the
    // first time their period is asked for, later sessions as they are
    // appended, and only what was asked for.
    void eachSessionIsWorkedOutOnce() {
        QTemporaryDir dir;
        Journal journal(dir.path());
        QVERIFY(journal.load(Journal::Check::Now));
        SqliteDb& db = *journal.database();
        LocalDateTime::setNowSourceForTesting([] { return LocalDateTime(2026, 12, 15, 12); });
        QVERIFY(journal.append(at(u"2026-12-15T12:00:00"_s, u"Pc 4"_s, 60, 500)));
        QVERIFY(journal.append(walkIn(u"2026-12-15T12:00:00"_s)));
        LocalDateTime::setNowSourceForTesting({});
        // One row for two entries: the session got its sums on append, and the walk-in sale gets
        // none.
        QCOMPARE(db.integer("SELECT count(*) FROM session_sums"), 1);
        // Rows brought in without their sums (as a restore or an older
        // journal has them).
        qint64 number = journal.lastNumber();
        // Numbers go on from the last appended entry, so the inserted rows do not collide with it.
        // One row lies in November, outside the span asked for below.
        for (const QString& when :
             {u"2026-11-20T10:00:00"_s, u"2026-12-15T10:00:00"_s, u"2026-12-15T11:00:00"_s}) {
            JournalEntry e = older(when, u"Pc 3"_s);
            e.number = ++number;
            SqliteDb::Statement s(db, "INSERT INTO entries(number, time, type, device, kind, json) "
                                      "VALUES(?, ?, 'session', ?, 'Pc', ?)");
            s.bind(1, e.number).bind(2, e.time.toString()).bind(3, e.device).bind(4, e.toText());
            s.step();
        }
        const LocalDateTime december(2026, 12, 1), january(2027, 1, 1);
        // Only the two December rows are filled: the November one is outside the span, and Pc 4
        // had its sums from append. The second call finds nothing left to do.
        QCOMPARE(sessionsums::fill(db, december, january), 2);
        QCOMPARE(sessionsums::fill(db, december, january), 0);
        // Three of the four sessions, one appended and two filled; the November session still has
        // no sums.
        QCOMPARE(db.integer("SELECT count(*) FROM session_sums"), 3);
        // There is one row per device and day, so the two Pc 3 sessions of 15 December share a row
        // beside that of Pc 4.
        QCOMPARE(journal.sessionsPerDevicePerDay(december, january).size(), 2);
    }
};

// Runs without a GUI application. The moc include has to follow the class, because a Q_OBJECT
// class defined in a source file needs its generated code in the same file.
QTEST_GUILESS_MAIN(TestSessionSums)
#include "tst_session_sums.moc"
