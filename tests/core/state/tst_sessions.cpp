#include "state_test_helpers.h"

#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace std::chrono;

namespace {
OrderItem line(const QString& name, double price, qint64 qty) {
    const LocalDateTime t(2024, 1, 1, 12);
    return OrderItem{name, price, qty, t, t, {}};
}
} // namespace

class TestSessions final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { LocalDateTime::setNowSourceForTesting(nullptr); }

    void startTwiceMakesOneClock() {
        StateFixture f;
        QSignalSpy spy(f.state.get(), &AppState::changed);
        f->startTimer(u"Pc 1"_s);
        QVERIFY(f->isRunning(u"Pc 1"_s));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(f.storage->saveRequests(), 1);
        f->startTimer(u"Pc 1"_s);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(f.storage->saveRequests(), 1);
        QCOMPARE(f->runningClocks(), QStringList{u"Pc 1"_s});
    }

    void realTimerIsPreciseOneSecond() {
        StateFixture f;
        f->setSessionTimersEnabled(true);
        f->startTimer(u"Pc 1"_s);
        const auto timers = f->findChildren<QTimer*>();
        const auto running = std::count_if(timers.begin(), timers.end(), [](QTimer* t) {
            return t->isActive() && t->interval() == 1000 && t->timerType() == Qt::PreciseTimer;
        });
        QCOMPARE(running, 1);
        f->stopTimer(u"Pc 1"_s);
        QVERIFY(!f->hasSessionTimer(u"Pc 1"_s));
    }

    // The real timer drives the clock through the monotonic time, and keeps
    // doing so under a device's new name.
    void realTimerFollowsRename() {
        StateFixture f;
        f->setSessionTimersEnabled(true);
        qint64 now = 0;
        f->setMonotonicClock([&now] { return now; });
        f->startTimer(u"Pc 1"_s);
        QCOMPARE(failureOf(f->renameDevice(u"Pc 1"_s, u"Pc VIP"_s)), QString());
        now = 1000;
        QTRY_COMPARE_WITH_TIMEOUT(f->getElapsedTime(u"Pc VIP"_s), seconds(1), 5000);
        QVERIFY(!f->data().devices.contains(u"Pc 1"_s));
    }

    // Which ticks request a save, from a given elapsed time.
    void saveRule_data() {
        QTest::addColumn<int>("startSeconds");
        QTest::addColumn<int>("ticks");
        QTest::addColumn<QList<int>>("savesAt");
        QTest::newRow("from zero")
            << 0 << 335 << QList<int>{30, 60, 90, 120, 150, 180, 210, 240, 270, 300, 330};
        QTest::newRow("five minutes restart the count")
            << 10 << 340 << QList<int>{40, 70, 100, 130, 160, 190, 220, 250, 280, 300, 330};
        QTest::newRow("mark right after a count save") << 269 << 70 << QList<int>{299, 300, 330};
        QTest::newRow("no save before 30 ticks") << 1 << 29 << QList<int>{};
    }
    void saveRule() {
        QFETCH(int, startSeconds);
        QFETCH(int, ticks);
        QFETCH(QList<int>, savesAt);
        StateFixture f;
        f->getDeviceData(u"Pc 1"_s).elapsedTime = seconds(startSeconds);
        f->startTimer(u"Pc 1"_s);
        f.storage->resetCounts();
        QSignalSpy spy(f.state.get(), &AppState::changed);
        QList<int> saves;
        for (int i = 0; i < ticks; ++i) {
            const int before = f.storage->saveRequests();
            QVERIFY(f->tickSession(u"Pc 1"_s));
            if (f.storage->saveRequests() != before)
                saves << static_cast<int>(
                    duration_cast<seconds>(f->getElapsedTime(u"Pc 1"_s)).count());
        }
        QCOMPARE(saves, savesAt);
        QCOMPARE(spy.count(), ticks);
        QCOMPARE(f->getElapsedTime(u"Pc 1"_s), seconds(startSeconds + ticks));
        QCOMPARE(f.storage->emergencySaves(), 0);
    }

    void clockFollowsMonotonicTimeNotTimerEvents() {
        StateFixture f;
        qint64 now = 10'000;
        f->setMonotonicClock([&now] { return now; });
        f->startTimer(u"Table 1"_s);
        // Events a little early or late still give one second each.
        for (qint64 at : {11'000, 11'990, 13'004, 13'998}) {
            now = at;
            f->catchUpSession(u"Table 1"_s);
        }
        QCOMPARE(f->getElapsedTime(u"Table 1"_s), seconds(4));
        // A blocked loop: the next event pays what was missed.
        now = 21'000;
        f->catchUpSession(u"Table 1"_s);
        QCOMPARE(f->getElapsedTime(u"Table 1"_s), seconds(11));
        // An hour of irregular events ends within a second of the hour.
        for (qint64 t = 21'000; t <= 10'000 + 3'600'000; t += 1'337) {
            now = t;
            f->catchUpSession(u"Table 1"_s);
        }
        now = 10'000 + 3'600'000;
        f->catchUpSession(u"Table 1"_s);
        QCOMPARE(f->getElapsedTime(u"Table 1"_s), seconds(3600));
    }

    // A machine that slept, or a loop blocked for long, leaves a gap; a gap
    // longer than a minute is not billed, what follows it is.
    void longGapIsNotBilled_data() {
        QTest::addColumn<qint64>("gapMs");
        QTest::addColumn<int>("billed");
        QTest::newRow("one second") << qint64(1'000) << 1;
        QTest::newRow("a minute") << qint64(60'000) << 60;
        QTest::newRow("a minute and a second") << qint64(61'000) << 0;
        QTest::newRow("a night") << qint64(9LL * 3'600'000) << 0;
        QTest::newRow("a year") << qint64(365LL * 24 * 3'600'000) << 0;
    }
    void longGapIsNotBilled() {
        QFETCH(qint64, gapMs);
        QFETCH(int, billed);
        StateFixture f;
        qint64 now = 5'000;
        f->setMonotonicClock([&now] { return now; });
        f->startTimer(u"Arabia 3"_s);
        now += 10'000;
        f->catchUpSession(u"Arabia 3"_s);
        QCOMPARE(f->getElapsedTime(u"Arabia 3"_s), seconds(10));
        QSignalSpy spy(f.state.get(), &AppState::changed);
        now += gapMs;
        f->catchUpSession(u"Arabia 3"_s);
        QCOMPARE(f->getElapsedTime(u"Arabia 3"_s), seconds(10 + billed));
        // However many seconds one event pays, listeners hear of it once.
        QCOMPARE(spy.count(), billed > 0 ? 1 : 0);
        QVERIFY(f->isRunning(u"Arabia 3"_s));
        // The clock goes on normally after the gap.
        now += 1'000;
        f->catchUpSession(u"Arabia 3"_s);
        QCOMPARE(f->getElapsedTime(u"Arabia 3"_s), seconds(11 + billed));
    }

    void closedTimeIsNotAdded() {
        // A session stored as running resumes from its stored time only.
        LoungeData stored;
        DeviceData d(u"Pc 3"_s);
        d.isRunning = true;
        d.elapsedTime = seconds(125);
        stored.devices.insert(d.name, d);
        StateFixture f(stored);
        QVERIFY(f->hasSessionTimer(u"Pc 3"_s));
        QCOMPARE(f->getElapsedTime(u"Pc 3"_s), seconds(125));
        f->tickSession(u"Pc 3"_s);
        QCOMPARE(f->getElapsedTime(u"Pc 3"_s), seconds(126));
    }

    void stopNeverRunDeviceStillSaves() {
        StateFixture f;
        QSignalSpy spy(f.state.get(), &AppState::changed);
        f->stopTimer(u"Pc 5"_s);
        QVERIFY(!f->isRunning(u"Pc 5"_s));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(f.storage->saveRequests(), 1);
        QCOMPARE(f.storage->emergencySaves(), 1);
    }

    void stopKeepsTimeAndStartContinues() {
        StateFixture f;
        f->startTimer(u"Pc 1"_s);
        f->tickSession(u"Pc 1"_s);
        f->stopTimer(u"Pc 1"_s);
        QVERIFY(!f->tickSession(u"Pc 1"_s));
        QCOMPARE(f->getElapsedTime(u"Pc 1"_s), seconds(1));
        f->startTimer(u"Pc 1"_s);
        f->tickSession(u"Pc 1"_s);
        QCOMPARE(f->getElapsedTime(u"Pc 1"_s), seconds(2));
    }

    void resetTimerOnlyKeepsSession() {
        StateFixture f;
        f->addOrders(u"Pc 1"_s, {line(u"tea"_s, 500, 2)});
        f->setNote(u"Pc 1"_s, u"n"_s);
        f->setMode(u"Pc 1"_s, u"multi"_s);
        f->setCustomerCount(u"Pc 1"_s, 3);
        f->startTimer(u"Pc 1"_s);
        f->tickSession(u"Pc 1"_s);
        f.storage->resetCounts();
        f->resetTimerOnly(u"Pc 1"_s);
        QCOMPARE(f->getElapsedTime(u"Pc 1"_s), seconds(0));
        QVERIFY(!f->isRunning(u"Pc 1"_s));
        QVERIFY(!f->hasSessionTimer(u"Pc 1"_s));
        QCOMPARE(f->getOrders(u"Pc 1"_s).size(), 1);
        QCOMPARE(f->getNote(u"Pc 1"_s), u"n"_s);
        QCOMPARE(f->getMode(u"Pc 1"_s), u"multi"_s);
        QCOMPARE(f->getCustomerCount(u"Pc 1"_s), 3);
        QCOMPARE(f.storage->saveRequests(), 1);
    }

    void resetDeviceClearsEverything() {
        StateFixture f;
        f->addOrders(u"Arabia 1"_s, {line(u"tea"_s, 500, 2)});
        f->getDeviceData(u"Arabia 1"_s).reservations.append(ReservationItem{});
        f->setNote(u"Arabia 1"_s, u"n"_s);
        f->setMode(u"Arabia 1"_s, u"multi"_s);
        f->setCustomerCount(u"Arabia 1"_s, 0);
        f->startTimer(u"Arabia 1"_s);
        f->tickSession(u"Arabia 1"_s);
        f.storage->resetCounts();
        f->resetDevice(u"Arabia 1"_s);
        const DeviceData& d = f->getDeviceData(u"Arabia 1"_s);
        QCOMPARE(d, DeviceData(u"Arabia 1"_s));
        QVERIFY(!f->hasSessionTimer(u"Arabia 1"_s));
        QCOMPARE(f.storage->saveRequests(), 1);
    }

    void transferRunningIntoStopped() {
        StateFixture f;
        const LocalDateTime later(2024, 6, 1, 20, 0, 0, 0, 5);
        f->addOrders(u"Arabia 1"_s, {line(u"A"_s, 1000, 2), line(u"B"_s, 700, 1)});
        f->addOrders(u"Arabia 2"_s, {line(u"A"_s, 900, 1)});
        f->getDeviceData(u"Arabia 1"_s).reservations.append(ReservationItem{});
        f->setNote(u"Arabia 1"_s, u"vip"_s);
        f->setMode(u"Arabia 1"_s, u"multi"_s);
        f->setCustomerCount(u"Arabia 1"_s, 4);
        f->setNote(u"Arabia 2"_s, u"old"_s);
        f->getDeviceData(u"Arabia 2"_s).elapsedTime = seconds(999);
        f->startTimer(u"Arabia 1"_s);
        for (int i = 0; i < 61; ++i)
            f->tickSession(u"Arabia 1"_s);
        LocalDateTime::setNowSourceForTesting([later] { return later; });
        f->transferDeviceData(u"Arabia 1"_s, u"Arabia 2"_s);

        QVERIFY(!f->data().devices.contains(u"Arabia 1"_s));
        QVERIFY(!f->hasSessionTimer(u"Arabia 1"_s));
        QVERIFY(f->hasSessionTimer(u"Arabia 2"_s));
        const DeviceData& t = f->getDeviceData(u"Arabia 2"_s);
        QVERIFY(t.isRunning);
        QCOMPARE(t.elapsedTime, seconds(61));
        QCOMPARE(t.orders.size(), 2);
        QCOMPARE(t.orders[0].name, u"A"_s);
        QCOMPARE(t.orders[0].quantity, 3);
        QCOMPARE(t.orders[0].price, 900.0);
        QCOMPARE(t.orders[0].lastOrderTime, later);
        QCOMPARE(t.orders[1].name, u"B"_s);
        QCOMPARE(t.orders[1].quantity, 1);
        QCOMPARE(t.notes, u"vip"_s);
        QCOMPARE(t.mode, u"multi"_s);
        QCOMPARE(t.customerCount, 4);
        QVERIFY(t.reservations.isEmpty());
        // The target's clock goes on from the moved time.
        f->tickSession(u"Arabia 2"_s);
        QCOMPARE(f->getElapsedTime(u"Arabia 2"_s), seconds(62));
        // The source comes back as a free device on its next lookup.
        QCOMPARE(f->getDeviceData(u"Arabia 1"_s), DeviceData(u"Arabia 1"_s));
    }

    // A deleted name is listed nowhere: a session moved there would vanish.
    void transferToADeletedNameChangesNothing() {
        StateFixture f;
        f->addOrders(u"Pc 1"_s, {line(u"شاي بالحليب"_s, 1500, 2)});
        f->setNote(u"Pc 1"_s, u"2 * 500"_s);
        f->startTimer(u"Pc 1"_s);
        f->tickSession(u"Pc 1"_s);
        QCOMPARE(failureOf(f->removeDevice(u"Pc 5"_s)), QString());
        const LoungeData before = f->data();
        QSignalSpy spy(f.state.get(), &AppState::changed);
        f->transferDeviceData(u"Pc 1"_s, u"Pc 5"_s);
        QCOMPARE(spy.count(), 0);
        QVERIFY(f->data().devices == before.devices);
        QVERIFY(f->data().deletedDevices == before.deletedDevices);
        QVERIFY(f->hasSessionTimer(u"Pc 1"_s));
        QVERIFY(!f->hasSessionTimer(u"Pc 5"_s));
    }

    void transferStoppedIntoRunning() {
        StateFixture f;
        f->getDeviceData(u"Pc 1"_s).elapsedTime = seconds(50);
        f->startTimer(u"Pc 2"_s);
        f->transferDeviceData(u"Pc 1"_s, u"Pc 2"_s);
        QVERIFY(!f->isRunning(u"Pc 2"_s));
        QVERIFY(!f->hasSessionTimer(u"Pc 2"_s));
        QCOMPARE(f->getElapsedTime(u"Pc 2"_s), seconds(50));
    }

    void transferToUnknownNameCreatesIt() {
        StateFixture f;
        f->setNote(u"Pc 1"_s, u"x"_s);
        f->transferDeviceData(u"Pc 1"_s, u"Pc 40"_s);
        QCOMPARE(f->data().devices.keys().last(), u"Pc 40"_s);
        QCOMPARE(f->getNote(u"Pc 40"_s), u"x"_s);
    }

    void transferIgnoresMissingSourceAndSelf() {
        StateFixture f;
        f->addOrders(u"Pc 1"_s, {line(u"A"_s, 1000, 2)});
        f.storage->resetCounts();
        const LoungeData before = f->data();
        f->transferDeviceData(u"Nope"_s, u"Pc 1"_s);
        f->transferDeviceData(u"Pc 1"_s, u"Pc 1"_s);
        QCOMPARE(f->getOrders(u"Pc 1"_s).first().quantity, 2);
        QVERIFY(f->data().devices == before.devices);
        QCOMPARE(f.storage->saveRequests(), 0);
    }

    void prices_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("elapsedMicros");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<double>("price");
        QTest::newRow("console multi 1h30")
            << u"Arabia 1"_s << qint64(5400'000'000) << u"multi"_s << 4500.0;
        QTest::newRow("pc 59 s") << u"Pc 1"_s << qint64(59'000'000) << u"single"_s
                                 << 59 / 3600.0 * 1500.0;
        QTest::newRow("table 45 min default")
            << u"Table 2"_s << qint64(2700'000'000) << u"multi"_s << 1125.0;
        QTest::newRow("sub-second dropped")
            << u"Pc 1"_s << qint64(3'999'999) << u"single"_s << 3 / 3600.0 * 1500.0;
        QTest::newRow("console without entry")
            << u"Arabia 77"_s << qint64(3600'000'000) << u"single"_s << 0.0;
        QTest::newRow("console unknown mode")
            << u"Arabia 1"_s << qint64(3600'000'000) << u"duo"_s << 0.0;
        QTest::newRow("lower-case pc is free")
            << u"pc 20"_s << qint64(3600'000'000) << u"single"_s << 0.0;
        QTest::newRow("own pc price") << u"Pc 9"_s << qint64(1800'000'000) << u"single"_s << 1000.0;
        QTest::newRow("own table price")
            << u"Table 1"_s << qint64(3600'000'000) << u"single"_s << 3000.0;
    }
    void prices() {
        QFETCH(QString, name);
        QFETCH(qint64, elapsedMicros);
        QFETCH(QString, mode);
        QFETCH(double, price);
        StateFixture f;
        f->updatePcDevicePrice(u"Pc 9"_s, 2000.0);
        f->updateTablePrice(u"Table 1"_s, 3000.0);
        QCOMPARE(f->calculatePrice(name, microseconds(elapsedMicros), mode), price);
    }

    void priceUpdatesNotifyAndSave() {
        StateFixture f;
        QSignalSpy spy(f.state.get(), &AppState::changed);
        f->updatePs4Prices(u"Arabia 20"_s, 2500.0, 3500.0);
        f->updatePcDevicePrice(u"Pc 1"_s, 1750.0);
        f->updateTablePrice(u"Table 1"_s, 1250.0);
        QCOMPARE(spy.count(), 3);
        QCOMPARE(f.storage->saveRequests(), 3);
        QCOMPARE(f->getPs4Price(u"Arabia 20"_s, u"multi"_s), 3500.0);
        QCOMPARE(f->getPcPrice(u"Pc 1"_s), 1750.0);
        QCOMPARE(f->getPcPrice(u"Pc 2"_s), 1500.0);
        QCOMPARE(f->getTablePrice(u"Table 1"_s), 1250.0);
        QCOMPARE(f->getTablePrice(u"Table 2"_s), 1500.0);
    }

    void shortDurationText_data() {
        QTest::addColumn<qint64>("micros");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << u"0:00:00"_s;
        QTest::newRow("1h5m3s") << qint64(3903'500'000) << u"1:05:03"_s;
        QTest::newRow("ten hours") << qint64(36000'000'000) + 62'000'000 << u"10:01:0"_s;
    }
    void shortDurationText() {
        QFETCH(qint64, micros);
        QFETCH(QString, text);
        QCOMPARE(SessionClock::shortDurationText(microseconds(micros)), text);
    }

    void loadRestartsOnlyRunningClocks() {
        StateFixture f;
        f->startTimer(u"Pc 1"_s);
        LoungeData loaded;
        DeviceData running(u"Pc 2"_s);
        running.isRunning = true;
        loaded.devices.insert(running.name, running);
        loaded.devices.insert(u"Pc 1"_s, DeviceData(u"Pc 1"_s));
        f->replaceData(loaded);
        f->restartRunningClocks();
        QCOMPARE(f->runningClocks(), QStringList{u"Pc 2"_s});
    }

    void disposeStopsClocksAndSignals() {
        StateFixture f;
        f->startTimer(u"Pc 1"_s);
        QSignalSpy spy(f.state.get(), &AppState::changed);
        f->dispose();
        QVERIFY(f.storage->disposed());
        QCOMPARE(f.storage->emergencySaves(), 1);
        QVERIFY(f->runningClocks().isEmpty());
        f->setNote(u"Pc 1"_s, u"late"_s);
        QCOMPARE(spy.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestSessions)
#include "tst_sessions.moc"
