#include "core/journal/journal.h"
#include "core/journal/journal_recorder.h"
#include "core/journal/sqlite_db.h"
#include "core/state/state_test_helpers.h"

#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <functional>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using Operation = std::function<Recorded(AppState&)>;

OrderItem line(const QString& name, double price, qint64 quantity) {
    const LocalDateTime now = LocalDateTime::now();
    return OrderItem{name, price, quantity, now, now, std::nullopt};
}

// What the money operations may change: the devices involved, whole.
struct Snapshot {
    std::optional<DeviceData> pc1, pc2, walkIn;
    friend bool operator==(const Snapshot&, const Snapshot&) = default;
};

Snapshot snapshot(const AppState& s) {
    const auto get = [&s](const QString& name) -> std::optional<DeviceData> {
        const DeviceData* d = s.data().devices.find(name);
        return d ? std::optional<DeviceData>(*d) : std::nullopt;
    };
    return {get(u"Pc 1"_s), get(u"Pc 2"_s), get(AppState::directSaleName())};
}

} // namespace

Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(JournalEntry::Type)

// Each money operation is recorded before it happens; one the journal could
// not store changes nothing and says why, and once the journal takes entries
// again the same operation is recorded once.
class TestJournalRecorder final : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    int m_case = 0;

private Q_SLOTS:
    void refusedWhileTheJournalCannotStore_data() {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<JournalEntry::Type>("type");
        QTest::newRow("emptying a device")
            << Operation([](AppState& s) { return s.resetDevice(u"Pc 1"_s); })
            << JournalEntry::Type::Session;
        QTest::newRow("saving a walk-in basket") << Operation([](AppState& s) {
            return s.addOrders(AppState::directSaleName(), {line(u"قهوة"_s, 2500, 2)});
        }) << JournalEntry::Type::Sale;
        QTest::newRow("deleting a device's order line")
            << Operation([](AppState& s) { return s.removeOrderByIndex(u"Pc 1"_s, 0); })
            << JournalEntry::Type::Void;
        QTest::newRow("deleting a walk-in line") << Operation([](AppState& s) {
            return s.removeOrder(s.getOrders(AppState::directSaleName()).first());
        }) << JournalEntry::Type::Void;
        QTest::newRow("moving a session")
            << Operation([](AppState& s) { return s.transferDeviceData(u"Pc 1"_s, u"Pc 2"_s); })
            << JournalEntry::Type::Transfer;
        QTest::newRow("paying time up front")
            << Operation([](AppState& s) { return s.startPrepaid(u"Pc 2"_s, 3600, 1500); })
            << JournalEntry::Type::Prepaid;
    }
    void refusedWhileTheJournalCannotStore() {
        QFETCH(Operation, operation);
        QFETCH(JournalEntry::Type, type);
        const QString folder = m_tmp.filePath(QString::number(++m_case));
        StateFixture state;
        AppState& s = *state;
        Journal journal(folder);
        QVERIFY(journal.load());
        JournalRecorder recorder(s, journal);
        s.getDeviceData(u"Pc 1"_s).elapsedTime = 3600s;
        s.addOrders(u"Pc 1"_s, {line(u"شاي بالحليب"_s, 2000, 2)});
        s.setNote(u"Pc 1"_s, u"2*500 بيبسي"_s);
        QVERIFY(s.addOrders(AppState::directSaleName(), {line(u"كيك"_s, 1250, 1)}));
        const qint64 before = journal.count();
        const Snapshot was = snapshot(s);

        // Another program holds the journal's write lock.
        {
            SqliteDb other(journal.path(), SqliteDb::Mode::OpenExisting);
            other.exec("BEGIN IMMEDIATE");
            const Recorded refused = operation(s);
            QVERIFY(!refused);
            QVERIFY2(refused.message().startsWith(
                         u"تعذر تسجيل العملية في سجل المبيعات: قاعدة البيانات مقفلة"_s),
                     qPrintable(refused.message()));
            QVERIFY(snapshot(s) == was);
            QCOMPARE(journal.count(), before);
            other.exec("ROLLBACK");
        }

        const Recorded done = operation(s);
        QVERIFY(done);
        QVERIFY(done.failure.isEmpty());
        QVERIFY(!(snapshot(s) == was));
        QCOMPARE(journal.count(), before + 1);
        QCOMPARE(journal.entriesAfter(before, 5).first().type, type);
    }

    // Nothing to record, nothing to refuse: a device with nothing on it is
    // emptied, a move to itself or an index past the end changes nothing.
    void nothingToRecordIsNotRefused() {
        const QString folder = m_tmp.filePath(QString::number(++m_case));
        StateFixture state;
        AppState& s = *state;
        Journal journal(folder);
        QVERIFY(journal.load());
        JournalRecorder recorder(s, journal);
        SqliteDb other(journal.path(), SqliteDb::Mode::OpenExisting);
        other.exec("BEGIN IMMEDIATE");
        s.setCustomerCount(u"Pc 4"_s, 3);
        QVERIFY(s.resetDevice(u"Pc 4"_s));
        QCOMPARE(s.getCustomerCount(u"Pc 4"_s), 1);
        QVERIFY(s.removeOrderByIndex(u"Pc 4"_s, 3));
        QVERIFY(s.transferDeviceData(u"Pc 4"_s, u"Pc 4"_s));
        other.exec("ROLLBACK");
        QCOMPARE(journal.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestJournalRecorder)
#include "tst_journal_recorder.moc"
