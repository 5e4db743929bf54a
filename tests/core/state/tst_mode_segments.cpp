/*
 * Drives a session's play clock and mode switches in memory and checks how the play is priced,
 * either whole at its final mode or stretch by stretch at the rate each stretch was played at.
 * Sessions are written as short step lists that a helper replays through AppState one second at a
 * time, and the resulting price, stretches and stored form are compared with worked values. The
 * choice between the two pricings has to be set before the steps run, because it takes effect at
 * the moment of a switch. The later tests carry a split through damaged records, resets,
 * transfers, renames, random events and a restart.
 */
#include "core/preferences/preference_keys.h"
#include "core/state/amount_due.h"
#include "core/state/whole_dinars.h"
#include "core/storage/box/box_store.h"
#include "core/storage/data_persistence_manager.h"
#include "core/storage/preferences.h"
#include "core/storage/state_store.h"
#include "state_test_helpers.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <map>

using namespace Qt::StringLiterals;
using namespace std::chrono;
using nlohmann::ordered_json;

namespace {

using Stretches = QList<QPair<QString, qint64>>;

// A session written as steps: "play N" (start the clock if stopped, N seconds
// of play), "stop", "mode M", "closed N" (N seconds added at start).
void run(AppState& s, const QString& device, const QStringList& steps) {
    // A failed check in here leaves only this helper: the test is marked as failed, but its caller
    // still goes on to its own checks. A step of an unknown kind fails the test instead of being
    // skipped.
    for (const QString& step : steps) {
        const QStringList w = step.split(u' ');
        if (w[0] == u"play"_s) {
            // The clock is started before the seconds are counted, so "play 0" still leaves it
            // running. A second "play" in a row carries on with the same running clock.
            if (!s.isRunning(device))
                s.startTimer(device);
            // Each tick is one second of play, so "play 1800" makes 1800 calls and no real time
            // has to pass. Each tick must report success.
            for (int i = w[1].toInt(); i > 0; --i)
                QVERIFY(s.tickSession(device));
        } else if (w[0] == u"stop"_s) {
            s.stopTimer(device);
        } else if (w[0] == u"mode"_s) {
            s.setMode(device, w[1]);
        } else if (w[0] == u"closed"_s) {
            QVERIFY(s.addClosedTime(device, w[1].toLongLong(), true));
        } else {
            QFAIL(qPrintable(step));
        }
    }
}

// Drops the prices and keeps mode and seconds in the order played, so a split can be compared with
// a literal list.
Stretches stretchesOf(const QList<PricedSegment>& segments) {
    Stretches out;
    for (const PricedSegment& p : segments)
        out.append({p.mode, p.seconds});
    return out;
}

// ordered_json keeps keys in the order they were inserted, so comparing this list checks the order
// of the stored keys as well as their names.
QStringList keysOf(const ordered_json& object) {
    QStringList keys;
    for (const auto& [key, value] : object.items())
        keys.append(QString::fromStdString(key));
    return keys;
}

// The order matters here: these are the keys of a device without a split, and modeSegments is
// expected after the last of them.
const QStringList kDeviceKeys{u"name"_s,   u"elapsedTime"_s,  u"isRunning"_s,
                              u"orders"_s, u"reservations"_s, u"notes"_s,
                              u"mode"_s,   u"customerCount"_s};

} // namespace

// Qt Test runs each slot ending in _data first and then its namesake once for each row. The tests
// build their own state, so no row depends on what another one left behind.
class TestModeSegments final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt's test mode points the standard paths at separate test locations, so anything resolved
    // through them stays away from the user's own files.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The same session priced under both of the owner's choices. Arabia 1:
    // 2000 single, 3000 multi an hour.
    void pricing_data() {
        // "whole" and "segmented" are exact prices, fractions included; the test cuts them to
        // whole dinars. "stretches" is what the segmented choice must give, and an empty list
        // means the session has no split at all.
        QTest::addColumn<QString>("device");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<double>("whole");
        QTest::addColumn<double>("segmented");
        QTest::addColumn<Stretches>("stretches");

        // Whole, all 4500 s cost the multi rate: 1.25 h at 3000 is 3750. In stretches, 1800 s at
        // 2000 is 1000 and 2700 s at 3000 is 2250, together 3250.
        const QStringList thirtyThenFortyFive{u"play 1800"_s, u"mode multi"_s, u"play 2700"_s};
        QTest::newRow("30 min single, switch, 45 min multi")
            << u"Arabia 1"_s << thirtyThenFortyFive << 3750.0 << 3250.0
            << Stretches{{u"single"_s, 1800}, {u"multi"_s, 2700}};
        QTest::newRow("switched while the clock was stopped")
            << u"Arabia 1"_s
            << QStringList{u"play 1800"_s, u"stop"_s, u"mode multi"_s, u"play 2700"_s} << 3750.0
            << 3250.0 << Stretches{{u"single"_s, 1800}, {u"multi"_s, 2700}};
        // The session ends in single, so whole pricing takes 2700 s at 2000, which is 1500. The
        // stretches come to 333.3 + 1000 + 500 and are charged as 1833. The two single stretches
        // stay apart because play lies between them.
        QTest::newRow("there and back")
            << u"Arabia 1"_s
            << QStringList{u"play 600"_s, u"mode multi"_s, u"play 1200"_s, u"mode single"_s,
                           u"play 900"_s}
            << 1500.0
            << (600.0 / 3600.0 * 2000.0 + 1200.0 / 3600.0 * 3000.0 + 900.0 / 3600.0 * 2000.0)
            << Stretches{{u"single"_s, 600}, {u"multi"_s, 1200}, {u"single"_s, 900}};
        // No second is played in multi, so the switch back reopens the 1800 s stretch and the next
        // 600 s join it. Both choices then price 2400 s at 2000, charged as 1333.
        QTest::newRow("switched straight back: one stretch")
            << u"Arabia 1"_s
            << QStringList{u"play 1800"_s, u"mode multi"_s, u"mode single"_s, u"play 600"_s}
            << 2400.0 / 3600.0 * 2000.0 << 2400.0 / 3600.0 * 2000.0 << Stretches{};
        // A switch with nothing played closes no stretch, so no entry of zero seconds appears and
        // the 2700 s are plain multi play.
        QTest::newRow("switched before any play")
            << u"Arabia 1"_s << QStringList{u"mode multi"_s, u"play 2700"_s} << 2250.0 << 2250.0
            << Stretches{};
        // The fractions are cut once, on the sum: 32.78 + 50.83 = 83.61 is charged as 83. Cutting
        // each stretch by itself would give 32 + 50 = 82 and lose a dinar.
        QTest::newRow("odd seconds keep the whole-second rule")
            << u"Arabia 1"_s << QStringList{u"play 59"_s, u"mode multi"_s, u"play 61"_s} << 100.0
            << (59.0 / 3600.0 * 2000.0 + 61.0 / 3600.0 * 3000.0)
            << Stretches{{u"single"_s, 59}, {u"multi"_s, 61}};
        // The new mode has no seconds yet, so it is not listed. Whole pricing already moves the
        // 1800 s to the multi rate, 1500, while the split keeps them at 1000.
        QTest::newRow("switched at the very end")
            << u"Arabia 1"_s << QStringList{u"play 1800"_s, u"mode multi"_s} << 1500.0 << 1000.0
            << Stretches{{u"single"_s, 1800}};
        // The 600 closed seconds come after the switch, so they count as multi: 600 + 2100 = 2700
        // s, and the prices match the first row.
        QTest::newRow("closed time goes to the open stretch")
            << u"Arabia 1"_s
            << QStringList{u"play 1800"_s, u"mode multi"_s, u"closed 600"_s, u"play 2100"_s}
            << 3750.0 << 3250.0 << Stretches{{u"single"_s, 1800}, {u"multi"_s, 2700}};
        // Missing prices make the play cost nothing, but the stretches are still recorded with
        // their seconds.
        QTest::newRow("a console without prices")
            << u"Arabia 9"_s << thirtyThenFortyFive << 0.0 << 0.0
            << Stretches{{u"single"_s, 1800}, {u"multi"_s, 2700}};
        // The mode step is sent to the PC as well and must leave no split: 4500 s at its single
        // rate of 1500 an hour is 1875 under both choices.
        QTest::newRow("a PC has no mode to price")
            << u"Pc 1"_s << thirtyThenFortyFive << 1875.0 << 1875.0 << Stretches{};
    }
    void pricing() {
        QFETCH(QString, device);
        QFETCH(QStringList, steps);
        QFETCH(double, whole);
        QFETCH(double, segmented);
        QFETCH(Stretches, stretches);
        // Each choice gets a fresh state and replays the steps from the start, since changing the
        // choice afterwards would not divide play that has already passed a switch.
        for (const bool segments : {false, true}) {
            StateFixture f;
            AppState& s = *f;
            s.setModeChangePricing(ModeChangePricing{segments});
            run(s, device, steps);
            // The bill charges the whole dinars of the exact price.
            const double expected = wholedinars::of(segments ? segmented : whole);
            const double price = s.sessionPrice(device);
            QCOMPARE(price, expected);
            const QList<PricedSegment> split = s.sessionSegments(device);
            QCOMPARE(stretchesOf(split), segments ? stretches : Stretches{});
            // The stretches add up to the price exactly, in the order played.
            double sum = 0.0;
            for (const PricedSegment& p : split)
                sum += p.price;
            // Compared with == because QCOMPARE allows doubles a small tolerance. The stretches
            // must give the very price that is charged, with no remainder left over.
            if (!split.isEmpty())
                QVERIFY2(sum == price, qPrintable(QString::number(sum - price)));
            // What the emptying question and the bill charge for the play.
            const AmountDue due = AmountDue::of(s, device);
            QVERIFY(due.play == price);
            // No step adds an order, so the bill's total has to be the play alone.
            QVERIFY(s.billTotals(device, {}).total == price);
            if (!segments) {
                // The Part's price of the whole session at its mode.
                QVERIFY(price == wholedinars::of(s.calculatePrice(device, s.getElapsedTime(device),
                                                                  s.getMode(device))));
                QVERIFY(s.getDeviceData(device).modeSegments.isEmpty());
            }
        }
    }

    // With the default choice the stored device is what it always was; the
    // split adds one key at the end only while there is one.
    void storedForm() {
        // The text is compared whole, so a renamed, moved or added key fails the test. A device
        // stored under the default choice must not show that splits exist.
        for (const bool segments : {false, true}) {
            StateFixture f;
            AppState& s = *f;
            s.setModeChangePricing(ModeChangePricing{segments});
            run(s, u"Arabia 1"_s, {u"play 1800"_s, u"mode multi"_s, u"play 2700"_s});
            const ordered_json j = s.getDeviceData(u"Arabia 1"_s).toJson();
            if (!segments) {
                QCOMPARE(keysOf(j), kDeviceKeys);
                QCOMPARE(QString::fromStdString(j.dump()),
                         uR"({"name":"Arabia 1","elapsedTime":4500,"isRunning":true,"orders":[],)"
                         uR"("reservations":[],"notes":"","mode":"multi","customerCount":1})"_s);
                continue;
            }
            QCOMPARE(keysOf(j), kDeviceKeys + QStringList{u"modeSegments"_s});
            // Only the closed stretch is stored. The open one follows from the rest: 4500 s
            // elapsed less 1800 s leaves 2700 s in the device's current mode, multi.
            QCOMPARE(QString::fromStdString(j.at("modeSegments").dump()),
                     uR"([{"mode":"single","seconds":1800}])"_s);
            const DeviceData back = DeviceData::fromJson(j);
            QVERIFY(back == s.getDeviceData(u"Arabia 1"_s));
        }
    }

    // A damaged split never fails the device, nor gives a price below zero or
    // not a number: it is left out and the session is priced whole.
    void damagedSplit_data() {
        // "value" is raw JSON pasted in after the modeSegments key. "warned" tells whether reading
        // it must log a warning; null counts as having no split and needs none.
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("warned");
        QTest::newRow("null is no split") << u"null"_s << false;
        QTest::newRow("text") << uR"("single 1800")"_s << true;
        QTest::newRow("object") << uR"({"mode":"single","seconds":1800})"_s << true;
        QTest::newRow("a number in the list") << u"[1800]"_s << true;
        QTest::newRow("seconds missing") << uR"([{"mode":"single"}])"_s << true;
        QTest::newRow("mode missing") << uR"([{"seconds":1800}])"_s << true;
        QTest::newRow("mode not text") << uR"([{"mode":1,"seconds":1800}])"_s << true;
        QTest::newRow("seconds as text") << uR"([{"mode":"single","seconds":"1800"}])"_s << true;
        QTest::newRow("seconds with a fraction")
            << uR"([{"mode":"single","seconds":1800.5}])"_s << true;
        QTest::newRow("no seconds") << uR"([{"mode":"single","seconds":0}])"_s << true;
        QTest::newRow("negative seconds") << uR"([{"mode":"single","seconds":-1800}])"_s << true;
        // Each stretch fits into the 4500 s of play by itself, but together they make 5000 s, so
        // the sum has to be checked and not just the entries.
        QTest::newRow("longer than the play")
            << uR"([{"mode":"single","seconds":3000},{"mode":"multi","seconds":2000}])"_s << true;
        // This is the largest unsigned 64-bit number. Forced into a signed one it would turn into
        // -1, so the range has to be checked before the conversion.
        QTest::newRow("beyond 64 bits")
            << uR"([{"mode":"single","seconds":18446744073709551615}])"_s << true;
        // Each number is the largest signed 64-bit value. Added with wraparound they give -2,
        // which would pass a check that the sum is no longer than the play.
        QTest::newRow("sum past 64 bits") << uR"([{"mode":"single","seconds":9223372036854775807},)"
                                             uR"({"mode":"multi","seconds":9223372036854775807}])"_s
                                          << true;
    }
    void damagedSplit() {
        QFETCH(QString, value);
        QFETCH(bool, warned);
        const std::string text =
            R"({"name":"Arabia 1","elapsedTime":4500,"isRunning":false,"orders":[],)"
            R"("mode":"multi","modeSegments":)" +
            value.toStdString() + "}";
        // The expected warning has to be registered before the record is read. Qt Test also fails
        // the row if the message never comes.
        if (warned)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"modeSegments of Arabia 1"_s));
        const DeviceData d = DeviceData::fromJson(ordered_json::parse(text));
        QVERIFY(d.modeSegments.isEmpty());
        QCOMPARE(d.elapsedTime, microseconds(seconds(4500)));
        StateFixture f;
        AppState& s = *f;
        s.getDeviceData(u"Arabia 1"_s) = d;
        const double price = s.sessionPrice(u"Arabia 1"_s);
        QVERIFY(std::isfinite(price));
        // The whole session at its stored mode: 4500 s of multi at 3000 an hour. The elapsed time
        // survives the damaged split, so the play is still charged.
        QCOMPARE(price, 3750.0);
        QVERIFY(s.sessionSegments(u"Arabia 1"_s).isEmpty());
    }

    // A split that does not fit the play (a record edited by hand in memory)
    // is not priced either.
    void splitLongerThanPlayIsPricedWhole() {
        // The record claims 1800 s of single within 600 s of play, which would leave an open
        // stretch of -1200 s and a price of 1000 - 1000 = 0. Priced whole, the 600 s of multi cost
        // 500.
        StateFixture f;
        AppState& s = *f;
        DeviceData& d = s.getDeviceData(u"Arabia 1"_s);
        d.elapsedTime = seconds(600);
        d.mode = u"multi"_s;
        d.modeSegments = {{u"single"_s, 1800}};
        QCOMPARE(s.sessionPrice(u"Arabia 1"_s), 500.0);
        QVERIFY(s.sessionSegments(u"Arabia 1"_s).isEmpty());
    }

    // The owner's choice as stored: only "segments" turns it on.
    void choiceFromPreferences_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("segments");
        QTest::newRow("nothing stored") << QVariant() << false;
        QTest::newRow("segments") << QVariant(u"segments"_s) << true;
        QTest::newRow("whole") << QVariant(u"whole"_s) << false;
        QTest::newRow("another letter case") << QVariant(u"Segments"_s) << false;
        QTest::newRow("empty") << QVariant(QString()) << false;
        QTest::newRow("a number") << QVariant(qint64(1)) << false;
    }
    void choiceFromPreferences() {
        QFETCH(QVariant, stored);
        QFETCH(bool, segments);
        std::unique_ptr<Preferences> prefs = makeMemoryPreferences();
        // Text and numbers are written with their own type, and an invalid QVariant writes
        // nothing, which gives the "nothing stored" row. The empty row does write its key, with an
        // empty text.
        if (stored.typeId() == QMetaType::QString)
            prefs->setString(prefkeys::modeChangePricing.key(), stored.toString());
        else if (stored.isValid())
            prefs->setInt(prefkeys::modeChangePricing.key(), stored.toLongLong());
        QCOMPARE(ModeChangePricing::from(*prefs).segments, segments);
        // Stored back: on keeps its text, off leaves no key.
        QVERIFY(ModeChangePricing{segments}.store(*prefs));
        // Turning the choice off must remove the key whatever it held before, so an unrecognised
        // value such as "whole" or the number 1 is gone after storing.
        QCOMPARE(prefs->getString(prefkeys::modeChangePricing.key()),
                 segments ? std::optional<QString>(u"segments"_s) : std::nullopt);
        QCOMPARE(prefs->contains(prefkeys::modeChangePricing.key()), segments);
    }

    // The split goes with the play: cleared with it, moved with it.
    void resetAndFinalStopClear() {
        for (const bool final : {false, true}) {
            StateFixture f;
            AppState& s = *f;
            s.setModeChangePricing(ModeChangePricing{true});
            run(s, u"Arabia 1"_s, {u"play 1800"_s, u"mode multi"_s, u"play 2700"_s});
            // The two calls differ in the mode they leave. resetTimerOnly keeps multi, so the next
            // 600 s cost 500; resetDevice goes back to single, where they cost 333.
            QVERIFY(final ? s.resetTimerOnly(u"Arabia 1"_s) : s.resetDevice(u"Arabia 1"_s));
            QVERIFY(s.getDeviceData(u"Arabia 1"_s).modeSegments.isEmpty());
            // The next customer's session knows nothing of the last one.
            run(s, u"Arabia 1"_s, {u"play 600"_s});
            QCOMPARE(s.sessionPrice(u"Arabia 1"_s),
                     std::trunc(600.0 / 3600.0 * (final ? 3000.0 : 2000.0)));
            QCOMPARE(s.getDeviceData(u"Arabia 1"_s).toJson().contains("modeSegments"), false);
        }
    }

    // The seconds move but the prices do not. On Arabia 3, 1800 s at 3000 and 2700 s at 4000 make
    // 1500 + 3000 = 4500; on the PC all 4500 s cost 1500 an hour, which is 1875.
    void transferMovesTheSplit_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<double>("price");
        QTest::addColumn<Stretches>("stretches");
        // The target's own rates apply.
        QTest::newRow("to a dearer console")
            << u"Arabia 3"_s << 4500.0 << Stretches{{u"single"_s, 1800}, {u"multi"_s, 2700}};
        QTest::newRow("to a PC: one rate") << u"Pc 2"_s << 1875.0 << Stretches{};
    }
    void transferMovesTheSplit() {
        QFETCH(QString, target);
        QFETCH(double, price);
        QFETCH(Stretches, stretches);
        StateFixture f;
        AppState& s = *f;
        s.updatePs4Prices(u"Arabia 3"_s, 3000, 4000);
        s.setModeChangePricing(ModeChangePricing{true});
        run(s, u"Arabia 1"_s, {u"play 1800"_s, u"mode multi"_s, u"play 2700"_s});
        QVERIFY(s.transferDeviceData(u"Arabia 1"_s, target));
        QCOMPARE(s.sessionPrice(target), price);
        QCOMPARE(stretchesOf(s.sessionSegments(target)), stretches);
        QVERIFY(s.getDeviceData(u"Arabia 1"_s).modeSegments.isEmpty());
        QCOMPARE(s.sessionPrice(u"Arabia 1"_s), 0.0);
        // The moved clock runs on in the mode it had.
        QVERIFY(s.tickSession(target));
        QCOMPARE(s.getElapsedTime(target), microseconds(seconds(4501)));
    }

    void renameKeepsTheSplit() {
        StateFixture f;
        AppState& s = *f;
        s.setModeChangePricing(ModeChangePricing{true});
        s.updatePs4Prices(u"Arabia VIP"_s, 2000, 3000);
        run(s, u"Arabia 1"_s, {u"play 1800"_s, u"mode multi"_s, u"play 2700"_s, u"stop"_s});
        QCOMPARE(failureOf(s.renameDevice(u"Arabia 1"_s, u"Arabia VIP"_s)), QString());
        QCOMPARE(s.sessionPrice(u"Arabia VIP"_s), 3250.0);
    }

    // The owner's choice counts at each switch: turning it off later keeps
    // the stretches closed while it was on; switches after that reprice only
    // the open stretch.
    void choiceCountsAtTheSwitch() {
        // The first 1800 s of single are closed at 1000. With the choice off, the switch back
        // closes nothing, so the open 1800 s and the 900 s after it become 2700 s of single, 1500.
        // The two single stretches are not merged.
        StateFixture f;
        AppState& s = *f;
        s.setModeChangePricing(ModeChangePricing{true});
        run(s, u"Arabia 1"_s, {u"play 1800"_s, u"mode multi"_s, u"play 1800"_s});
        s.setModeChangePricing(ModeChangePricing{false});
        run(s, u"Arabia 1"_s, {u"mode single"_s, u"play 900"_s});
        QCOMPARE(stretchesOf(s.sessionSegments(u"Arabia 1"_s)),
                 (Stretches{{u"single"_s, 1800}, {u"single"_s, 2700}}));
        QCOMPARE(s.sessionPrice(u"Arabia 1"_s), 1000.0 + 1500.0);
    }

    // A day of random events on one console, the owner's choice flipping now
    // and then: the price always equals each second's rate under the rule
    // in force when its stretch was closed (tallied here by mode), the
    // stretches cover the play exactly and add up to the price, and a store
    // round trip changes nothing.
    void randomDay() {
        // A fixed seed makes each run play the same events, so a failure, reported with its event
        // number, can be repeated.
        const quint32 seed = 20261216;
        qInfo("seed %u", seed);
        QRandomGenerator rng(seed);
        const QString dev = u"Arabia 3"_s;
        // Must agree with the prices given to updatePs4Prices below, because the expected price is
        // worked out from this table alone.
        const std::map<QString, double> rate{{u"single"_s, 3000.0}, {u"multi"_s, 4000.0}};
        StateFixture f;
        AppState& s = *f;
        s.updatePs4Prices(dev, 3000, 4000);
        std::map<QString, qint64> closed; // seconds by mode, stretches closed
        qint64 open = 0;
        for (int event = 0; event < 3000; ++event) {
            const QString mode = s.getMode(dev);
            switch (rng.bounded(8)) {
            case 0:
            case 1:
            case 2: {
                const int n = int(rng.bounded(400));
                run(s, dev, {u"play "_s + QString::number(n)});
                open += n;
                break;
            }
            case 3:
            case 4: {
                const QString next = mode == u"single"_s ? u"multi"_s : u"single"_s;
                const bool segments = s.modeChangePricing().segments;
                s.setMode(dev, next);
                // With the choice off a switch moves nothing in the tally: the open seconds stay
                // open and are priced at the new mode from then on.
                if (segments && open > 0) {
                    closed[mode] += open;
                    open = 0;
                } else if (segments && open == 0) {
                    // A switch straight back opens the last stretch again.
                    const QList<ModeSegment>& split = s.getDeviceData(dev).modeSegments;
                    qint64 inSplit = 0;
                    for (const ModeSegment& m : split)
                        inSplit += m.seconds;
                    qint64 tallied = 0;
                    for (const auto& [m, secs] : closed)
                        tallied += secs;
                    // The device's own split tells how much was reopened. After 600 s of single, a
                    // switch to multi and straight back, the split holds 0 s against 600 tallied,
                    // so 600 s leave closed[single] and are open again.
                    if (inSplit < tallied) {
                        const qint64 reopened = tallied - inSplit;
                        closed[next] -= reopened;
                        open = reopened;
                    }
                }
                break;
            }
            case 5:
                s.stopTimer(dev);
                break;
            case 6:
                s.setModeChangePricing(ModeChangePricing{rng.bounded(2) == 1});
                break;
            case 7:
                // Only about one event in 160 resets the play, so long splits can build up in
                // between. The mode outlives the reset, and so only the seconds are cleared here.
                if (rng.bounded(20) == 0) {
                    QVERIFY(s.resetTimerOnly(dev));
                    closed.clear();
                    open = 0;
                }
                break;
            }
            // Adding up by mode is enough, as all closed seconds of one mode cost the same rate.
            // The open seconds take the mode in force after the event, so it is read again here.
            double expected = 0.0;
            for (const auto& [m, secs] : closed)
                expected += static_cast<double>(secs) / 3600.0 * rate.at(m);
            expected += static_cast<double>(open) / 3600.0 * rate.at(s.getMode(dev));
            const double price = s.sessionPrice(dev);
            QVERIFY2(std::isfinite(price) && price >= 0.0, qPrintable(QString::number(event)));
            // Whole dinars of the exact sum of the stretches.
            expected = wholedinars::of(expected);
            QVERIFY2(price == expected,
                     qPrintable(QString::number(event) + u": "_s + QString::number(price, 'f', 6) +
                                u" != "_s + QString::number(expected, 'f', 6)));
            const DeviceData& d = s.getDeviceData(dev);
            const QList<PricedSegment> split = s.sessionSegments(dev);
            // An empty split is allowed: the session then has one rate and the price check above
            // covers it.
            if (!split.isEmpty()) {
                qint64 secs = 0;
                double sum = 0.0;
                for (const PricedSegment& p : split) {
                    QVERIFY(p.seconds > 0);
                    secs += p.seconds;
                    sum += p.price;
                }
                QCOMPARE(secs, duration_cast<seconds>(d.elapsedTime).count());
                QVERIFY(sum == price);
            }
            if (event % 97 == 0)
                QVERIFY(DeviceData::fromJson(d.toJson()) == d);
        }
    }

    // Restart: the split is saved with the device through the real state
    // store and priced the same by the next start, whose clock runs on.
    void restartKeepsTheSplit() {
        QTemporaryDir dir;
        std::unique_ptr<Preferences> prefs = makeMemoryPreferences();
        DataPersistenceManager persistence(dir.path(), prefs.get());
        // One start of the program's state on the folder, with its own box folder.
        struct Start {
            // The box store is opened before the state store gets a reference to it. The plain
            // pointer is taken before ownership moves into AppState, and it stays valid only as
            // long as state does.
            Start(DataPersistenceManager& persistence, Preferences* prefs, const QString& boxDir) {
                boxes.init(boxDir);
                auto owned = std::make_unique<StateStore>(persistence, boxes, prefs);
                store = owned.get();
                state = std::make_unique<AppState>(std::move(owned));
                // With the timers off, play advances only through tickSession, so the counted
                // seconds stay exact while the test waits for loading and saving.
                state->setSessionTimersEnabled(false);
            }
            // Members are destroyed in reverse order, so state, and the store it owns, goes before
            // the boxes that the store refers to. Keep boxes declared first.
            BoxStore boxes;
            StateStore* store = nullptr;
            std::unique_ptr<AppState> state;
        };
        double before = 0.0;
        {
            // The block ends the first start before the second one opens the same folder. Loading
            // is waited for before play begins, and the save must have finished before the block
            // closes.
            Start first(persistence, prefs.get(), dir.filePath(u"safe_data_1"_s));
            AppState& s = *first.state;
            QTRY_VERIFY(first.store->isLoaded());
            s.setModeChangePricing(ModeChangePricing{true});
            run(s, u"Arabia 1"_s, {u"play 1800"_s, u"mode multi"_s, u"play 2700"_s});
            before = s.sessionPrice(u"Arabia 1"_s);
            QFuture<void> saved = first.store->_saveToPrefs();
            QTRY_VERIFY_WITH_TIMEOUT(saved.isFinished(), 5000);
            QTRY_VERIFY(!s.isSaving());
        }
        QCOMPARE(before, 3250.0);
        Start second(persistence, prefs.get(), dir.filePath(u"safe_data_2"_s));
        AppState& s = *second.state;
        QTRY_VERIFY(second.store->isLoaded());
        QCOMPARE(s.getDeviceData(u"Arabia 1"_s).modeSegments,
                 (QList<ModeSegment>{{u"single"_s, 1800}}));
        // The saved stretch gives 1000, and the 2700 s after it are worked out again from the
        // elapsed time and the multi mode, 2250. The test does not set the choice again for this
        // start.
        QCOMPARE(s.sessionPrice(u"Arabia 1"_s), 3250.0);
        QVERIFY(s.isRunning(u"Arabia 1"_s));
        QVERIFY(s.tickSession(u"Arabia 1"_s));
        // The second's 0.83 dinars are not a dinar yet.
        QCOMPARE(s.sessionPrice(u"Arabia 1"_s), 3250.0);
        for (int i = 0; i < 1200; ++i)
            QVERIFY(s.tickSession(u"Arabia 1"_s));
        // With the single tick before, 1201 s of multi have been added: 1000.83 dinars, of which
        // 1000 are charged.
        QCOMPARE(s.sessionPrice(u"Arabia 1"_s), 3250.0 + 1000.0);
    }
};

// Runs without a GUI but with a core application, whose event loop the waiting checks need. The
// moc include has to follow because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestModeSegments)
#include "tst_mode_segments.moc"
