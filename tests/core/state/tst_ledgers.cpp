/*
 * Exercises the money side of the application state: expenses, manual revenues, debts and the set
 * of completed months, plus the monthly sums worked out from such entries. Expenses and revenues
 * are removed by the identity of the entry, debts are changed by their index. Entries hold their
 * data as ordered JSON, so some tests compare the exact text. Save requests and change signals are
 * counted to tell calls that did something from calls that were ignored.
 */
#include "core/state/monthly_figures.h"
#include "state_test_helpers.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// The blanks around the note are on purpose: the JSON check in entryForms shows that the text is
// kept untrimmed.
LedgerEntry expense(double amount, const LocalDateTime& date, const QString& type = u"كهرباء"_s) {
    return LedgerEntry::expense(type, amount, u" note "_s, date);
}
} // namespace

class TestLedgers final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs after every test, also after one that failed halfway, so a fixed clock cannot leak into
    // the next test.
    void cleanup() { LocalDateTime::setNowSourceForTesting(nullptr); }

    void entryForms() {
        const LocalDateTime d(2025, 3, 4, 10, 0, 0, 5);
        // Comparing the dumped text fixes the order of the keys and the form of the numbers, 750.0
        // and not 750. The 5 milliseconds are written as .005.
        QCOMPARE(
            expense(750.0, d).json().dump(),
            std::string(
                R"({"type":"كهرباء","amount":750.0,"description":" note ","date":"2025-03-04T10:00:00.005"})"));
        // A revenue has no type key; a debt, below, has a name where the others have a
        // description.
        QCOMPARE(
            LedgerEntry::revenue(12.5, u"إيراد يوم الخميس"_s, d).json().dump(),
            std::string(
                R"({"amount":12.5,"description":"إيراد يوم الخميس","date":"2025-03-04T10:00:00.005"})"));
        QCOMPARE(LedgerEntry::debt(u"علي"_s, 3000.0, d).json().dump(),
                 std::string(R"({"name":"علي","amount":3000.0,"date":"2025-03-04T10:00:00.005"})"));
        // A whole number read back is the same amount; a missing one counts 0.
        QCOMPARE(LedgerEntry(nlohmann::ordered_json::parse(R"({"amount":750})")).amount(), 750.0);
        QCOMPARE(LedgerEntry(nlohmann::ordered_json::parse(R"({"name":"x"})")).amount(), 0.0);
    }

    void removalIsByIdentity() {
        StateFixture f;
        const LocalDateTime d(2025, 3, 4);
        const LedgerEntry a = expense(100.0, d);
        const LedgerEntry b = expense(200.0, d);
        // Has the same values as the first entry but is an entry of its own. Removing it must
        // leave the first in place, which a comparison by value could not guarantee.
        const LedgerEntry twin = expense(100.0, d);
        f->addExpense(a);
        f->addExpense(b);
        f->addExpense(twin);
        QCOMPARE(f.storage->saveRequests(), 3);
        f->removeExpense(twin);
        const auto left = f->todayExpenses();
        QCOMPARE(left.size(), 2);
        QVERIFY(left[0].isSameEntry(a));
        QVERIFY(left[1].isSameEntry(b));
        // Not in the ledger: nothing removed, still saved and notified.
        QSignalSpy spy(f.state.get(), &AppState::changed);
        f.storage->resetCounts();
        // Equal in value to the first entry, which is still in the list, yet it does not match, as
        // it was never added itself.
        f->removeExpense(expense(100.0, d));
        QCOMPARE(f->todayExpenses().size(), 2);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(f.storage->saveRequests(), 1);
    }

    void editMovesToEndKeepingDate() {
        StateFixture f;
        const LocalDateTime d(2025, 3, 4, 9);
        const LedgerEntry r1 = LedgerEntry::revenue(100.0, u"a"_s, d);
        const LedgerEntry r2 = LedgerEntry::revenue(200.0, u"b"_s, d);
        f->addRevenue(r1);
        f->addRevenue(r2);
        // The reports screen edits by removing and adding with the old date.
        f->removeRevenue(r1);
        // Takes the date from the removed entry, which was built with one, so the optional is not
        // empty. The new entry goes to the end, behind the second revenue.
        f->addRevenue(LedgerEntry::revenue(150.0, u"a"_s, *r1.date()));
        const auto list = f->manualRevenues();
        QCOMPARE(list.size(), 2);
        QVERIFY(list[0].isSameEntry(r2));
        QCOMPARE(list[1].amount(), 150.0);
        QCOMPARE(list[1].date(), std::optional<LocalDateTime>(d));
    }

    void copiesAreShallowAndIndependent() {
        StateFixture f;
        f->addExpense(expense(1.0, LocalDateTime(2025, 1, 1)));
        // The returned list is a value of its own: clearing the ledger afterwards empties the
        // state's list but not this one.
        const auto copy = f->todayExpenses();
        f->clearCurrentMonthData();
        QCOMPARE(copy.size(), 1);
        QVERIFY(f->todayExpenses().isEmpty());
    }

    void completedMonths() {
        StateFixture f;
        QSignalSpy spy(f.state.get(), &AppState::changed);
        f->addCompletedMonth(u"2025-03"_s);
        f->addCompletedMonth(u"2025-04"_s);
        // Adding a month twice keeps it once, in its first place, but still signals and saves,
        // hence three of both below. Removing an unknown month does neither.
        f->addCompletedMonth(u"2025-03"_s);
        QCOMPARE(f->completedMonths().values(), (QList<QString>{u"2025-03"_s, u"2025-04"_s}));
        QCOMPARE(spy.count(), 3);
        QCOMPARE(f.storage->saveRequests(), 3);
        f->removeCompletedMonth(u"2024-01"_s);
        QCOMPARE(spy.count(), 3);
        QCOMPARE(f.storage->saveRequests(), 3);
        f->removeCompletedMonth(u"2025-03"_s);
        QCOMPARE(f->completedMonths().values(), QList<QString>{u"2025-04"_s});
        QCOMPARE(f.storage->saveRequests(), 4);
    }

    void debts() {
        StateFixture f;
        // 10 milliseconds and 11 microseconds give the fraction .010011; with no microseconds only
        // three digits are written, as in entryForms.
        const LocalDateTime t(2025, 5, 6, 7, 8, 9, 10, 11);
        LocalDateTime::setNowSourceForTesting([t] { return t; });
        QCOMPARE(f->getTotalDebts(), 0.0);
        f->addDebt(u"علي"_s, 1000.0);
        f->addDebt(u"حسن"_s, 0.1);
        f->addDebt(u"زيد"_s, 0.2);
        QCOMPARE(f->debts().first().text("date"), u"2025-05-06T07:08:09.010011"_s);
        QCOMPARE(f->getTotalDebts(), (1000.0 + 0.1) + 0.2);
        // The real clock is back before the update, so a debt stamped anew would show another date
        // in the text below. An update changes name and amount and keeps the date.
        LocalDateTime::setNowSourceForTesting(nullptr);
        f->updateDebt(0, u"علي م"_s, 500.0);
        QCOMPARE(
            f->debts().first().json().dump(),
            std::string(R"({"name":"علي م","amount":500.0,"date":"2025-05-06T07:08:09.010011"})"));
        // Indexes close up after a removal: with the second debt gone, the third one moves to
        // index 1.
        f->removeDebt(1);
        QCOMPARE(f->debts().size(), 2);
        QCOMPARE(f->debts().at(1).text("name"), u"زيد"_s);
    }

    void debtIndexOutsideChangesNothing_data() {
        QTest::addColumn<int>("index");
        // With one debt stored, 0 is the only valid index; the two rows are the nearest values on
        // either side of it.
        QTest::newRow("-1") << -1;
        QTest::newRow("count") << 1;
    }
    void debtIndexOutsideChangesNothing() {
        QFETCH(int, index);
        StateFixture f;
        f->addDebt(u"a"_s, 10.0);
        // Adding the debt asked for a save, so the count starts again here; the spy is also
        // created only after the add.
        f.storage->resetCounts();
        QSignalSpy spy(f.state.get(), &AppState::changed);
        f->removeDebt(index);
        f->updateDebt(index, u"b"_s, 1.0);
        QCOMPARE(f->debts().size(), 1);
        QCOMPARE(f->debts().first().text("name"), u"a"_s);
        QCOMPARE(spy.count(), 0);
        QCOMPARE(f.storage->saveRequests(), 0);
    }

    void monthlyFigures_data() {
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::addColumn<double>("revenue");
        QTest::addColumn<double>("expenses");
        // 100 + 250 = 350 of revenue. The amounts without a usable date would show up as extra
        // fives.
        QTest::newRow("march") << 2025 << 3 << 350.0 << 75.5;
        QTest::newRow("february") << 2025 << 2 << 0.0 << 20.0;
        QTest::newRow("march of another year") << 2024 << 3 << 1.0 << 0.0;
        QTest::newRow("empty month") << 2025 << 7 << 0.0 << 0.0;
    }
    void monthlyFigures() {
        QFETCH(int, year);
        QFETCH(int, month);
        QFETCH(double, revenue);
        QFETCH(double, expenses);
        // The second entry lies in the last millisecond range of March and still counts. The last
        // two have an unreadable date and none at all, so they belong to no month.
        const QList<LedgerEntry> revenues = {
            LedgerEntry::revenue(100.0, u"a"_s, LocalDateTime(2025, 3, 1)),
            LedgerEntry::revenue(250.0, u"b"_s, LocalDateTime(2025, 3, 31, 23, 59, 59, 999)),
            LedgerEntry::revenue(1.0, u"c"_s, LocalDateTime(2024, 3, 15)),
            LedgerEntry(nlohmann::ordered_json::parse(R"({"amount":5.0,"date":"not a date"})")),
            LedgerEntry(nlohmann::ordered_json::parse(R"({"amount":5.0})")),
        };
        const QList<LedgerEntry> expenseList = {
            expense(20.0, LocalDateTime(2025, 2, 28)),
            expense(75.5, LocalDateTime(2025, 3, 10)),
        };
        QCOMPARE(MonthlyFigures::sumOfMonth(revenues, year, month), revenue);
        QCOMPARE(MonthlyFigures::sumOfMonth(expenseList, year, month), expenses);
        // Expenses may exceed revenue: February gives 0 - 20 = -20, with no lower limit at zero.
        QCOMPARE(MonthlyFigures::netProfit(revenues, expenseList, year, month), revenue - expenses);
        // Two entries make up the 350 of March 2025, one the 1.0 of March 2024, and the other rows
        // have no revenue entry.
        QCOMPARE(MonthlyFigures::entriesOfMonth(revenues, year, month).size(),
                 revenue == 350.0 ? 2 : (revenue > 0 ? 1 : 0));
    }

    void closingAMonthClearsAllEntriesButNotDebts() {
        StateFixture f;
        // Dated in February, though March is the month being closed. Clearing does not look at
        // dates, so this entry goes too.
        f->addExpense(expense(20.0, LocalDateTime(2025, 2, 28)));
        f->addExpense(expense(30.0, LocalDateTime(2025, 3, 2)));
        f->addRevenue(LedgerEntry::revenue(500.0, u"r"_s, LocalDateTime(2025, 3, 2)));
        f->addDebt(u"a"_s, 10.0);
        const QString key = MonthlyFigures::monthKey(QDate(2025, 3, 17));
        QCOMPARE(key, u"2025-03"_s);
        // Closing the same month twice must not list it twice, and clearing lists that are already
        // empty does no harm.
        for (int i = 0; i < 2; ++i) {
            f->addCompletedMonth(key);
            f->clearCurrentMonthData();
        }
        QCOMPARE(f->completedMonths().values(), QList<QString>{key});
        QVERIFY(f->todayExpenses().isEmpty());
        QVERIFY(f->manualRevenues().isEmpty());
        QCOMPARE(f->debts().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestLedgers)
#include "tst_ledgers.moc"
