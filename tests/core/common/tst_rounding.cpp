/*
 * Feeds roundHalfAway a table of finite values with their expected results, then checks the
 * infinities and NaN separately.
 */
#include "core/common/rounding.h"

#include <QtTest>

#include <limits>

// Whole dinars are the nearest whole number, halves away from zero, on every
// build: the Windows one's own std::round gets the largest double below a
// half wrong.
class TestRounding final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QtTest pairs this with nearestWhole by the _data suffix and runs that test once per row.
    void nearestWhole_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expected");
        QTest::newRow("zero") << 0.0 << 0.0;
        // Adding 0.5 to this value gives exactly 1.0 in double arithmetic, so floor(value + 0.5)
        // would return 1.
        QTest::newRow("just under a half") << 0.49999999999999994 << 0.0;
        QTest::newRow("a half") << 0.5 << 1.0;
        QTest::newRow("minus a half") << -0.5 << -1.0;
        // A result of -0.0 also passes, since the two zeros compare equal.
        QTest::newRow("minus just under a half") << -0.49999999999999994 << 0.0;
        QTest::newRow("two and a half") << 2.5 << 3.0;
        QTest::newRow("a tenth and two") << 0.1 + 0.2 << 0.0;
        QTest::newRow("dinars and a fraction") << 17999.5 << 18000.0;
        QTest::newRow("just under the next half") << 1500.4999999999998 << 1500.0;
        // This is 2^52 + 1, where doubles no longer hold fractions, so the value is already whole.
        QTest::newRow("past the fractions") << 4503599627370497.0 << 4503599627370497.0;
        QTest::newRow("huge") << 1e300 << 1e300;
    }
    void nearestWhole() {
        QFETCH(double, value);
        QFETCH(double, expected);
        QCOMPARE(roundHalfAway(value), expected);
    }

    void nonFiniteStaysAsItIs() {
        constexpr double inf = std::numeric_limits<double>::infinity();
        QCOMPARE(roundHalfAway(inf), inf);
        QCOMPARE(roundHalfAway(-inf), -inf);
        // NaN is unequal even to itself, hence isnan.
        QVERIFY(std::isnan(roundHalfAway(std::numeric_limits<double>::quiet_NaN())));
    }
};

QTEST_APPLESS_MAIN(TestRounding)
#include "tst_rounding.moc"
