#include "core/state/app_state.h"
#include "state_test_helpers.h"

#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
} // namespace

// A price or an amount that is not a finite number has no stored form: every
// setter that takes one ignores it with a warning, changes nothing, saves
// nothing and notifies nobody. Finite values, huge or tiny, still go through.
class TestNonFiniteAmounts final : public QObject {
    Q_OBJECT

    using Op = std::function<void(AppState&, double)>;

    static void addRows() {
        QTest::addColumn<int>("op");
        QTest::addColumn<double>("value");
        const char* names[] = {"updatePcDevicePrice",
                               "updateTablePrice",
                               "updatePs4Prices single",
                               "updatePs4Prices multi",
                               "addItemToCategory",
                               "addOrders",
                               "editOrder",
                               "addExpense",
                               "addRevenue",
                               "addDebt",
                               "updateDebt"};
        for (int op = 0; op < int(std::size(names)); ++op) {
            QTest::addRow("%s NaN", names[op]) << op << kNaN;
            QTest::addRow("%s +inf", names[op]) << op << kInf;
            QTest::addRow("%s -inf", names[op]) << op << -kInf;
        }
    }

    static OrderItem line(double price) {
        const LocalDateTime t(2024, 3, 5, 18, 7, 9, 120);
        return OrderItem{u"شاي بالحليب"_s, price, 2, t, t, std::nullopt};
    }

    // Runs operation op with value; the state already holds one debt and one
    // order line on "Pc 1".
    static void run(AppState& s, int op, double v) {
        switch (op) {
        case 0:
            s.updatePcDevicePrice(u"Pc 1"_s, v);
            return;
        case 1:
            s.updateTablePrice(u"Table 1"_s, v);
            return;
        case 2:
            s.updatePs4Prices(u"Arabia 1"_s, v, 3000.0);
            return;
        case 3:
            s.updatePs4Prices(u"Arabia 1"_s, 2000.0, v);
            return;
        case 4:
            s.addItemToCategory(u"مشروبات"_s, u"نرگيلة (تفاحتين)"_s, v);
            return;
        case 5:
            s.addOrders(u"Pc 2"_s, {line(1000.0), line(v)});
            return;
        case 6:
            s.editOrder(u"Pc 1"_s, 0, line(v));
            return;
        case 7:
            s.addExpense(
                LedgerEntry::expense(u"كهرباء"_s, v, u"فاتورة"_s, LocalDateTime(2024, 3, 5)));
            return;
        case 8:
            s.addRevenue(LedgerEntry::revenue(v, u"إيراد يوم الخميس"_s, LocalDateTime(2024, 3, 5)));
            return;
        case 9:
            s.addDebt(u"علي"_s, v);
            return;
        case 10:
            s.updateDebt(0, u"علي"_s, v);
            return;
        }
    }

    static StateFixture prepared() {
        StateFixture f;
        f->addDebt(u"علي"_s, 750.0);
        f->addOrders(u"Pc 1"_s, {line(500.0)});
        f.storage->resetCounts();
        return f;
    }

private Q_SLOTS:
    void refused_data() { addRows(); }
    void refused() {
        QFETCH(int, op);
        QFETCH(double, value);
        StateFixture f = prepared();
        const LoungeData before = f->data();
        QSignalSpy changed(f.state.get(), &AppState::changed);
        QTest::ignoreMessage(
            QtWarningMsg,
            QRegularExpression(u"^⚠️ تم تجاهل قيمة غير صالحة"_s));
        run(*f, op, value);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(f.storage->saveRequests(), 0);
        const LoungeData& after = f->data();
        QCOMPARE(after.pcPrices, before.pcPrices);
        QCOMPARE(after.tablePrices, before.tablePrices);
        QCOMPARE(after.ps4Prices, before.ps4Prices);
        QCOMPARE(after.orderPrices, before.orderPrices);
        QCOMPARE(after.customCategories, before.customCategories);
        QCOMPARE(after.devices, before.devices);
        QCOMPARE(after.todayExpenses.size(), before.todayExpenses.size());
        QCOMPARE(after.manualRevenues.size(), before.manualRevenues.size());
        QCOMPARE(after.debts.size(), before.debts.size());
        QCOMPARE(after.debts.first().amount(), 750.0);
    }

    // The same operations with the largest and smallest finite values.
    void extremeFiniteValuesGoThrough_data() {
        QTest::addColumn<int>("op");
        QTest::addColumn<double>("value");
        for (int op = 0; op <= 10; ++op) {
            QTest::addRow("op %d max", op) << op << std::numeric_limits<double>::max();
            QTest::addRow("op %d tiny", op) << op << std::numeric_limits<double>::denorm_min();
            QTest::addRow("op %d 1e15", op) << op << 1e15;
        }
    }
    void extremeFiniteValuesGoThrough() {
        QFETCH(int, op);
        QFETCH(double, value);
        StateFixture f = prepared();
        QTest::failOnWarning(QRegularExpression(u"تم تجاهل"_s));
        QSignalSpy changed(f.state.get(), &AppState::changed);
        run(*f, op, value);
        QVERIFY(changed.count() >= 1);
    }
};

QTEST_GUILESS_MAIN(TestNonFiniteAmounts)
#include "tst_non_finite_amounts.moc"
