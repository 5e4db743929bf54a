#include "core/journal/day_close.h"
#include "core/journal/journal.h"
#include "core/journal/journal_recorder.h"
#include "core/state/state_test_helpers.h"

#include <QTemporaryDir>
#include <QtTest>

#include <chrono>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// A bill settled with a discount or the owner's rounding: what is paid is
// journalled once and the close counts it once.
class TestBillSettlement final : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    std::unique_ptr<StateFixture> m_state;
    std::unique_ptr<Journal> m_journal;
    std::unique_ptr<JournalRecorder> m_recorder;
    int m_folders = 0;

    AppState& s() { return **m_state; }

    // An hour at 3000, two teas at 2000 and a priced note of 2000: 9000.
    void fillPc2() {
        s().updatePcDevicePrice(u"Pc 2"_s, 3000);
        s().getDeviceData(u"Pc 2"_s).elapsedTime = 3600s;
        const LocalDateTime now = LocalDateTime::now();
        QVERIFY(s().addOrders(u"Pc 2"_s, {{u"شاي بالحليب"_s, 2000, 2, now, now, {}}}));
        s().setNote(u"Pc 2"_s, u"2 * 1000 بيبسي"_s);
    }

    QList<JournalEntry> all() const { return m_journal->entriesAfter(0, 1 << 20); }

private Q_SLOTS:
    void init() {
        m_state = std::make_unique<StateFixture>();
        m_journal = std::make_unique<Journal>(m_tmp.filePath(u"j%1"_s.arg(++m_folders)));
        QVERIFY(m_journal->load());
        m_recorder = std::make_unique<JournalRecorder>(s(), *m_journal);
    }
    void cleanup() {
        m_recorder.reset();
        m_journal.reset();
        m_state.reset();
    }

    // The session entry carries the discount and the rounding, its total is
    // what was paid, and the close's takings are that total once.
    void discountAndRoundingAreTakenOnce_data() {
        QTest::addColumn<int>("kind"); // -1 none, 0 amount, 1 percent
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("step");
        QTest::addColumn<double>("paid");
        QTest::addColumn<double>("discount");
        QTest::addColumn<double>("rounding");
        QTest::newRow("neither") << -1 << 0.0 << 0 << 9000.0 << 0.0 << 0.0;
        QTest::newRow("amount") << 0 << 1500.0 << 0 << 7500.0 << 1500.0 << 0.0;
        QTest::newRow("percent, then up to 1000") << 1 << 15.0 << 1000 << 8000.0 << 1350.0 << 350.0;
        QTest::newRow("rounding alone, down") << -1 << 0.0 << 250 << 9000.0 << 0.0 << 0.0;
        QTest::newRow("amount then down to 500")
            << 0 << 1300.0 << 500 << 7500.0 << 1300.0 << -200.0;
    }
    void discountAndRoundingAreTakenOnce() {
        QFETCH(int, kind);
        QFETCH(double, value);
        QFETCH(int, step);
        QFETCH(double, paid);
        QFETCH(double, discount);
        QFETCH(double, rounding);
        fillPc2();
        BillTerms terms;
        if (kind >= 0)
            terms.discount =
                BillDiscount{kind == 1 ? BillDiscount::Kind::Percent : BillDiscount::Kind::Amount,
                             value, u"  زبون دائم (أبو حسين)  "_s};
        terms.rounding = BillRounding{step, step == 1000 ? BillRounding::Direction::Up
                                                         : BillRounding::Direction::Down};
        QVERIFY(s().resetDevice(u"Pc 2"_s, terms));
        QVERIFY(s().getOrders(u"Pc 2"_s).isEmpty());

        const QList<JournalEntry> entries = all();
        QCOMPARE(entries.size(), 1); // a device's orders are journalled with its session
        const JournalEntry& e = entries.last();
        QCOMPARE(e.type, JournalEntry::Type::Session);
        QCOMPARE(e.playPrice + e.linesAmount() + e.notePrice, 9000.0);
        QCOMPARE(e.total, paid);
        QCOMPARE(e.discount, discount);
        QCOMPARE(e.rounding, rounding);
        QCOMPARE(e.hasDiscount(), kind >= 0);
        if (kind >= 0)
            QCOMPARE(e.discountReason, u"زبون دائم (أبو حسين)"_s);
        QCOMPARE(e.discountPercent.has_value(), kind == 1);
        // Stored and read back as it was.
        QCOMPARE(JournalEntry::fromText(e.toText()), e);

        const DayCloseFigures day = DayClose::openDay(*m_journal);
        QCOMPARE(day.totals.takings(), paid);
        QCOMPARE(day.totals.sessions.count, 1);
        QCOMPARE(day.totals.sessions.discounts, discount);
        QCOMPARE(day.totals.sessions.rounding, rounding);
        QCOMPARE(day.expectedCash(), paid);
        // The reprint's bill is the one paid.
        const BillTotals bill = JournalRecorder::billOf(e);
        QCOMPARE(bill.total, paid);
        QCOMPARE(bill.discount, discount);
    }

    // Entries of a bill neither discounted nor rounded are stored exactly as
    // before; old entries read as undiscounted.
    void plainSessionKeepsItsStoredForm() {
        fillPc2();
        QVERIFY(s().resetDevice(u"Pc 2"_s));
        const QString text = all().last().toText();
        QVERIFY(!text.contains(u"discount"_s));
        QVERIFY(!text.contains(u"rounding"_s));
        QVERIFY(text.contains(u"\"notePrice\":2000.0,\"total\":9000.0}"_s));
        const JournalEntry read = JournalEntry::fromText(text);
        QVERIFY(!read.hasDiscount());
        QCOMPARE(read.rounding, 0.0);
    }
};

QTEST_GUILESS_MAIN(TestBillSettlement)
#include "tst_bill_settlement.moc"
