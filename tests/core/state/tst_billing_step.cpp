#include "core/preferences/preference_keys.h"
#include "core/preferences/preferences.h"
#include "core/state/billing_step.h"
#include "core/state/state_test_helpers.h"

#include <QtTest>

#include <chrono>
#include <cmath>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Open play billed per begun step of minutes with a minimum charge, against
// a plain computation of the same rule, for whole sessions, sessions split by
// mode switches and the open play after paid time.
class TestBillingStep final : public QObject {
    Q_OBJECT

    // The rule written out once, plainly: the begun steps of play at the
    // hourly rate, cut to whole dinars, and never below the minimum.
    static double reference(qint64 played, qint64 stepMinutes, double minimum, double rate) {
        if (played <= 0)
            return 0.0;
        qint64 billed = played;
        if (stepMinutes > 0) {
            const qint64 steps =
                played / (stepMinutes * 60) + (played % (stepMinutes * 60) ? 1 : 0);
            billed = steps * stepMinutes * 60;
        }
        const double price = std::floor(double(billed) * rate / 3600.0);
        return std::max(price, minimum);
    }

private Q_SLOTS:
    void wholeSessions_data() {
        QTest::addColumn<QString>("device");
        QTest::addColumn<qint64>("played");
        QTest::addColumn<qint64>("step");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("rate");
        const struct {
            qint64 step;
            double minimum;
        } rules[] = {{0, 0}, {1, 0}, {5, 0}, {10, 0}, {15, 0}, {15, 1000}, {0, 500}, {5, 250}};
        const qint64 plays[] = {0,   1,   59,  60,   61,   299,  300,      301,
                                899, 900, 901, 3599, 3600, 5401, 86400 * 3};
        for (const auto& r : rules)
            for (qint64 p : plays)
                for (const QString& device : {u"Pc 1"_s, u"Table 2"_s})
                    QTest::addRow("%s %lld s, every %lld min, minimum %.0f", qPrintable(device), p,
                                  r.step, r.minimum)
                        << device << p << r.step << r.minimum << 1500.0;
    }
    void wholeSessions() {
        QFETCH(QString, device);
        QFETCH(qint64, played);
        QFETCH(qint64, step);
        QFETCH(double, minimum);
        QFETCH(double, rate);
        StateFixture f;
        AppState& s = *f;
        s.setBillingStep(BillingStep{step, minimum});
        s.getDeviceData(device).elapsedTime = std::chrono::seconds(played);
        QCOMPARE(s.sessionPrice(device), reference(played, step, minimum, rate));
    }

    // A console switched from single to multi and priced by stretches: the
    // rounded-up time is the last stretch's, the stretches add up to the
    // price, and the minimum tops the last stretch up.
    void stretchesAddUp_data() {
        QTest::addColumn<qint64>("step");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("price");
        // 1000 s single at 2000 (555.6) + 100 s multi at 3000 (83.3) = 638.
        QTest::newRow("per second") << qint64(0) << 0.0 << 638.0;
        // 1100 s up to 1200 s: the extra 100 s are multi: 555.6 + 166.7 = 722.
        QTest::newRow("every 10 minutes") << qint64(10) << 0.0 << 722.0;
        QTest::newRow("a minimum above the play") << qint64(0) << 2000.0 << 2000.0;
    }
    void stretchesAddUp() {
        QFETCH(qint64, step);
        QFETCH(double, minimum);
        QFETCH(double, price);
        StateFixture f;
        AppState& s = *f;
        s.setModeChangePricing(ModeChangePricing{true});
        s.setBillingStep(BillingStep{step, minimum});
        s.getDeviceData(u"Arabia 1"_s).elapsedTime = 1000s;
        s.setMode(u"Arabia 1"_s, u"multi"_s);
        s.getDeviceData(u"Arabia 1"_s).elapsedTime = 1100s;
        QCOMPARE(s.sessionPrice(u"Arabia 1"_s), price);
        double sum = 0.0;
        for (const PricedSegment& p : s.sessionSegments(u"Arabia 1"_s)) {
            QCOMPARE(p.price, std::trunc(p.price));
            sum += p.price;
        }
        QCOMPARE(sum, price);
    }

    // After paid time, the open play is rounded up to the step; the minimum
    // does not apply to a session already paid for.
    void openPlayAfterPaidTime() {
        StateFixture f;
        AppState& s = *f;
        s.setPrepaidRules(PrepaidRules{true, 5});
        s.setBillingStep(BillingStep{15, 5000});
        QVERIFY(s.startPrepaid(u"Pc 1"_s, 1800, 750));
        QCOMPARE(s.sessionPrice(u"Pc 1"_s), 0.0);
        for (int i = 0; i < 1800 + 61; ++i)
            s.tickSession(u"Pc 1"_s);
        QCOMPARE(s.sessionPrice(u"Pc 1"_s), 375.0); // one begun quarter hour
    }

    void storedRules_data() {
        QTest::addColumn<qint64>("storedStep");
        QTest::addColumn<qint64>("storedMinimum");
        QTest::addColumn<qint64>("step");
        QTest::addColumn<double>("minimum");
        QTest::newRow("none") << qint64(0) << qint64(0) << qint64(0) << 0.0;
        QTest::newRow("15 and 1000") << qint64(15) << qint64(1000) << qint64(15) << 1000.0;
        QTest::newRow("a step not offered") << qint64(7) << qint64(0) << qint64(0) << 0.0;
        QTest::newRow("a negative minimum") << qint64(5) << qint64(-100) << qint64(5) << 0.0;
        QTest::newRow("a minimum of one dinar") << qint64(1) << qint64(1) << qint64(1) << 1.0;
    }
    void storedRules() {
        QFETCH(qint64, storedStep);
        QFETCH(qint64, storedMinimum);
        QFETCH(qint64, step);
        QFETCH(double, minimum);
        std::unique_ptr<Preferences> prefs = makeMemoryPreferences();
        prefkeys::billingStepMinutes.write(*prefs, storedStep);
        prefkeys::billingMinimum.write(*prefs, storedMinimum);
        QCOMPARE(BillingStep::from(*prefs), (BillingStep{step, minimum}));
        QVERIFY((BillingStep{}).store(*prefs));
        QVERIFY(!prefs->contains(prefkeys::billingStepMinutes.key()));
        prefkeys::billingMinimum.write(*prefs, qint64(1) << 60);
        QCOMPARE(BillingStep::from(*prefs).minimum, 0.0);
    }

    void whatTheBillSays() {
        QCOMPARE((BillingStep{}).text(), QString());
        QCOMPARE((BillingStep{1, 0}).text(), u"يُحسب كل دقيقة"_s);
        QCOMPARE((BillingStep{15, 1000}).text(), u"يُحسب كل 15 دقيقة، الحد الأدنى 1000 د.ع"_s);
        QCOMPARE((BillingStep{0, 500}).text(), u"الحد الأدنى 500 د.ع"_s);
    }
};

QTEST_GUILESS_MAIN(TestBillingStep)
#include "tst_billing_step.moc"
