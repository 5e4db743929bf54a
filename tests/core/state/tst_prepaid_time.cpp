/*
 * Sessions are bought, played second by second, extended, moved and ended on an in-memory lounge,
 * and the time left, the bill and the end signal are compared after each step. Most expected
 * numbers follow from a rate of 1500 an hour, so 2400 seconds cost 1000. The later tests pass the
 * paid sessions through a PrepaidKeeper and the preferences, where a second state built from the
 * first one's data stands for a restart.
 */
#include "core/preferences/preference_keys.h"
#include "core/preferences/preferences.h"
#include "core/state/prepaid_keeper.h"
#include "core/state/state_test_helpers.h"

#include <QSignalSpy>
#include <QtTest>

#include <chrono>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// One tick stands for one second of play, so the tests need no real waiting. The loop ends at the
// first tick that returns false, which lets a caller ask for more seconds than the session will
// run.
void play(AppState& s, const QString& name, int seconds) {
    for (int i = 0; i < seconds; ++i)
        if (!s.tickSession(name))
            return;
}

} // namespace

// Time paid up front: what an amount buys, the countdown against the
// device's own clock, the end by the owner's rule, extensions, moves and
// mode switches, and what the bill still charges.
class TestPrepaidTime final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void amountsAndTimes_data() {
        QTest::addColumn<double>("rate");
        QTest::addColumn<double>("amount");
        QTest::addColumn<qint64>("seconds");
        // 1000 / 1500 of an hour is 2400 seconds.
        QTest::newRow("1000 at 1500 an hour") << 1500.0 << 1000.0 << qint64(2400);
        QTest::newRow("an hour's price") << 2000.0 << 2000.0 << qint64(3600);
        // The rate is the divisor, so 0 needs its own answer: no time at all.
        QTest::newRow("a rate of 0 buys nothing") << 0.0 << 1000.0 << qint64(0);
        QTest::newRow("nothing paid") << 1500.0 << 0.0 << qint64(0);
        QTest::newRow("not a number") << 1500.0 << qQNaN() << qint64(0);
        QTest::newRow("infinite") << 1500.0 << qInf() << qint64(0);
        // A finite amount is capped where an infinite one buys nothing. 1e300 at 1 an hour would
        // be 3.6e303 seconds, far outside qint64, and comes out as 864000.
        QTest::newRow("huge is held to ten days") << 1.0 << 1e300 << qint64(10 * 24 * 3600);
        // 3600 / 7000 is about 0.51 of a second, and parts of a second are cut, not rounded up.
        QTest::newRow("a dinar at 7000") << 7000.0 << 1.0 << qint64(0);
    }
    void amountsAndTimes() {
        QFETCH(double, rate);
        QFETCH(double, amount);
        QFETCH(qint64, seconds);
        QCOMPARE(prepaidtime::secondsFor(amount, rate), seconds);
    }

    void pricesAreWholeDinars() {
        // Half an hour at 1500 is 750, the same figures the sessions below are bought with.
        QCOMPARE(prepaidtime::priceFor(1800, 1500.0), 750.0);
        QCOMPARE(prepaidtime::priceFor(2500, 1500.0), 1041.0); // 1041.67, cut
        QCOMPARE(prepaidtime::priceFor(0, 1500.0), 0.0);
        QCOMPARE(prepaidtime::priceFor(3600, qQNaN()), 0.0);
    }

    void countsDownAndStopsAtTheEnd() {
        StateFixture f;
        AppState& s = *f;
        QSignalSpy ended(&s, &AppState::prepaidTimeEnded);
        QVERIFY(s.startPrepaid(u"Pc 1"_s, 2400, 1000));
        QVERIFY(s.isRunning(u"Pc 1"_s));
        QCOMPARE(s.prepaidTimeLeft(u"Pc 1"_s), 2400);
        play(s, u"Pc 1"_s, 600);
        QCOMPARE(s.prepaidTimeLeft(u"Pc 1"_s), 1800);
        // The time was paid: the bill owes nothing for it.
        QCOMPARE(s.sessionPrice(u"Pc 1"_s), 0.0);
        play(s, u"Pc 1"_s, 1800);
        // The signal comes once, at the tick that uses up the last paid second. The clock then
        // stops and loses its timer, but the 2400 seconds played stay on the device.
        QCOMPARE(ended.count(), 1);
        QVERIFY(!s.isRunning(u"Pc 1"_s));
        QVERIFY(!s.hasSessionTimer(u"Pc 1"_s));
        QCOMPARE(s.getElapsedTime(u"Pc 1"_s), std::chrono::microseconds(2400s));
        QCOMPARE(s.sessionPrice(u"Pc 1"_s), 0.0);
        // A second purchase on top is refused: it is an extension.
        QVERIFY(!s.startPrepaid(u"Pc 1"_s, 600, 250));
    }

    void goesOnAsOpenTimeWhenTheOwnerSaysSo() {
        StateFixture f;
        AppState& s = *f;
        // The first value true lets the session run on as open time after the paid time; the
        // second is the alert lead in minutes.
        s.setPrepaidRules(PrepaidRules{true, 5});
        QSignalSpy ended(&s, &AppState::prepaidTimeEnded);
        QVERIFY(s.startPrepaid(u"Pc 1"_s, 1800, 750));
        // The end is still announced once, although the clock keeps running through the 600
        // seconds after it.
        play(s, u"Pc 1"_s, 1800 + 600);
        QCOMPARE(ended.count(), 1);
        QVERIFY(s.isRunning(u"Pc 1"_s));
        // Ten minutes past the end at 1500 an hour.
        QCOMPARE(s.sessionPrice(u"Pc 1"_s), 250.0);
    }

    void extensionsAddTimeAndKeepOvertimeOwed() {
        StateFixture f;
        AppState& s = *f;
        s.setPrepaidRules(PrepaidRules{true, 5});
        QVERIFY(s.startPrepaid(u"Pc 1"_s, 1800, 750));
        play(s, u"Pc 1"_s, 2400); // ten minutes over
        QVERIFY(s.extendPrepaid(u"Pc 1"_s, 3600, 1500));
        // The new hour starts now. Had the 600 seconds of overtime been taken out of it, 3000
        // would be left; instead they stay on the bill as 250.
        QCOMPARE(s.prepaidTimeLeft(u"Pc 1"_s), 3600);
        QCOMPARE(s.sessionPrice(u"Pc 1"_s), 250.0);
        // These 3000 seconds fall inside the extension, so the bill stands still at 250 while the
        // time left goes from 3600 to 600.
        play(s, u"Pc 1"_s, 3000);
        QCOMPARE(s.prepaidTimeLeft(u"Pc 1"_s), 600);
        QCOMPARE(s.sessionPrice(u"Pc 1"_s), 250.0);
        // 750 for the first purchase and 1500 for the extension.
        QCOMPARE(s.prepaid(u"Pc 1"_s)->paidAmount, 2250.0);
    }

    void anExtensionRunsAStoppedClockAgain() {
        StateFixture f;
        AppState& s = *f;
        QVERIFY(s.startPrepaid(u"Pc 1"_s, 60, 25));
        play(s, u"Pc 1"_s, 60);
        QVERIFY(!s.isRunning(u"Pc 1"_s));
        // With stop-at-the-end in force the clock is standing here, so the extension has to start
        // it again as well as add the time.
        QVERIFY(s.extendPrepaid(u"Pc 1"_s, 1800, 750));
        QVERIFY(s.isRunning(u"Pc 1"_s));
        QCOMPARE(s.prepaidTimeLeft(u"Pc 1"_s), 1800);
    }

    void playBeforeThePurchaseStaysOpen() {
        StateFixture f;
        AppState& s = *f;
        // Twenty minutes of open play are put on the device directly. At 1500 an hour they cost
        // 500, and that stays owed.
        s.getDeviceData(u"Table 1"_s).elapsedTime = 1200s;
        QVERIFY(s.startPrepaid(u"Table 1"_s, 3600, 1500));
        // The 100 seconds come off the paid hour alone, so the bill does not move from 500.
        play(s, u"Table 1"_s, 100);
        QCOMPARE(s.prepaidTimeLeft(u"Table 1"_s), 3500);
        QCOMPARE(s.sessionPrice(u"Table 1"_s), 500.0);
    }

    void aTransferCarriesTheTimeLeft() {
        StateFixture f;
        AppState& s = *f;
        QVERIFY(s.startPrepaid(u"Pc 1"_s, 3600, 1500));
        play(s, u"Pc 1"_s, 900);
        // The 900 seconds played move along with the purchase: 3600 - 900 leaves 2700 on Pc 2, and
        // Pc 1 keeps no paid time.
        QVERIFY(s.transferDeviceData(u"Pc 1"_s, u"Pc 2"_s));
        QVERIFY(!s.prepaid(u"Pc 1"_s));
        QCOMPARE(s.prepaidTimeLeft(u"Pc 2"_s), 2700);
        QVERIFY(s.hasSessionTimer(u"Pc 2"_s));
        // Playing out the rest shows that the end is still enforced on the device the session
        // moved to.
        play(s, u"Pc 2"_s, 2700);
        QVERIFY(!s.isRunning(u"Pc 2"_s));
    }

    void aModeSwitchRepricesWhatIsLeft_data() {
        QTest::addColumn<bool>("segments");
        QTest::addColumn<qint64>("left");
        // 3000 paid for 1.5 h single (2000 an hour), half an hour played,
        // then multi (3000 an hour).
        // Stretches: the hour left (2000 worth) buys 40 minutes of multi.
        QTest::newRow("from the switch on") << true << qint64(2400);
        // Whole: the 3000 buy one hour of multi, half of it played.
        QTest::newRow("the whole session") << false << qint64(1800);
    }
    void aModeSwitchRepricesWhatIsLeft() {
        QFETCH(bool, segments);
        QFETCH(qint64, left);
        StateFixture f;
        AppState& s = *f;
        // The rule is set before the purchase and read when the mode changes. With true the half
        // hour played keeps its single price; with false 3000 at 3000 an hour makes 3600 seconds,
        // less the 1800 played.
        s.setModeChangePricing(ModeChangePricing{segments});
        QVERIFY(s.startPrepaid(u"Arabia 1"_s, 5400, 3000));
        play(s, u"Arabia 1"_s, 1800);
        s.setMode(u"Arabia 1"_s, u"multi"_s);
        QCOMPARE(s.prepaidTimeLeft(u"Arabia 1"_s), left);
        QCOMPARE(s.prepaid(u"Arabia 1"_s)->paidAmount, 3000.0);
        // The play so far is covered by the payment under either rule, so a switch must not put
        // any of it on the bill.
        QCOMPARE(s.sessionPrice(u"Arabia 1"_s), 0.0);
    }

    void closedTimeCountsAgainstThePaidTime() {
        StateFixture f;
        AppState& s = *f;
        QSignalSpy ended(&s, &AppState::prepaidTimeEnded);
        QVERIFY(s.startPrepaid(u"Pc 1"_s, 1800, 750));
        // The last argument decides whether the added time uses up paid time: with false the 1800
        // seconds stay whole.
        QVERIFY(s.addClosedTime(u"Pc 1"_s, 600, false));
        QCOMPARE(s.prepaidTimeLeft(u"Pc 1"_s), 1800);
        // 2000 seconds are more than the 1800 left. The time left stops at 0 instead of going
        // below, and the session ends right here, without a tick.
        QVERIFY(s.addClosedTime(u"Pc 1"_s, 2000, true));
        QCOMPARE(s.prepaidTimeLeft(u"Pc 1"_s), 0);
        QCOMPARE(ended.count(), 1);
        QVERIFY(!s.isRunning(u"Pc 1"_s));
    }

    void emptyingAndTheFinalStopEndIt() {
        StateFixture f;
        AppState& s = *f;
        QVERIFY(s.startPrepaid(u"Pc 1"_s, 1800, 750));
        QVERIFY(s.startPrepaid(u"Pc 2"_s, 1800, 750));
        play(s, u"Pc 1"_s, 100);
        play(s, u"Pc 2"_s, 100);
        // Both ways of ending a session must drop its paid time, or the next customer on the
        // device would find it there.
        QVERIFY(s.resetDevice(u"Pc 1"_s));
        QVERIFY(s.resetTimerOnly(u"Pc 2"_s));
        QVERIFY(s.prepaidSessions().isEmpty());
        // Refused outright: the walk-in list and nothing bought.
        QVERIFY(!s.startPrepaid(AppState::directSaleName(), 600, 250));
        QVERIFY(!s.startPrepaid(u"Pc 3"_s, 0, 0));
        // There is no purchase on Pc 3 to extend, so the call is refused and does not start one.
        QVERIFY(!s.extendPrepaid(u"Pc 3"_s, 600, 250));
        QVERIFY(s.prepaidSessions().isEmpty());
    }

    // Kept beside the state, read back at start; a damaged or stale entry is
    // left out, never a failed start.
    void keptAcrossARestart() {
        std::unique_ptr<Preferences> prefs = makeMemoryPreferences();
        LoungeData stored;
        {
            StateFixture f;
            AppState& s = *f;
            // The keeper has to exist before the purchases, since it is what carries them from the
            // state to the preferences. The block ends its life, and the state's, before the
            // second start.
            PrepaidKeeper keeper(s, *prefs);
            QVERIFY(s.startPrepaid(u"Pc 1"_s, 3600, 1500));
            QVERIFY(s.startPrepaid(u"Pc 2"_s, 600, 250));
            play(s, u"Pc 1"_s, 1000);
            QVERIFY(s.resetDevice(u"Pc 2"_s));
            // Taken last, so the snapshot has Pc 1 with 1000 seconds played and Pc 2 already
            // emptied.
            stored = s.data();
        }
        QCOMPARE(prepaidtime::mapFromText(prefkeys::prepaidSessions.read(*prefs)).size(), 1);
        // A stale entry for a device that is free now, and one that does not read.
        QString text = prefkeys::prepaidSessions.read(*prefs);
        // Removing the closing brace makes room for two more members in the object.
        text.chop(1);
        text += uR"(,"Pc 3":{"startSeconds":0,"paidSeconds":60,"paidAmount":25.0,"openSeconds":0},)"
                uR"("Pc 4":{"startSeconds":"x"}})"_s;
        prefkeys::prepaidSessions.write(*prefs, text);
        StateFixture again(stored);
        AppState& s = *again;
        // Building the keeper is what brings the stored sessions back into the state, so the
        // checks must come after it.
        PrepaidKeeper keeper(s, *prefs);
        QCOMPARE(s.prepaidSessions().keys(), QStringList{u"Pc 1"_s});
        QCOMPARE(s.prepaidTimeLeft(u"Pc 1"_s), 2600);
        // The Pc 3 entry reads well on its own and would make the count 2. A count of 1 shows that
        // the keeper wrote the tidied map back.
        QCOMPARE(prepaidtime::mapFromText(prefkeys::prepaidSessions.read(*prefs)).size(), 1);
        QVERIFY(prepaidtime::mapFromText(u"[1,2]"_s).isEmpty());
        QVERIFY(prepaidtime::mapFromText(u"{not json"_s).isEmpty());
    }

    void theOwnersRulesAreKept() {
        std::unique_ptr<Preferences> prefs = makeMemoryPreferences();
        QCOMPARE(PrepaidRules::from(*prefs), (PrepaidRules{false, 5}));
        // The inner parentheses keep the comma between the braces from splitting the macro's
        // argument.
        QVERIFY((PrepaidRules{true, 10}).store(*prefs));
        QCOMPARE(PrepaidRules::from(*prefs), (PrepaidRules{true, 10}));
        // A negative lead is raised to 0 when the rules are read.
        prefkeys::prepaidAlertMinutes.write(*prefs, -4);
        QCOMPARE(PrepaidRules::from(*prefs).alertLeadMinutes, 0);
    }
};

QTEST_GUILESS_MAIN(TestPrepaidTime)
#include "tst_prepaid_time.moc"
