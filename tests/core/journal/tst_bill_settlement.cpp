#include "core/journal/day_close.h"
#include "core/journal/journal.h"
#include "core/journal/journal_recorder.h"
#include "core/journal/sqlite_db.h"
#include "core/state/state_test_helpers.h"
#include "support/json_to_string.h"

#include <QTemporaryDir>
#include <QtTest>

#include <chrono>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// A bill settled with a discount, the owner's rounding or as a debt: what is
// paid is journalled once, the close counts it once, and a bill turned into
// a debt is in the debts once and lowers the expected cash by itself.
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

    // The unpaid bill becomes one debt: in the ledger once, given once in
    // the close, its session in the takings once, and the drawer expects
    // nothing from it.
    void billBecomesADebtOnce() {
        fillPc2();
        s().getDeviceData(u"Table 1"_s).elapsedTime = 1800s; // 750 at the default 1500
        QVERIFY(s().resetDevice(u"Table 1"_s));
        BillTerms terms;
        terms.discount = BillDiscount{BillDiscount::Kind::Amount, 1000.0, u"صديق"_s};
        terms.rounding = BillRounding{500, BillRounding::Direction::Up};
        QVERIFY(s().resetDeviceAsDebt(u"Pc 2"_s, terms, u"  أبو علي الكرخي  "_s));

        QVERIFY(s().getOrders(u"Pc 2"_s).isEmpty());
        QCOMPARE(s().getElapsedTime(u"Pc 2"_s), 0us);
        const QList<LedgerEntry> debts = s().debts();
        QCOMPARE(debts.size(), 1);
        QCOMPARE(debts.first().text("name"), u"أبو علي الكرخي"_s);
        QCOMPARE(debts.first().amount(), 8000.0);
        QCOMPARE(s().getTotalDebts(), 8000.0);

        const QList<JournalEntry> entries = all();
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries.at(1).type, JournalEntry::Type::Session);
        QCOMPARE(entries.at(1).total, 8000.0);
        QCOMPARE(entries.at(2).type, JournalEntry::Type::Debt);
        QCOMPARE(entries.at(2).action, u"added"_s);
        QVERIFY(!entries.at(2).before);
        QCOMPARE(*entries.at(2).after, debts.first().json());

        const DayCloseFigures day = DayClose::openDay(*m_journal);
        QCOMPARE(day.totals.sessions.count, 2);
        QCOMPARE(day.totals.takings(), 8750.0);
        QCOMPARE(day.totals.debtsGivenCount, 1);
        QCOMPARE(day.totals.debtsGiven, 8000.0);
        QCOMPARE(day.expectedCash(), 750.0);

        // Repaid later from the debts screen: the drawer gets it then.
        QVERIFY(s().removeDebt(0));
        const DayCloseFigures after = DayClose::openDay(*m_journal);
        QCOMPARE(after.totals.debtsRepaid, 8000.0);
        QCOMPARE(after.expectedCash(), 8750.0);
        QCOMPARE(after.totals.takings(), 8750.0);
    }

    // The session and its debt are stored together or not at all: with the
    // debt refused by the database, nothing is journalled, the device keeps
    // its bill and no debt appears; once the journal takes it, one of each.
    void debtAndSessionTogetherOrNeither() {
        fillPc2();
        m_journal->database()->exec(
            "CREATE TEMP TRIGGER refuse_debt BEFORE INSERT ON entries WHEN NEW.type = 'debt' "
            "BEGIN SELECT RAISE(ABORT, 'refused for the test'); END");
        const Recorded r = s().resetDeviceAsDebt(u"Pc 2"_s, {}, u"سامر"_s);
        QVERIFY(!r);
        QVERIFY(all().isEmpty());
        QCOMPARE(m_journal->lastNumber(), 0);
        QCOMPARE(s().getOrders(u"Pc 2"_s).size(), 1);
        QCOMPARE(s().getElapsedTime(u"Pc 2"_s), AppState::Micros(3600s));
        QVERIFY(s().debts().isEmpty());

        m_journal->database()->exec("DROP TRIGGER refuse_debt");
        QVERIFY(s().resetDeviceAsDebt(u"Pc 2"_s, {}, u"سامر"_s));
        QCOMPARE(all().size(), 2);
        QCOMPARE(s().debts().size(), 1);
        QCOMPARE(DayClose::openDay(*m_journal).totals.debtsGiven, 9000.0);
    }

    // Nothing to owe, no name, the walk-in list: no debt, nothing emptied.
    void debtRefusals() {
        QVERIFY(!s().resetDeviceAsDebt(u"Pc 5"_s, {}, u"سامر"_s));
        fillPc2();
        QVERIFY(!s().resetDeviceAsDebt(u"Pc 2"_s, {}, u"   "_s));
        BillTerms all100;
        all100.discount = BillDiscount{BillDiscount::Kind::Percent, 100.0, u"ضيافة"_s};
        QVERIFY(!s().resetDeviceAsDebt(u"Pc 2"_s, all100, u"سامر"_s));
        QCOMPARE(s().getOrders(u"Pc 2"_s).size(), 1);
        QVERIFY(s().debts().isEmpty());
        QVERIFY(all().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestBillSettlement)
#include "tst_bill_settlement.moc"
