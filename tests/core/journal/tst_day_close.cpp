#include "core/journal/day_close.h"
#include "core/journal/journal.h"
#include "core/journal/journal_recorder.h"
#include "core/journal/sqlite_db.h"
#include "core/state/state_test_helpers.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <chrono>
#include <cstring>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString hot = u"مشروبات ساخنة"_s;
const QString shisha = u"نرگيلة"_s;
const QString sweets = u"حلويات"_s;
const QString tea = u"شاي بالحليب"_s;
const QString apple = u"نرگيلة (تفاحتين)"_s;
const QString cake = u"كيك"_s;

OrderItem line(const QString& name, double price, qint64 quantity) {
    const LocalDateTime now = LocalDateTime::now();
    return OrderItem{name, price, quantity, now, now, std::nullopt};
}

const CategoryTotals* category(const DayTotals& d, const QString& name) {
    for (const CategoryTotals& c : d.ordersByCategory)
        if (c.category == name)
            return &c;
    return nullptr;
}

// Refuses every read of one column of the entries (a page that no longer
// reads, as far as the queries that need it can tell); writes go on.
int refuseColumn(void* column, int action, const char* table, const char* name, const char*,
                 const char*) {
    if (action == SQLITE_READ && table && name && std::strcmp(table, "entries") == 0 &&
        std::strcmp(name, static_cast<const char*>(column)) == 0)
        return SQLITE_DENY;
    return SQLITE_OK;
}

} // namespace

// A day of play and sales through the state's own operations, summed the way
// the close page and the statistics page sum it.
class TestDayClose final : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    QString m_folder;
    std::unique_ptr<StateFixture> m_state;
    std::unique_ptr<Journal> m_journal;
    std::unique_ptr<JournalRecorder> m_recorder;
    LocalDateTime m_now;

    void at(const LocalDateTime& t) { m_now = t; }

    // Two sessions (one moved to another console first), orders, a walk-in
    // sale and two deleted lines, across midnight.
    void playDay() {
        AppState& s = **m_state;
        s.addItemToCategory(hot, tea, 750.0);
        s.addItemToCategory(shisha, apple, 5000.0);
        s.addItemToCategory(sweets, cake, 1250.0);
        s.updatePcDevicePrice(u"Pc 1"_s, 2000.0);
        s.updatePs4Prices(u"Arabia 3"_s, 3000.0, 4000.0);

        at(LocalDateTime(2025, 3, 14, 22, 10));
        s.startTimer(u"Pc 1"_s);
        for (int i = 0; i < 90; ++i) // 90 s of real ticks, the rest as stored time
            QVERIFY(s.tickSession(u"Pc 1"_s));
        s.getDeviceData(u"Pc 1"_s).elapsedTime = 5400s;
        s.addOrders(u"Pc 1"_s, {line(tea, 750.0, 2), line(cake, 1250.0, 1)});
        s.removeOrderByIndex(u"Pc 1"_s, 1); // the cake was never served

        s.setMode(u"Arabia 2"_s, u"multi"_s);
        s.setCustomerCount(u"Arabia 2"_s, 4);
        s.getDeviceData(u"Arabia 2"_s).elapsedTime = 7200s;
        s.setNote(u"Arabia 2"_s, u"2*500 بيبسي، كيك"_s);
        s.addOrders(u"Arabia 2"_s, {line(apple, 5000.0, 1)});
        at(LocalDateTime(2025, 3, 14, 23, 30));
        s.transferDeviceData(u"Arabia 2"_s, u"Arabia 3"_s);

        s.addOrders(AppState::directSaleName(), {line(tea, 750.0, 3), line(cake, 1250.0, 2)});
        // From the drawer, and one paid elsewhere that the drawer never saw.
        QVERIFY(s.addExpense(LedgerEntry::expense(u"كهرباء"_s, 3000.0, u"مولدة"_s, m_now)));
        QVERIFY(s.addExpense(LedgerEntry::expense(u"إيجار"_s, 999.0, QString(), m_now, true)));
        at(LocalDateTime(2025, 3, 15, 0, 20));
        s.removeOrder(s.getOrders(AppState::directSaleName()).at(1));
        s.resetDevice(u"Pc 1"_s);
        at(LocalDateTime(2025, 3, 15, 1, 5));
        s.resetDevice(u"Arabia 3"_s);
        s.resetDevice(u"Table 1"_s); // nothing to charge: no entry
    }

private Q_SLOTS:
    void init() {
        m_now = LocalDateTime(2025, 3, 14, 20, 0);
        LocalDateTime::setNowSourceForTesting([this] { return m_now; });
        m_folder = m_tmp.filePath(
            u"data_%1_%2"_s.arg(QString::fromLatin1(QTest::currentTestFunction()),
                                QString::fromUtf8(QTest::currentDataTag()).replace(u' ', u'_')));
        m_state = std::make_unique<StateFixture>();
        m_journal = std::make_unique<Journal>(m_folder);
        QVERIFY(m_journal->load());
        m_recorder = std::make_unique<JournalRecorder>(**m_state, *m_journal);
    }
    void cleanup() {
        m_recorder.reset();
        m_journal.reset();
        m_state.reset();
        LocalDateTime::setNowSourceForTesting({});
    }

    void dayOfEventsGivesExactTotals() {
        playDay();
        const QList<JournalEntry> entries = m_journal->entriesAfter(0, 1 << 30);
        QList<JournalEntry::Type> types;
        for (const JournalEntry& e : entries)
            types.append(e.type);
        using T = JournalEntry::Type;
        QCOMPARE(types, QList<T>({T::Void, T::Transfer, T::Sale, T::Expense, T::Expense, T::Void,
                                  T::Session, T::Session}));

        const JournalEntry& arabia = entries.last();
        QCOMPARE(arabia.device, u"Arabia 3"_s);
        QCOMPARE(arabia.kind, u"Arabia"_s);
        QCOMPARE(arabia.mode, u"multi"_s);
        QCOMPARE(arabia.customerCount, 4);
        QCOMPARE(arabia.playSeconds, 7200);
        // Priced as the bill prices it: the device the session is on now.
        QCOMPARE(arabia.playPrice, (**m_state).calculatePrice(u"Arabia 3"_s, 7200s, u"multi"_s));
        QCOMPARE(arabia.playPrice, 8000.0);
        QCOMPARE(arabia.notePrice, 1000.0);
        QCOMPARE(arabia.lines, QList<JournalLine>({{apple, shisha, 5000.0, 1, std::nullopt}}));
        QCOMPARE(arabia.total, 14000.0);
        QCOMPARE(entries.at(1).device, u"Arabia 2"_s);
        QCOMPARE(entries.at(1).target, u"Arabia 3"_s);

        const DayCloseFigures day = DayClose::openDay(*m_journal);
        const DayTotals& d = day.totals;
        QCOMPARE(d.kind(u"Pc"_s).count, 1);
        QCOMPARE(d.kind(u"Pc"_s).seconds, 5400);
        QCOMPARE(d.kind(u"Pc"_s).playIncome, 3000.0);
        QCOMPARE(d.kind(u"Pc"_s).income, 4500.0);
        QCOMPARE(d.kind(u"Arabia"_s).count, 1);
        QCOMPARE(d.kind(u"Arabia"_s).seconds, 7200);
        QCOMPARE(d.kind(u"Arabia"_s).playIncome, 8000.0);
        QCOMPARE(d.kind(u"Table"_s).count, 0);
        QCOMPARE(d.sessions.noteIncome, 1000.0);
        QCOMPARE(d.sessions.income, 18500.0);

        QCOMPARE(d.ordersByCategory.size(), 3);
        QCOMPARE(category(d, hot)->quantity, 5);
        QCOMPARE(category(d, hot)->amount, 3750.0);
        QCOMPARE(category(d, shisha)->amount, 5000.0);
        QCOMPARE(category(d, sweets)->quantity, 0); // sold, then deleted
        QCOMPARE(category(d, sweets)->amount, 0.0);

        QCOMPARE(d.walkInCount, 1);
        QCOMPARE(d.walkInAmount, 4750.0);
        QCOMPARE(d.voidCount, 2);
        QCOMPARE(d.voidAmount, 3750.0);
        QCOMPARE(d.walkInVoidAmount, 2500.0);
        QCOMPARE(d.transferCount, 1);
        QCOMPARE(d.takings(), 20750.0);
        QCOMPARE(day.expenses, 3000.0);
        QCOMPARE(day.expenseCount, 1);
        QCOMPARE(day.expectedCash(), 17750.0);
        QCOMPARE(d.elsewhereExpenses, 999.0);
        QCOMPARE(d.elsewhereExpenseCount, 1);
        QCOMPARE(day.dayStart, LocalDateTime(2025, 3, 14, 22, 10));

        // Per device and date: the sessions closed after midnight count on
        // the date they were closed.
        const QList<DeviceDayTotals> perDay = JournalTotals::perDevicePerDay(entries);
        QCOMPARE(perDay.size(), 2);
        QCOMPARE(perDay.at(0).device, u"Arabia 3"_s);
        QCOMPARE(perDay.at(0).date, QDate(2025, 3, 15));
        QCOMPARE(perDay.at(1).sessions.income, 4500.0);
        const QList<DeviceDayTotals> ranked = JournalTotals::perDevice(entries);
        QCOMPARE(ranked.first().device, u"Arabia 3"_s);
        QCOMPARE(
            JournalTotals::between(entries, LocalDateTime(2025, 3, 15), LocalDateTime(2025, 3, 16))
                .size(),
            3);
    }

    // The business day runs from close to close: events on both sides of
    // midnight are one day, and a second close starts an empty one.
    void closeStartsAnEmptyDayAcrossMidnight() {
        playDay();
        at(LocalDateTime(2025, 3, 15, 2, 0));
        const AppendResult first = DayClose::close(*m_journal, 17000.0);
        QVERIFY(first);
        QCOMPARE(first->previousClose, 0);
        QCOMPARE(first->expectedCash, 17750.0);
        QCOMPARE(first->countedCash, 17000.0);
        QCOMPARE(first->dayStart, LocalDateTime(2025, 3, 14, 22, 10));

        const DayCloseFigures empty = DayClose::openDay(*m_journal);
        QVERIFY(empty.entries.isEmpty());
        QCOMPARE(empty.totals.takings(), 0.0);
        QCOMPARE(empty.expenses, 0.0); // entered before the close
        QCOMPARE(empty.dayStart, first->time);

        // The next evening: one walk-in sale and a new expense.
        at(LocalDateTime(2025, 3, 15, 19, 0));
        (**m_state).addOrders(AppState::directSaleName(), {line(tea, 750.0, 1)});
        QVERIFY((**m_state).addExpense(LedgerEntry::expense(u"ثلج"_s, 500.0, QString(), m_now)));
        at(LocalDateTime(2025, 3, 16, 0, 30));
        const AppendResult second = DayClose::close(*m_journal, 250.0);
        QVERIFY(second);
        QCOMPARE(second->previousClose, first->number);
        QCOMPARE(second->expenses, 500.0);
        QCOMPARE(second->expectedCash, 250.0);
        QVERIFY(DayClose::openDay(*m_journal).entries.isEmpty());

        // Earlier closes read back as they were closed.
        QCOMPARE(m_journal->closes().size(), 2);
        const DayCloseFigures again = DayClose::closedDay(*m_journal, *first);
        QCOMPARE(again.totals.takings(), 20750.0);
        QCOMPARE(again.expectedCash(), 17750.0);
        QCOMPARE(DayClose::closedDay(*m_journal, *second).totals.walkInAmount, 750.0);

        // And after a restart.
        m_recorder.reset();
        m_journal.reset();
        Journal reread(m_folder);
        QVERIFY(reread.load());
        QCOMPARE(DayClose::closedDay(reread, reread.closes().first()).totals.takings(), 20750.0);
        QVERIFY(reread.openDay().isEmpty());
    }

    // A device with play time but no price still closes a session; the bill
    // of a device with nothing on it leaves no trace.
    // The open day that cannot be read is not closed as an empty one: the
    // close is refused with the reason, and no close entry is written, though
    // appends still go through.
    void aDayThatCannotBeReadIsNotClosed_data() {
        QTest::addColumn<QByteArray>("column");
        QTest::newRow("the entries' text") << QByteArray("json");
        QTest::newRow("where the last close is") << QByteArray("type");
    }
    void aDayThatCannotBeReadIsNotClosed() {
        QFETCH(QByteArray, column);
        playDay();
        const qint64 before = m_journal->count();
        QVERIFY(before > 0);
        sqlite3* db = m_journal->database()->handle();
        sqlite3_set_authorizer(db, refuseColumn, column.data());
        JournalEntry sale;
        sale.type = JournalEntry::Type::Sale;
        sale.lines = {{tea, hot, 750.0, 1, std::nullopt}};
        sale.total = 750.0;
        QVERIFY(m_journal->append(sale));

        const AppendResult close = DayClose::close(*m_journal, 17000.0);
        sqlite3_set_authorizer(db, nullptr, nullptr);
        QVERIFY(!close);
        QVERIFY2(!close.error().isEmpty(), "no reason given");
        QCOMPARE(m_journal->count(), before + 1);
        QVERIFY(m_journal->closes().isEmpty());
        // Readable again: the same close goes through with the day's cash.
        const AppendResult later = DayClose::close(*m_journal, 17000.0);
        QVERIFY(later);
        QVERIFY(later->expectedCash > 0.0);
    }

    void whatMakesASession_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("note");
        QTest::addColumn<bool>("withOrder");
        QTest::addColumn<bool>("recorded");
        QTest::newRow("nothing") << qint64(0) << QString() << false << false;
        QTest::newRow("note without price") << qint64(0) << u"زبون دائم"_s << false << false;
        QTest::newRow("priced note") << qint64(0) << u"3 * 250"_s << false << true;
        QTest::newRow("play time") << qint64(1) << QString() << false << true;
        QTest::newRow("an order") << qint64(0) << QString() << true << true;
    }
    void whatMakesASession() {
        QFETCH(qint64, seconds);
        QFETCH(QString, note);
        QFETCH(bool, withOrder);
        QFETCH(bool, recorded);
        AppState& s = **m_state;
        s.getDeviceData(u"Table 2"_s).elapsedTime = std::chrono::seconds(seconds);
        s.setNote(u"Table 2"_s, note);
        if (withOrder)
            s.addOrders(u"Table 2"_s, {line(tea, 0.0, 1)});
        s.resetDevice(u"Table 2"_s);
        QCOMPARE(m_journal->count(), recorded ? 1 : 0);
        if (recorded)
            QCOMPARE(m_journal->entriesAfter(0, 1).first().kind, u"Table"_s);
    }
};

QTEST_GUILESS_MAIN(TestDayClose)
#include "tst_day_close.moc"
