/*
 * Exercises how the application state manages its devices: creating the defaults, looking names
 * up, adding, renaming, removing, listing by kind and ordering names. A test builds its own state
 * over an in-memory storage, calls the state, then checks the device map, the price tables, the
 * change signal and the storage's count of save requests. Adding, renaming and removing return a
 * future, and failureOf turns that into the error text, which is empty on success. Changes show in
 * the maps at once, while the save behind them needs the event loop, so tests on saving use the
 * QTRY macros.
 */
#include "state_test_helpers.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// These say in Arabic that a device of this name already exists and that the device was not found.
// Tests compare the whole text, so a change of wording in the state has to be repeated here.
const QString exists = u"يوجد جهاز بهذا الاسم مسبقاً"_s;
const QString notFound = u"الجهاز غير موجود"_s;

// Fills only the set of deleted names and stores no device under them, which differs from the
// stale case further down, where a name is both stored and deleted.
LoungeData withDeleted(const QStringList& deleted) {
    LoungeData d;
    for (const QString& n : deleted)
        d.deletedDevices.insert(n);
    return d;
}
} // namespace

// Qt Test runs the private slots as tests; a slot whose name ends in _data fills the rows for the
// test it is named after.
class TestDeviceRegistry final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstStartCreatesDefaultsAndSavesOnce() {
        // The state owns the storage; this plain pointer is kept only to read its counters and is
        // valid as long as the state lives.
        auto* mem = new MemoryStateStorage;
        AppState state{std::unique_ptr<StateStorage>(mem)};
        QStringList expected;
        for (int i = 1; i <= 16; ++i)
            expected << u"Pc %1"_s.arg(i);
        for (int i = 1; i <= 8; ++i)
            expected << u"Arabia %1"_s.arg(i);
        for (int i = 1; i <= 6; ++i)
            expected << u"Table %1"_s.arg(i);
        // Comparing the key list also checks the order of the map: 16 + 8 + 6 = 30 names in order
        // of creation, with Pc before Arabia, so not alphabetical.
        QCOMPARE(state.data().devices.keys(), expected);
        // Creating 30 devices asks for one save, not one per device.
        QCOMPARE(mem->saveRequests(), 1);
        QCOMPARE(mem->emergencySaves(), 0);
        // The defaults reset console prices to 2000/3000, also Arabia 3-5.
        for (int i = 1; i <= 8; ++i) {
            QCOMPARE(state.getPs4Price(u"Arabia %1"_s.arg(i), u"single"_s), 2000.0);
            QCOMPARE(state.getPs4Price(u"Arabia %1"_s.arg(i), u"multi"_s), 3000.0);
        }
        // Nothing missing: no further save.
        state._ensureDefaultDevices();
        QCOMPARE(mem->saveRequests(), 1);
    }

    void freshStateHasConsolePriceTable() {
        const LoungeData fresh;
        // This is the table before a state has worked on it: Arabia 4 costs 4000 in multi here,
        // but 3000 once the defaults pass has run.
        QCOMPARE(fresh.ps4Prices.value(u"Arabia 4"_s).value(u"multi"_s), 4000.0);
        QCOMPARE(fresh.ps4Prices.value(u"Arabia 6"_s).value(u"single"_s), 2000.0);
        QCOMPARE(fresh.pcPrice, 1500.0);
        QVERIFY(fresh.isDarkMode);
    }

    void deletedDefaultStaysDeleted() {
        StateFixture f(withDeleted({u"Pc 4"_s}));
        f->_ensureDefaultDevices();
        // 30 defaults less the deleted one leave 29 devices, and 16 PCs less one leave 15.
        QCOMPARE(f->data().devices.size(), 29);
        QCOMPARE(f->getDevicesByType(u"PC"_s).size(), 15);
        QVERIFY(!f->data().devices.contains(u"Pc 4"_s));
        // The reference returned for a deleted name is to a record outside the map, so the note
        // written below is not stored and the next lookup does not show it.
        DeviceData& ghost = f->getDeviceData(u"Pc 4"_s);
        QCOMPARE(ghost.name, u"Pc 4"_s);
        ghost.notes = u"lost"_s;
        QVERIFY(!f->data().devices.contains(u"Pc 4"_s));
        QCOMPARE(f->getDeviceData(u"Pc 4"_s).notes, QString());

        // Adding is the way to bring a deleted name back: it takes the name out of the deleted set
        // and stores a new record.
        QCOMPARE(failureOf(f->addDevice(u"Pc 4"_s, u"PC"_s)), QString());
        QVERIFY(!f->deletedDevices().contains(u"Pc 4"_s));
        QVERIFY(f->data().devices.contains(u"Pc 4"_s));
        // The device returns at the end of the map, after Table 6, and not in its old place
        // between Pc 3 and Pc 5.
        QCOMPARE(f->data().devices.keys().last(), u"Pc 4"_s);
        QVERIFY(!f->data().ps4Prices.contains(u"Pc 4"_s));
    }

    // Each lookup of a deleted name is a record of its own: a later lookup
    // never resets one that a caller still holds.
    void deletedNameGivesANewRecordEachTime() {
        StateFixture f(withDeleted({u"Table 2"_s}));
        DeviceData& held = f->getDeviceData(u"Table 2"_s);
        held.notes = u"held"_s;
        held.orders.append(OrderItem{u"نرگيلة (تفاحتين)"_s, 8000, 1, {}, {}, {}});
        DeviceData& next = f->getDeviceData(u"Table 2"_s);
        // Both references are alive here, so different addresses prove two records; one shared
        // spare record would have lost the held note and order.
        QVERIFY(&held != &next);
        QCOMPARE(next, DeviceData(u"Table 2"_s));
        QCOMPARE(held.notes, u"held"_s);
        QCOMPARE(held.orders.size(), 1);
        // Reads of a deleted name see a fresh device and store nothing.
        QVERIFY(!f->isRunning(u"Table 2"_s));
        QVERIFY(f->getOrders(u"Table 2"_s).isEmpty());
        QCOMPARE(f->getNote(u"Table 2"_s), QString());
        QVERIFY(!f->data().devices.contains(u"Table 2"_s));
        QCOMPARE(held.notes, u"held"_s);
    }

    void addingAPresentNameFails() {
        StateFixture f;
        const LoungeData before = f->data();
        QSignalSpy spy(f.state.get(), &AppState::changed);
        const QFuture<void> future = f->addDevice(u"Pc 1"_s, u"PC"_s);
        // The refusal is known at once, without a turn of the event loop, and causes neither a
        // signal nor a save.
        QVERIFY(future.isFinished());
        QCOMPARE(failureOf(future), exists);
        QVERIFY(f->data().devices == before.devices);
        QCOMPARE(spy.count(), 0);
        QCOMPARE(f.storage->saveRequests(), 0);
    }

    void addWaitsForItsSave() {
        StateFixture f;
        // Holding the saves keeps the time between the request and its completion open, so the
        // future can be checked while it is still waiting.
        f.storage->holdSaves(true);
        QSignalSpy spy(f.state.get(), &AppState::changed);
        QFuture<void> future = f->addDevice(u"Arabia 9"_s, u"PS4"_s);
        // The maps change before the wait.
        QCOMPARE(spy.count(), 1);
        QVERIFY(f->getDevicesByType(u"ps4"_s).contains(u"Arabia 9"_s));
        QCOMPARE(f->getPs4Price(u"Arabia 9"_s, u"multi"_s), 3000.0);
        // The request is not made inside addDevice itself; it arrives once QTRY_COMPARE below runs
        // the event loop.
        QCOMPARE(f.storage->saveRequests(), 0);
        QTRY_COMPARE(f.storage->saveRequests(), 1);
        QVERIFY(!future.isFinished());
        f.storage->releaseSaves();
        QTRY_VERIFY(future.isFinished());
        QCOMPARE(failureOf(future), QString());
    }

    // The stored data holds a record for the name and lists it as deleted too. The deleted mark
    // wins: adding succeeds instead of reporting a taken name, and the old note must not come
    // back.
    void addingAStaleDeletedNameReplacesIt() {
        LoungeData stored;
        DeviceData stale(u"Table 9"_s);
        stale.notes = u"old"_s;
        stored.devices.insert(u"Table 9"_s, stale);
        stored.deletedDevices.insert(u"Table 9"_s);
        StateFixture f(stored);
        QCOMPARE(failureOf(f->addDevice(u"Table 9"_s, u"Table"_s)), QString());
        QCOMPARE(f->getDeviceData(u"Table 9"_s).notes, QString());
        QVERIFY(!f->deletedDevices().contains(u"Table 9"_s));
    }

    void renameFailures_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << u"Pc 99"_s << u"Pc 100"_s << notFound;
        QTest::newRow("taken") << u"Pc 1"_s << u"Pc 2"_s << exists;
    }
    void renameFailures() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, message);
        StateFixture f;
        // A copy taken before the call, so that a refused rename can be shown to leave the whole
        // map as it was.
        const auto before = f->data().devices;
        QCOMPARE(failureOf(f->renameDevice(from, to)), message);
        QVERIFY(f->data().devices == before);
        QCOMPARE(f.storage->saveRequests(), 0);
    }

    void renameMovesRecordClockAndConsolePrices() {
        StateFixture f;
        // Puts a console into the PC price table as well, to show that a rename moves entries of
        // both tables.
        f->updatePcDevicePrice(u"Arabia 2"_s, 999.0);
        f->startTimer(u"Arabia 2"_s);
        // One second before the rename and one after it make the 2 seconds checked below; a clock
        // started anew under the new name would show 1.
        f->tickSession(u"Arabia 2"_s);
        QCOMPARE(failureOf(f->renameDevice(u"Arabia 2"_s, u"Arabia VIP"_s)), QString());
        QVERIFY(!f->data().devices.contains(u"Arabia 2"_s));
        QVERIFY(!f->hasSessionTimer(u"Arabia 2"_s));
        QVERIFY(f->hasSessionTimer(u"Arabia VIP"_s));
        QCOMPARE(f->getDeviceData(u"Arabia VIP"_s).name, u"Arabia VIP"_s);
        QVERIFY(f->tickSession(u"Arabia VIP"_s));
        QCOMPARE(f->getElapsedTime(u"Arabia VIP"_s), std::chrono::seconds(2));
        QVERIFY(f->isRunning(u"Arabia VIP"_s));
        QCOMPARE(f->getPs4Price(u"Arabia VIP"_s, u"single"_s), 2000.0);
        QVERIFY(!f->data().ps4Prices.contains(u"Arabia 2"_s));
        // Every price of the device goes with it.
        QVERIFY(!f->data().pcPrices.contains(u"Arabia 2"_s));
        QCOMPARE(f->data().pcPrices.value(u"Arabia VIP"_s), 999.0);
        // The renamed default comes back with the next defaults pass.
        f->_ensureDefaultDevices();
        // A rename does not mark the old name as deleted, as a removal does, so the defaults pass
        // finds Arabia 2 missing and creates it again.
        QVERIFY(f->data().devices.contains(u"Arabia 2"_s));
    }

    void renameOntoADeletedName() {
        LoungeData stored;
        DeviceData stale(u"Pc 16"_s);
        stale.notes = u"old"_s;
        stored.devices.insert(u"Pc 16"_s, stale);
        stored.deletedDevices.insert(u"Pc 16"_s);
        // Prices are set up on both sides: the old Pc 16 has a PC price of 4000 that must vanish,
        // and Pc 15 has a table price of 700 that must move.
        stored.pcPrices.insert(u"Pc 16"_s, 4000.0);
        stored.tablePrices.insert(u"Pc 15"_s, 700.0);
        StateFixture f(stored);
        f->startTimer(u"Pc 15"_s);
        f->setNote(u"Pc 15"_s, u"زبون"_s);
        QCOMPARE(failureOf(f->renameDevice(u"Pc 15"_s, u"Pc 16"_s)), QString());
        QVERIFY(!f->deletedDevices().contains(u"Pc 16"_s));
        QVERIFY(f->getDevicesByType(u"PC"_s).contains(u"Pc 16"_s));
        QCOMPARE(f->getDeviceData(u"Pc 16"_s).notes, u"زبون"_s);
        QVERIFY(f->tickSession(u"Pc 16"_s));
        // Reads the map itself, so the second has to be in the stored record. The clock was
        // started before the rename but ticked only after it, hence 1.
        QCOMPARE(f->data().devices.find(u"Pc 16"_s)->elapsedTime, std::chrono::seconds(1));
        // The old device of that name priced nothing of the new one.
        QCOMPARE(f->getPcPrice(u"Pc 16"_s), 1500.0);
        QCOMPARE(f->getTablePrice(u"Pc 16"_s), 700.0);
        // A present name is still refused.
        f->getDeviceData(u"Pc 14"_s);
        // The lookup just above makes sure that Pc 14 is in the map, because looking up an unknown
        // name creates it.
        QCOMPARE(failureOf(f->renameDevice(u"Pc 16"_s, u"Pc 14"_s)), exists);
    }

    void removeDevice() {
        StateFixture f;
        QCOMPARE(failureOf(f->removeDevice(u"Nope"_s)), notFound);
        QCOMPARE(f.storage->saveRequests(), 0);

        f->startTimer(u"Arabia 1"_s);
        // Starting the timer may have counted saves of its own; from here on only the removal is
        // counted.
        f.storage->resetCounts();
        QFuture<void> future = f->removeDevice(u"Arabia 1"_s);
        // These checks come before the event loop runs: clock, price entry and listing are gone as
        // soon as the call returns, and only the future waits for the save.
        QVERIFY(!f->hasSessionTimer(u"Arabia 1"_s));
        QVERIFY(f->deletedDevices().contains(u"Arabia 1"_s));
        QVERIFY(!f->data().ps4Prices.contains(u"Arabia 1"_s));
        QVERIFY(!f->getDevicesByType(u"PS4"_s).contains(u"Arabia 1"_s));
        QTRY_VERIFY(future.isFinished());
        QCOMPARE(failureOf(future), QString());
        QCOMPARE(f.storage->saveRequests(), 1);
        f->_ensureDefaultDevices();
        QVERIFY(!f->data().devices.contains(u"Arabia 1"_s));
    }

    // A device may be deleted only if it is known and has no orders, no running clock and no
    // reservations. The test raises these obstacles in turn and clears the first two again, so
    // that a refusal has one cause.
    void canDeleteDevice() {
        StateFixture f;
        QVERIFY(!f->canDeleteDevice(u"Unknown"_s));
        QVERIFY(f->canDeleteDevice(u"Pc 1"_s));
        f->addOrders(u"Pc 1"_s, {OrderItem{u"tea"_s, 500.0, 1, {}, {}, {}}});
        QVERIFY(!f->canDeleteDevice(u"Pc 1"_s));
        f->resetDevice(u"Pc 1"_s);
        QVERIFY(f->canDeleteDevice(u"Pc 1"_s));
        f->startTimer(u"Pc 1"_s);
        QVERIFY(!f->canDeleteDevice(u"Pc 1"_s));
        f->stopTimer(u"Pc 1"_s);
        QVERIFY(f->canDeleteDevice(u"Pc 1"_s));
        // For a name that is not deleted the reference is to the stored record, so the check below
        // sees the reservation.
        f->getDeviceData(u"Pc 1"_s).reservations.append(ReservationItem{});
        QVERIFY(!f->canDeleteDevice(u"Pc 1"_s));
    }

    void devicesByType_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("expected");
        // The expected order ignores case and goes by number, 1, 2, 10, 20; the name without a
        // number is compared as text and comes last.
        const QStringList pcs = {u"pc 1"_s, u"Pc 2"_s, u"Pc 10"_s, u"pc 20"_s, u"PC x"_s};
        QTest::newRow("PC") << u"PC"_s << pcs;
        QTest::newRow("pc") << u"pc"_s << pcs;
        QTest::newRow("PS4") << u"PS4"_s << QStringList{u"Arabia 1"_s};
        QTest::newRow("ps4") << u"ps4"_s << QStringList{u"Arabia 1"_s};
        // Table x is stored too but marked as deleted, so it is left out of the list.
        QTest::newRow("Table") << u"TABLE"_s << QStringList{u"table 3"_s};
        QTest::newRow("arabia is no kind") << u"Arabia"_s << QStringList{};
        // An empty kind lists nothing; it must not act as a prefix that fits every name.
        QTest::newRow("empty") << QString() << QStringList{};
    }
    void devicesByType() {
        QFETCH(QString, kind);
        QFETCH(QStringList, expected);
        LoungeData stored;
        // The names go in unsorted and in mixed letter case, so the expected order can come only
        // from the sort. The Arabic name belongs to none of the kinds.
        for (const QString& n : {u"Pc 10"_s, u"Table x"_s, u"Pc 2"_s, u"pc 20"_s, u"Arabia 1"_s,
                                 u"table 3"_s, u"pc 1"_s, u"PC x"_s, u"البيع المباشر"_s})
            stored.devices.insert(n, DeviceData(n));
        stored.deletedDevices.insert(u"Table x"_s);
        // No defaults pass: load the stored map as it is.
        auto mem = std::make_unique<MemoryStateStorage>(stored);
        AppState state{std::move(mem)};
        QCOMPARE(state.getDevicesByType(kind), expected);
    }

    // Names made of ASCII letters followed by ASCII digits, with optional blanks around and
    // between, compare by letters and then by number. If either name does not fit, both are
    // compared as text. The order column holds only the sign.
    void naturalSort_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("order");
        QTest::newRow("number, not text") << u"Pc 2"_s << u"Pc 10"_s << -1;
        QTest::newRow("case ignored") << u"Pc 3"_s << u"pc 3"_s << 0;
        QTest::newRow("letters first") << u"Arabia 9"_s << u"Pc 1"_s << -1;
        QTest::newRow("blanks optional") << u"Pc2"_s << u" Pc 10 "_s << -1;
        QTest::newRow("leading zeros") << u"Pc 007"_s << u"Pc 7"_s << 0;
        // Pc 1A does not fit the pattern, so the texts decide: after the common "Pc 1" the letter
        // A sorts behind the digit 0.
        QTest::newRow("off pattern vs Pc 10") << u"Pc 1A"_s << u"Pc 10"_s << 1;
        QTest::newRow("off pattern vs Pc 2") << u"Pc 1A"_s << u"Pc 2"_s << -1;
        QTest::newRow("arabic as text") << u"البيع المباشر"_s << u"Pc 1"_s << 1;
        // The leading blank counts in a text compare and sorts before A; with the blanks trimmed,
        // Zed would come after Abc.
        QTest::newRow("untrimmed text compare") << u" Zed"_s << u"Abc"_s << -1;
        // Both numbers are too large for 64 bits, so they cannot be compared by converting them to
        // such an integer.
        QTest::newRow("huge numbers")
            << u"Pc 99999999999999999999"_s << u"Pc 100000000000000000000"_s << -1;
        QTest::newRow("tab as the blank") << u"Pc\t3"_s << u"Pc 3"_s << 0;
        // 12 is greater than 3. As text the second blank would sort before the 3 and give the
        // opposite sign, so this row shows that several blanks fit the pattern.
        QTest::newRow("two blanks") << u"Pc  12"_s << u"Pc 3"_s << 1;
        // Outside the pattern (compared as text): a no-break space, Arabic-Indic
        // digits, a letter beyond ASCII, no letters, no digits.
        QTest::newRow("no-break space as text") << u"Pc\u00a012"_s << u"Pc 3"_s << 1;
        QTest::newRow("arabic-indic digits as text") << u"Pc ١٢"_s << u"Pc 3"_s << 1;
        // As text the 1 sorts before the 3; read as numbers, 12 and 3 would give the opposite
        // sign. The next row works the same way.
        QTest::newRow("accented letter as text") << u"Pé 12"_s << u"Pé 3"_s << -1;
        QTest::newRow("digits alone as text") << u"12"_s << u"3"_s << -1;
        QTest::newRow("letters alone as text") << u"Pc"_s << u"Pc 3"_s << -1;
    }
    void naturalSort() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, order);
        const int got = AppState::_naturalSort(a, b);
        // Reduces the result to -1, 0 or 1, as only its sign matters: 7 becomes 1 and -7 becomes
        // -1.
        QCOMPARE((got > 0) - (got < 0), order);
        // Swapping the names must flip the sign, and equal names must stay equal; a sort depends
        // on this.
        const int back = AppState::_naturalSort(b, a);
        QCOMPARE((back > 0) - (back < 0), -order);
    }

    // Even a plain read such as getMode stores a new record for an unknown name, but this counts
    // neither as a change to signal nor as one to save.
    void lookupCreatesUnknownNamesQuietly() {
        StateFixture f;
        QSignalSpy spy(f.state.get(), &AppState::changed);
        QCOMPARE(f->getMode(u"البيع المباشر"_s), u"single"_s);
        QVERIFY(f->data().devices.contains(u"البيع المباشر"_s));
        QCOMPARE(spy.count(), 0);
        QCOMPARE(f.storage->saveRequests(), 0);
        QVERIFY(f->getDevicesByType(u"pc"_s).size() == 16);
    }
};

// Creates a core application without a GUI; its event loop is what the QTRY macros run.
QTEST_GUILESS_MAIN(TestDeviceRegistry)
#include "tst_device_registry.moc"
