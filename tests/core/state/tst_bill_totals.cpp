#include "core/preferences/preference_keys.h"
#include "core/state/bill_totals.h"
#include "core/state/whole_dinars.h"
#include "core/storage/preferences.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(BillRounding::Direction)

// What a bill comes to under the owner's rounding and a cashier's discount.
class TestBillTotals final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The rule works on the dinars the bill prints (truncated), to the step.
    void roundingRules_data() {
        using D = BillRounding::Direction;
        QTest::addColumn<int>("step");
        QTest::addColumn<D>("direction");
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("rounded");
        // The rule itself leaves an amount alone; the bill pays its whole dinars.
        QTest::newRow("none keeps fractions") << 0 << D::Up << 4120.75 << 4120.75;
        QTest::newRow("250 up") << 250 << D::Up << 4120.0 << 4250.0;
        QTest::newRow("250 down") << 250 << D::Down << 4120.0 << 4000.0;
        QTest::newRow("250 nearest below half") << 250 << D::Nearest << 4120.0 << 4000.0;
        QTest::newRow("250 nearest at half goes up") << 250 << D::Nearest << 4125.0 << 4250.0;
        QTest::newRow("500 up") << 500 << D::Up << 4120.0 << 4500.0;
        QTest::newRow("500 down") << 500 << D::Down << 4999.0 << 4500.0;
        QTest::newRow("500 nearest") << 500 << D::Nearest << 4250.0 << 4500.0;
        QTest::newRow("1000 up") << 1000 << D::Up << 4001.0 << 5000.0;
        QTest::newRow("1000 down") << 1000 << D::Down << 4999.0 << 4000.0;
        QTest::newRow("1000 nearest below half") << 1000 << D::Nearest << 4499.0 << 4000.0;
        QTest::newRow("1000 nearest at half") << 1000 << D::Nearest << 4500.0 << 5000.0;
        QTest::newRow("exact step stays (up)") << 500 << D::Up << 4500.0 << 4500.0;
        QTest::newRow("exact step stays (down)") << 1000 << D::Down << 3000.0 << 3000.0;
        // The printed dinars: 4500.4 prints 4500, which needs no rounding up.
        QTest::newRow("fraction under a step, up") << 500 << D::Up << 4500.4 << 4500.0;
        QTest::newRow("fraction, nearest") << 250 << D::Nearest << 24.583 << 0.0;
        QTest::newRow("small bill down to zero") << 1000 << D::Down << 750.0 << 0.0;
        QTest::newRow("small bill up") << 1000 << D::Up << 1.0 << 1000.0;
        QTest::newRow("zero") << 250 << D::Up << 0.0 << 0.0;
        QTest::newRow("huge bill") << 1000 << D::Up << 9e14 + 1.0 << 9e14 + 1000.0;
        QTest::newRow("beyond a bill's range unchanged")
            << 1000 << D::Up << 3e15 + 0.5 << 3e15 + 0.5;
    }
    void roundingRules() {
        QFETCH(int, step);
        QFETCH(BillRounding::Direction, direction);
        QFETCH(double, amount);
        QFETCH(double, rounded);
        const BillRounding r{step, direction};
        QCOMPARE(r.apply(amount), rounded);
        // The bill says exactly what the rule added.
        const BillTotals t = BillTotals::of(amount, std::nullopt, r);
        QCOMPARE(t.total, wholedinars::of(rounded));
        QCOMPARE(t.subtotal + t.rounding, t.total);
        QCOMPARE(t.adjusted(), wholedinars::of(rounded) != amount);
    }

    void notANumberIsLeftAlone() {
        const BillRounding r{500, BillRounding::Direction::Up};
        QVERIFY(std::isnan(r.apply(std::numeric_limits<double>::quiet_NaN())));
        QCOMPARE(r.apply(std::numeric_limits<double>::infinity()),
                 std::numeric_limits<double>::infinity());
    }

    // Discount first, then the rounding of what is left.
    void discounts_data() {
        QTest::addColumn<double>("subtotal");
        QTest::addColumn<int>("kind"); // 0 amount, 1 percent
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("step");
        QTest::addColumn<double>("discount");
        QTest::addColumn<double>("rounding");
        QTest::addColumn<double>("total");
        QTest::addColumn<bool>("given");
        QTest::newRow("amount") << 17000.0 << 0 << 2000.0 << u"زبون دائم"_s << 0 << 2000.0 << 0.0
                                << 15000.0 << true;
        QTest::newRow("percent") << 17000.0 << 1 << 10.0 << u"عيد ميلاد، خصم 10%"_s << 0 << 1700.0
                                 << 0.0 << 15300.0 << true;
        QTest::newRow("percent then up to 500")
            << 17000.0 << 1 << 10.0 << u"طلاب"_s << 500 << 1700.0 << 200.0 << 15500.0 << true;
        QTest::newRow("whole bill")
            << 4120.0 << 1 << 100.0 << u"ضيافة"_s << 250 << 4120.0 << 0.0 << 0.0 << true;
        QTest::newRow("amount equal to the bill")
            << 4120.0 << 0 << 4120.0 << u"ضيافة"_s << 0 << 4120.0 << 0.0 << 0.0 << true;
        QTest::newRow("more than the bill: refused")
            << 4120.0 << 0 << 5000.0 << u"خطأ"_s << 0 << 0.0 << 0.0 << 4120.0 << false;
        QTest::newRow("over 100%: refused")
            << 4120.0 << 1 << 150.0 << u"خطأ"_s << 0 << 0.0 << 0.0 << 4120.0 << false;
        QTest::newRow("no reason: refused")
            << 4120.0 << 0 << 100.0 << u"   "_s << 0 << 0.0 << 0.0 << 4120.0 << false;
        QTest::newRow("zero: refused")
            << 4120.0 << 0 << 0.0 << u"x"_s << 0 << 0.0 << 0.0 << 4120.0 << false;
        QTest::newRow("not a number: refused")
            << 4120.0 << 0 << std::numeric_limits<double>::quiet_NaN() << u"x"_s << 0 << 0.0 << 0.0
            << 4120.0 << false;
    }
    void discounts() {
        QFETCH(double, subtotal);
        QFETCH(int, kind);
        QFETCH(double, value);
        QFETCH(QString, reason);
        QFETCH(int, step);
        QFETCH(double, discount);
        QFETCH(double, rounding);
        QFETCH(double, total);
        QFETCH(bool, given);
        const BillDiscount d{kind == 1 ? BillDiscount::Kind::Percent : BillDiscount::Kind::Amount,
                             value, reason};
        QCOMPARE(d.refusal(subtotal).isEmpty(), given);
        const BillTotals t =
            BillTotals::of(subtotal, d, BillRounding{step, BillRounding::Direction::Up});
        QCOMPARE(t.discountGiven.has_value(), given);
        QCOMPARE(t.discount, discount);
        QCOMPARE(t.rounding, rounding);
        QCOMPARE(t.total, total);
        QCOMPARE(t.subtotal - t.discount + t.rounding, t.total);
    }

    // The owner's setting as stored; anything else stored is no rounding.
    void storedSetting_data() {
        QTest::addColumn<qint64>("step");
        QTest::addColumn<QString>("direction");
        QTest::addColumn<int>("readStep");
        QTest::newRow("500 up") << qint64(500) << u"up"_s << 500;
        QTest::newRow("1000 down") << qint64(1000) << u"down"_s << 1000;
        QTest::newRow("an unknown step") << qint64(300) << u"up"_s << 0;
        QTest::newRow("an unknown direction") << qint64(250) << u"sideways"_s << 0;
    }
    void storedSetting() {
        QFETCH(qint64, step);
        QFETCH(QString, direction);
        QFETCH(int, readStep);
        auto prefs = makeMemoryPreferences();
        QCOMPARE(BillRounding::from(*prefs), BillRounding{});
        prefs->setInt(prefkeys::billRoundingStep.key(), step);
        prefs->setString(prefkeys::billRoundingDirection.key(), direction);
        QCOMPARE(BillRounding::from(*prefs).step, readStep);
        // Stored and read back the same; none removes both keys.
        const BillRounding r{1000, BillRounding::Direction::Down};
        QVERIFY(r.store(*prefs));
        QCOMPARE(BillRounding::from(*prefs), r);
        QVERIFY(BillRounding{}.store(*prefs));
        QVERIFY(!prefs->getInt(prefkeys::billRoundingStep.key()));
        QVERIFY(!prefs->getString(prefkeys::billRoundingDirection.key()));
    }
};

QTEST_GUILESS_MAIN(TestBillTotals)
#include "tst_bill_totals.moc"
