#include "core/state/app_state.h"
#include "core/state/memory_state_storage.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

// Construction with empty storage: the default devices, one save.
class TestAppStateSmoke final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstStart() {
        auto* storage = new MemoryStateStorage;
        AppState state{std::unique_ptr<StateStorage>(storage)};
        QCOMPARE(state.data().devices.size(), 30);
        QCOMPARE(state.data().devices.keys().first(), u"Pc 1"_s);
        QCOMPARE(state.data().devices.keys().last(), u"Table 6"_s);
        QCOMPARE(storage->saveRequests(), 1);
        QCOMPARE(storage->loads(), 1);
        QCOMPARE(storage->autoSaveStarts(), 1);
        QCOMPARE(state.getDevicesByType(u"PS4"_s).size(), 8);
        QSignalSpy spy(&state, &AppState::changed);
        state.setNote(u"Pc 1"_s, u"x"_s);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(storage->saveRequests(), 2);
    }
};

QTEST_GUILESS_MAIN(TestAppStateSmoke)
#include "tst_app_state_smoke.moc"
