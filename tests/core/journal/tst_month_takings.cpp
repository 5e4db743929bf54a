#include "core/journal/journal.h"
#include "core/journal/journal_recorder.h"
#include "core/journal/month_takings.h"
#include "core/state/state_test_helpers.h"

#include <QTemporaryDir>
#include <QtTest>

#include <chrono>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// A month's takings from the journal: the entries recorded in that calendar
// month, whatever the business days, split into play, orders, walk-in sales
// and the bills' adjustments; a closed month keeps its figure.
class TestMonthTakings final : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    std::unique_ptr<StateFixture> m_state;
    std::unique_ptr<Journal> m_journal;
    std::unique_ptr<JournalRecorder> m_recorder;
    LocalDateTime m_now;
    int m_folders = 0;

    AppState& s() { return **m_state; }

    OrderItem line(const QString& name, double price, qint64 quantity) {
        return OrderItem{name, price, quantity, m_now, m_now, std::nullopt};
    }

    // A table played for that long at the default 1500 an hour, then emptied.
    void playTable(const LocalDateTime& at, std::chrono::seconds played) {
        m_now = at;
        s().getDeviceData(u"Table 2"_s).elapsedTime = played;
        QVERIFY(s().resetDevice(u"Table 2"_s));
    }

private Q_SLOTS:
    void init() {
        m_now = LocalDateTime(2025, 3, 1, 0, 0);
        LocalDateTime::setNowSourceForTesting([this] { return m_now; });
        m_state = std::make_unique<StateFixture>();
        m_journal = std::make_unique<Journal>(m_tmp.filePath(u"j%1"_s.arg(++m_folders)));
        QVERIFY(m_journal->load());
        m_recorder = std::make_unique<JournalRecorder>(s(), *m_journal);
    }
    void cleanup() {
        m_recorder.reset();
        m_journal.reset();
        m_state.reset();
        LocalDateTime::setNowSourceForTesting({});
    }

    // The month's edges, to the second, across a year's end.
    void monthEdges() {
        playTable(LocalDateTime(2024, 12, 31, 23, 59, 59), 3600s); // December: 1500
        playTable(LocalDateTime(2025, 1, 1, 0, 0, 0), 1800s);      // January: 750
        playTable(LocalDateTime(2025, 1, 31, 23, 59, 59), 7200s);  // January: 3000
        playTable(LocalDateTime(2025, 2, 1, 0, 0, 0), 36000s);     // February: 15000
        QCOMPARE(MonthTakings::ofMonth(*m_journal, 2024, 12).total, 1500.0);
        QCOMPARE(MonthTakings::ofMonth(*m_journal, 2025, 1).total, 3750.0);
        QCOMPARE(MonthTakings::ofMonth(*m_journal, 2025, 1).sessions, 2);
        QCOMPARE(MonthTakings::ofMonth(*m_journal, 2025, 2).total, 15000.0);
        QCOMPARE(MonthTakings::ofMonth(*m_journal, 2025, 3).total, 0.0);
    }

    // Play, orders with the priced note, walk-in sales net of a deleted line,
    // and a discounted, rounded bill: the parts add up to the close's takings.
    void partsAddUp() {
        m_now = LocalDateTime(2025, 3, 10, 18, 0);
        s().updatePcDevicePrice(u"Pc 2"_s, 3000);
        s().getDeviceData(u"Pc 2"_s).elapsedTime = 3600s;
        QVERIFY(s().addOrders(u"Pc 2"_s, {line(u"شاي بالحليب"_s, 2000, 2)}));
        s().setNote(u"Pc 2"_s, u"2*1000 بيبسي"_s);
        BillTerms terms;
        terms.discount = BillDiscount{BillDiscount::Kind::Percent, 10.0, u"زبون دائم"_s};
        terms.rounding = BillRounding{500, BillRounding::Direction::Up};
        QVERIFY(s().resetDevice(u"Pc 2"_s, terms)); // 9000 - 900 = 8100 -> 8500
        QVERIFY(s().addOrders(AppState::directSaleName(),
                              {line(u"شاي"_s, 750, 3), line(u"كيك، شوكولا"_s, 1250, 2)}));
        QVERIFY(s().removeOrder(s().getOrders(AppState::directSaleName()).at(1)));

        const MonthTakings t = MonthTakings::ofMonth(*m_journal, 2025, 3);
        QCOMPARE(t.sessions, 1);
        QCOMPARE(t.play, 3000.0);
        QCOMPARE(t.orders, 6000.0);
        QCOMPARE(t.walkIn, 2250.0);
        QCOMPARE(t.adjustments, -500.0);
        QCOMPARE(t.total, 10750.0);
        QCOMPARE(t.play + t.orders + t.walkIn + t.adjustments, t.total);
    }

    // Closing the month keeps its takings in the "month" entry.
    void closedMonthKeepsItsTakings() {
        playTable(LocalDateTime(2025, 3, 5, 20, 0), 3600s);
        playTable(LocalDateTime(2025, 3, 30, 20, 0), 7200s);
        m_now = LocalDateTime(2025, 4, 1, 9, 0);
        QVERIFY(s().recordMonthClosing(u"2025-03"_s));
        const QList<JournalEntry> closes = m_journal->monthCloses();
        QCOMPARE(closes.size(), 1);
        QCOMPARE(closes.first().monthTakings, std::optional<double>(4500.0));
        QVERIFY(closes.first().toText().contains(u"\"net\":0.0,\"takings\":4500.0}"_s));
        // An entry of an older version, without the key, still reads.
        QString old = closes.first().toText();
        old.replace(u",\"takings\":4500.0"_s, QString());
        QVERIFY(!JournalEntry::fromText(old).monthTakings);
    }
};

QTEST_GUILESS_MAIN(TestMonthTakings)
#include "tst_month_takings.moc"
