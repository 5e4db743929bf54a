#include "core/state/app_state.h"
#include "core/storage/atomic_file.h"
#include "core/storage/box/box_store.h"
#include "core/storage/data_persistence_manager.h"
#include "core/storage/preferences.h"
#include "core/storage/state_store.h"
#include "core/storage/storage_health.h"
#include "support/json_to_string.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <limits>
#include <thread>

using namespace Qt::StringLiterals;
using nlohmann::ordered_json;

namespace {

constexpr qint64 boxTime = 1718000000000;

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

ordered_json device(const char* name, qint64 seconds = 0, bool running = false) {
    ordered_json d = ordered_json::object();
    d["name"] = name;
    d["elapsedTime"] = seconds;
    d["isRunning"] = running;
    d["orders"] = ordered_json::array();
    return d;
}

// A small stored document; pcPrice carries a marker to tell copies apart.
ordered_json document(double marker) {
    ordered_json doc = ordered_json::object();
    doc["devices"] = ordered_json::object();
    doc["devices"]["Pc 1"] = device("Pc 1");
    doc["devices"]["VIP 1"] = device("VIP 1");
    doc["pcPrice"] = marker;
    doc["orderPrices"] = ordered_json::object({{"شاي", 500.0}});
    doc["deletedDevices"] = ordered_json::array({"Pc 2"});
    doc["isDarkMode"] = false;
    return doc;
}

QByteArray wrapper(qint64 ts, const ordered_json& doc) {
    ordered_json w = ordered_json::object();
    w["timestamp"] = ts;
    w["data"] = doc;
    return QByteArray::fromStdString(w.dump());
}

#ifndef Q_OS_WIN
// A file layer whose flushes wait, once armed, until the test lets them go
// (at most 30 s, which the test counts as a failure).
class HeldFlushes final : public atomicfile::SystemCalls {
public:
    int flushData(int fd) override {
        if (armed.exchange(false)) {
            flushedOn = QThread::currentThread();
            entered.release();
            if (!letGo.tryAcquire(1, 30000))
                gaveUp = true;
        }
        return atomicfile::SystemCalls::flushData(fd);
    }
    std::atomic<bool> armed = false;
    std::atomic<bool> gaveUp = false;
    std::atomic<QThread*> flushedOn = nullptr;
    QSemaphore entered;
    QSemaphore letGo;
};
#endif

} // namespace

class TestStateStore final : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Preferences> m_prefs;
    std::unique_ptr<DataPersistenceManager> m_dpm;
    std::unique_ptr<BoxStore> m_boxes;
    StateStore* m_store = nullptr;

    QString path(const QString& name) const { return m_dir->filePath(name); }
    QString boxDir() const { return path(u"safe_data_1"_s); }

    std::unique_ptr<AppState> makeState(bool fixedBoxTime = false) {
        auto store = std::make_unique<StateStore>(*m_dpm, *m_boxes, m_prefs.get());
        store->setLockRetryDelayMs(200);
        if (fixedBoxTime)
            store->setBoxNameClock([] { return boxTime; });
        m_store = store.get();
        return std::make_unique<AppState>(std::move(store));
    }

    ordered_json mainFileData() const {
        const QByteArray bytes = readFile(path(u"veltra_gaming_backup.json"_s));
        if (bytes.isEmpty())
            return {};
        return ordered_json::parse(bytes.toStdString()).at("data");
    }

    // Runs the event loop until every requested save has ended.
    void settle(AppState& state, QFuture<void> future) {
        QTRY_VERIFY_WITH_TIMEOUT(future.isFinished(), 5000);
        QVERIFY(!state.isSaving());
    }

private Q_SLOTS:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init() {
        StorageHealth::instance().dismissNotice();
        m_dir = std::make_unique<QTemporaryDir>();
        m_prefs = makeMemoryPreferences();
        m_dpm = std::make_unique<DataPersistenceManager>(m_dir->path(), m_prefs.get());
        m_boxes = std::make_unique<BoxStore>();
        m_boxes->init(boxDir());
    }

    void cleanup() {
        LocalDateTime::setNowSourceForTesting({});
        m_boxes.reset();
    }

    // First start with nothing stored: defaults, one save to every layer, the
    // eleven box keys as texts and one truth value.
    void firstStartSavesDefaults() {
        auto state = makeState();
        QTRY_VERIFY(m_store->isLoaded());
        QCOMPARE(state->devices().size(), 30);
        settle(*state, m_store->_saveToPrefs());
        const ordered_json data = mainFileData();
        QCOMPARE(data.at("devices").size(), size_t(30));
        QVERIFY(data.contains("lastSaveTime"));

        const auto box = m_boxes->box(m_store->currentBoxName());
        QVERIFY(box);
        QVERIFY(box->name().startsWith(u"safedevicesbox_"_s));
        for (const char* key : StateStore::boxKeys) {
            const auto v = box->get(QString::fromLatin1(key));
            QVERIFY2(v, key);
            if (QByteArray(key) == "isDarkMode")
                QVERIFY(v->isBool() && v->toBool());
            else
                QVERIFY2(v->isText(), key);
        }
        QCOMPARE(box->get(u"completedMonthsData"_s)->toText(), u"[]"_s);
        QVERIFY(box->get(u"pricesData"_s)
                    ->toText()
                    .startsWith(u"{\"pcPrice\":1500.0,\"ps4Prices\":"_s));
        // The preferences copy is written only when the box fails.
        QVERIFY(!m_prefs->contains(u"devicesData_backup"_s));
    }

#ifndef Q_OS_WIN
    // A save waits for the disk on its own thread: while its flush is held,
    // the window's thread goes on (its events run, the state changes), and
    // what reaches the file is the state of the moment the save began.
    void saveWaitsForTheDiskOffTheWindowsThread() {
        HeldFlushes disk;
        m_dpm->setSystemCalls(&disk);
        auto state = makeState();
        QTRY_VERIFY(m_store->isLoaded());
        settle(*state, m_store->_saveToPrefs());

        state->setNote(u"Pc 1"_s, u"قبل الحفظ"_s);
        disk.armed = true;
        QFuture<void> saving = m_store->_saveToPrefs();
        QTRY_VERIFY_WITH_TIMEOUT(disk.entered.available() > 0, 30000);
        // The flush is held on the writer; this thread runs on.
        QVERIFY(disk.flushedOn.load() != QThread::currentThread());
        bool ran = false;
        QTimer::singleShot(0, this, [&ran] { ran = true; });
        QTRY_VERIFY(ran);
        // The change's own save waits until this one is read back.
        m_store->holdSaves();
        state->setNote(u"Pc 1"_s, u"بعد الحفظ"_s);
        QVERIFY(!saving.isFinished());
        disk.letGo.release();
        settle(*state, saving);
        QVERIFY2(!disk.gaveUp, "the save waited for the window's thread");
        const QByteArray file = QByteArray::fromStdString(mainFileData().dump());
        QVERIFY(file.contains(u"قبل الحفظ"_s.toUtf8()));
        QVERIFY(!file.contains(u"بعد الحفظ"_s.toUtf8()));
        m_store->releaseSaves();
        m_dpm->setSystemCalls(nullptr);
    }

    // Quitting while a save waits for the disk: the final save comes after
    // it and holds what was changed since, so nothing is lost.
    void quitDuringASaveLosesNothing() {
        HeldFlushes disk;
        m_dpm->setSystemCalls(&disk);
        auto state = makeState();
        QTRY_VERIFY(m_store->isLoaded());
        settle(*state, m_store->_saveToPrefs());
        state->setNote(u"Pc 1"_s, u"أول"_s);
        disk.armed = true;
        QFuture<void> saving = m_store->_saveToPrefs();
        QTRY_VERIFY_WITH_TIMEOUT(disk.entered.available() > 0, 30000);
        state->setNote(u"Pc 2"_s, u"آخر ما كُتب"_s);
        // The disk answers while the exit waits for it.
        std::thread disk_answers([&disk] { disk.letGo.release(); });
        m_store->dispose();
        disk_answers.join();
        QVERIFY(!disk.gaveUp);
        QTRY_VERIFY(saving.isFinished());
        const QByteArray file = QByteArray::fromStdString(mainFileData().dump());
        QVERIFY(file.contains(u"أول"_s.toUtf8()));
        QVERIFY(file.contains(u"آخر ما كُتب"_s.toUtf8()));
        m_dpm->setSystemCalls(nullptr);
    }
#endif

    // Held saves (the program's start, until its first frame) write nothing
    // until released, then one save serves them all; an emergency save is
    // never held, and a held save does not keep the exit waiting.
    void heldSavesRunOnRelease() {
        auto store = std::make_unique<StateStore>(*m_dpm, *m_boxes, m_prefs.get());
        m_store = store.get();
        store->holdSaves();
        auto state = std::make_unique<AppState>(std::move(store));
        QTRY_VERIFY(m_store->isLoaded());
        QFuture<void> held = m_store->_saveToPrefs();
        QTest::qWait(100);
        QVERIFY(!held.isFinished());
        QVERIFY(!QFileInfo::exists(path(u"veltra_gaming_backup.json"_s)));

        m_store->releaseSaves();
        settle(*state, held);
        QCOMPARE(mainFileData().at("devices").size(), size_t(30));
        QCOMPARE(m_boxes->box(m_store->currentBoxName())->get(u"completedMonthsData"_s)->toText(),
                 u"[]"_s);

        m_store->holdSaves();
        state->setNote(u"Pc 1"_s, u"شاي بالحليب"_s);
        QFuture<void> second = m_store->_saveToPrefs();
        m_store->_emergencySave();
        QCOMPARE(mainFileData().at("devices").at("Pc 1").at("notes").get<std::string>(),
                 std::string("شاي بالحليب"));
        QVERIFY(!second.isFinished());
        state->dispose();
        QVERIFY(second.isFinished());
    }

    // Requests made before a save runs are served by that one save.
    void requestsCoalesce() {
        auto state = makeState();
        settle(*state, m_store->_saveToPrefs());
        const auto box = m_boxes->box(m_store->currentBoxName());
        const qint64 size = box->logSize();
        state->setNote(u"Pc 1"_s, u"a"_s);
        QFuture<void> first = m_store->_saveToPrefs();
        QFuture<void> second = m_store->_saveToPrefs();
        settle(*state, second);
        QVERIFY(first.isFinished());
        // setNote's own request, and the two above: one set of eleven puts.
        QCOMPARE(box->staleCount(), 11);
        QVERIFY(box->logSize() > size);
        QCOMPARE(mainFileData().at("devices").at("Pc 1").at("notes").get<std::string>(),
                 std::string("a"));
    }

    void loadDocumentPath() {
        ordered_json doc = document(1234.0);
        doc["devices"]["Pc 1"] = device("Pc 1", 125, true);
        writeFile(path(u"veltra_gaming_backup.json"_s), wrapper(100, doc));
        auto state = makeState();
        QVERIFY(m_store->isLoaded());
        QCOMPARE(state->pcPrice(), 1234.0);
        // Running sessions go on from their stored time.
        QVERIFY(state->hasSessionTimer(u"Pc 1"_s));
        QCOMPARE(state->getElapsedTime(u"Pc 1"_s), std::chrono::seconds(125));
        QCOMPARE(state->isDarkMode(), false);
        QVERIFY(state->deletedDevices().contains(u"Pc 2"_s));
        // The document path runs no default-device creation.
        QCOMPARE(state->devices().size(), 2);
        QCOMPARE(state->orderPrices().value(u"شاي"_s), 500.0);
    }

    void loadDocumentDefaults() {
        ordered_json doc = ordered_json::object();
        doc["devices"] = ordered_json::object({{"Pc 1", device("Pc 1")}});
        writeFile(path(u"veltra_gaming_backup.json"_s), wrapper(100, doc));
        auto state = makeState();
        QCOMPARE(state->pcPrice(), 1500.0);
        QVERIFY(state->deletedDevices().isEmpty());
        QCOMPARE(state->isDarkMode(), true);
        QCOMPARE(state->ps4Prices().size(), 8); // untouched initial table
    }

    // The box path reads a box that exists under the name the store opens,
    // adds to the catalogue prices and names, and empties the deleted set
    // when the box has none.
    void loadBoxPath() {
        {
            BoxStore other;
            other.init(boxDir());
            auto box = other.openBox(u"safeDevicesBox_"_s + QString::number(boxTime));
            ordered_json devices = ordered_json::object({{"VIP 1", device("VIP 1", 60, true)}});
            box->put(u"devicesData"_s, BoxValue::fromText(QString::fromStdString(devices.dump())));
            box->put(u"pricesData"_s,
                     BoxValue::fromText(u"{\"pcPrice\":1750,\"pcPrices\":{\"Pc 1\":2500.0}}"_s));
            box->put(u"orderPricesData"_s, BoxValue::fromText(u"{\"قهوة\":1000}"_s));
            box->put(u"completedMonthsData"_s, BoxValue::fromText(u"[\"2024-01\"]"_s));
            box->put(u"isDarkMode"_s, BoxValue::fromBool(false));
            box->close();
        }
        auto state = makeState(true);
        QVERIFY(m_store->isLoaded());
        QCOMPARE(state->pcPrice(), 1750.0);
        QCOMPARE(state->pcPrices().value(u"Pc 1"_s), 2500.0);
        QCOMPARE(state->orderPrices().value(u"قهوة"_s), 1000.0);
        QVERIFY(state->completedMonths().contains(u"2024-01"_s));
        QCOMPARE(state->isDarkMode(), false);
        QVERIFY(state->hasSessionTimer(u"VIP 1"_s));
        QCOMPARE(state->devices().size(), 31); // VIP 1 and the defaults
        QVERIFY(state->deletedDevices().isEmpty());
    }

    void loadPreferencesPath_data() {
        QTest::addColumn<QString>("prices");
        QTest::addColumn<double>("pcPrice");
        QTest::addColumn<bool>("vipLoaded");
        QTest::newRow("float price") << u"{\"pcPrice\":1800.0}"_s << 1800.0 << true;
        QTest::newRow("missing price") << u"{}"_s << 1500.0 << true;
        // An integer-form price fails the fallback: devices read before it stay.
        QTest::newRow("integer price") << u"{\"pcPrice\":1800}"_s << 1500.0 << true;
        QTest::newRow("not json") << u"{"_s << 1500.0 << true;
    }
    void loadPreferencesPath() {
        QFETCH(QString, prices);
        QFETCH(double, pcPrice);
        QFETCH(bool, vipLoaded);
        // The box store cannot be used at all: its home is a file.
        writeFile(path(u"blocker"_s), "x");
        m_boxes->init(path(u"blocker/sub"_s));
        const ordered_json devices = ordered_json::object({{"VIP 1", device("VIP 1")}});
        m_prefs->setString(u"devicesData_backup"_s, QString::fromStdString(devices.dump()));
        m_prefs->setString(u"pricesData_backup"_s, prices);
        m_prefs->setBool(u"isDarkMode_backup"_s, false);
        auto state = makeState();
        QVERIFY(m_store->isLoaded());
        QCOMPARE(state->pcPrice(), pcPrice);
        QCOMPARE(state->devices().contains(u"VIP 1"_s), vipLoaded);
        QCOMPARE(state->devices().size(), 31);
    }

    // Damaged stored copies: the program never crashes, the copy named loads,
    // and nothing readable is replaced by a state that was not loaded.
    void damagedInputs_data() {
        QTest::addColumn<QByteArray>("prefsCopy"); // empty: absent
        QTest::addColumn<QByteArray>("mainFile");
        QTest::addColumn<QByteArray>("emergencyFile");
        QTest::addColumn<bool>("emergencyIsFolder");
        QTest::addColumn<double>("expectedPcPrice"); // 0: defaults (nothing applied)
        // The cashier is told when a copy was refused (the preferences copy,
        // the main file, an emergency file): it may have held later changes.
        QTest::addColumn<bool>("told");
        const QByteArray good100 = wrapper(100, document(1100.0));
        const QByteArray good200 = wrapper(200, document(1200.0));
        const QByteArray good300 = wrapper(300, document(1300.0));
        QTest::newRow("torn main file") << good100 << good300.left(good300.size() / 2)
                                        << QByteArray() << false << 1100.0 << true;
        QTest::newRow("main file not json") << good100 << QByteArray("\xef\xbb\xbfnot json at all")
                                            << QByteArray() << false << 1100.0 << true;
        QTest::newRow("preference copy not json")
            << QByteArray("{\"timestamp\":") << good200 << QByteArray() << false << 1200.0 << true;
        QTest::newRow("emergency file garbage")
            << good100 << good200 << QByteArray("\x01\x02garbage") << false << 1200.0 << true;
        QTest::newRow("unreadable directory entry")
            << good100 << good200 << QByteArray() << true << 1200.0 << false;
        QTest::newRow("all damaged")
            << QByteArray("x") << QByteArray("{") << QByteArray("[") << false << 0.0 << true;
    }
    void damagedInputs() {
        QFETCH(QByteArray, prefsCopy);
        QFETCH(QByteArray, mainFile);
        QFETCH(QByteArray, emergencyFile);
        QFETCH(bool, emergencyIsFolder);
        QFETCH(double, expectedPcPrice);
        QFETCH(bool, told);
        if (!prefsCopy.isEmpty())
            m_prefs->setString(u"veltra_gaming_backup_data"_s, QString::fromUtf8(prefsCopy));
        if (!mainFile.isEmpty())
            writeFile(path(u"veltra_gaming_backup.json"_s), mainFile);
        if (!emergencyFile.isEmpty())
            writeFile(path(u"emergency_backup_999.json"_s), emergencyFile);
        if (emergencyIsFolder)
            QVERIFY(QDir(m_dir->path()).mkdir(u"emergency_backup_5000.json"_s));

        auto state = makeState();
        QVERIFY(m_store->isLoaded());
        const QString notice = StorageHealth::instance().notice();
        QCOMPARE(notice.startsWith(u"تعذرت قراءة نسخة من البيانات المحفوظة"_s), told);
        if (told)
            QVERIFY2(notice.contains(expectedPcPrice > 0 ? u"وحُمّلت النسخة المحفوظة في "_s
                                                         : u"ولم تُحمّل أي نسخة أخرى"_s),
                     qPrintable(notice));
        if (expectedPcPrice > 0) {
            QCOMPARE(state->pcPrice(), expectedPcPrice);
            QVERIFY(state->devices().contains(u"VIP 1"_s));
        } else {
            QCOMPARE(state->pcPrice(), 1500.0);
            QCOMPARE(state->devices().size(), 30);
        }
        // The first save writes what was loaded.
        settle(*state, m_store->_saveToPrefs());
        QCOMPARE(mainFileData().at("pcPrice").get<double>(),
                 expectedPcPrice > 0 ? expectedPcPrice : 1500.0);
        // Every copy that did not decode is kept, byte for byte, beside the
        // main file (the damaged emergency file moves there).
        QStringList damaged;
        for (const QByteArray& bytes : {prefsCopy, mainFile, emergencyFile}) {
            if (!bytes.isEmpty() && !ordered_json::accept(bytes.toStdString()))
                damaged << QString::fromLatin1(bytes.toBase64());
        }
        QStringList kept;
        for (const QString& name :
             QDir(m_dir->path()).entryList({u"veltra_gaming_backup_rejected_*.json"_s}))
            kept << QString::fromLatin1(readFile(path(name)).toBase64());
        damaged.sort();
        kept.sort();
        QCOMPARE(kept, damaged);
        if (!emergencyFile.isEmpty() && ordered_json::accept(emergencyFile.toStdString()))
            QCOMPARE(readFile(path(u"emergency_backup_999.json"_s)), emergencyFile);
    }

    // A newest document that reads as JSON but holds a device of the wrong
    // shape: the next-newest copy is loaded (not the defaults), and the
    // rejected document is kept readable beside the main file.
    void wrongTypedDeviceIsKept() {
        ordered_json bad = document(1400.0);
        bad["devices"]["Pc 1"]["elapsedTime"] = "12";
        const QByteArray badBytes = wrapper(300, bad);
        writeFile(path(u"veltra_gaming_backup.json"_s), badBytes);
        m_prefs->setString(u"veltra_gaming_backup_data"_s,
                           QString::fromUtf8(wrapper(100, document(1100.0))));
        auto state = makeState();
        QVERIFY(m_store->isLoaded());
        QCOMPARE(state->data().pcPrice, 1100.0);
        QCOMPARE(state->devices().size(), 2);
        // The refused main file was the newer save: the cashier reads from
        // which save the loaded data comes.
        QVERIFY(StorageHealth::instance().notice().endsWith(
            QDateTime::fromMSecsSinceEpoch(100).toString(u"yyyy/MM/dd HH:mm"_s) +
            u": راجع ما أُدخل بعد هذا الوقت."_s));
        settle(*state, m_store->_saveToPrefs());
        const QStringList kept =
            QDir(m_dir->path()).entryList({u"veltra_gaming_backup_rejected_*.json"_s});
        QCOMPARE(kept.size(), 1);
        const ordered_json keptDoc =
            ordered_json::parse(readFile(path(kept.first())).toStdString());
        QCOMPARE(keptDoc, bad);
    }

    // The newest copy sets keys the older one lacks, then is refused on a
    // later key: nothing of it stays in the state the older copy loads into.
    void aRefusedCopyLeavesNothingBehind() {
        ordered_json bad = document(1400.0);
        bad["pcPrices"] = ordered_json::object({{"Pc 1", 4000.0}});
        bad["tablePrices"] = ordered_json::object({{"Table 1", 2750.0}});
        bad["todayExpenses"] = ordered_json::array({{{"type", "كهرباء"},
                                                     {"amount", 3000.0},
                                                     {"description", "مولدة"},
                                                     {"date", "2024-03-05T10:00:00.000"}}});
        bad["debts"] = ordered_json::array(
            {{{"name", "أبو علي"}, {"amount", 2500.0}, {"date", "2024-03-05T10:00:00.000"}}});
        bad["completedMonths"] = ordered_json::array({"2024-02"});
        bad["isDarkMode"] = "نعم"; // read last: the copy is refused here
        writeFile(path(u"veltra_gaming_backup.json"_s), wrapper(300, bad));
        m_prefs->setString(u"veltra_gaming_backup_data"_s,
                           QString::fromUtf8(wrapper(100, document(1100.0))));
        auto state = makeState();
        QVERIFY(m_store->isLoaded());
        const LoungeData& d = state->data();
        QCOMPARE(d.pcPrice, 1100.0);
        QVERIFY(!d.pcPrices.contains(u"Pc 1"_s) || d.pcPrices.value(u"Pc 1"_s) != 4000.0);
        QVERIFY(!d.tablePrices.contains(u"Table 1"_s) ||
                d.tablePrices.value(u"Table 1"_s) != 2750.0);
        QVERIFY(d.todayExpenses.isEmpty());
        QVERIFY(d.debts.isEmpty());
        QVERIFY(d.completedMonths.isEmpty());
        QCOMPARE(d.isDarkMode, false);
        // Nor in what the next save writes.
        settle(*state, m_store->_saveToPrefs());
        const ordered_json saved = mainFileData();
        QCOMPARE(saved.at("debts").size(), 0u);
        QCOMPARE(saved.at("todayExpenses").size(), 0u);
        QVERIFY(!saved.at("pcPrices").contains("Pc 1") ||
                saved.at("pcPrices").at("Pc 1").get<double>() != 4000.0);
    }

    // A number too large for a double reads as infinity, which no save could
    // store again: the document is refused like a wrongly typed one, and kept.
    void numberBeyondDoubleIsRefused_data() {
        QTest::addColumn<QByteArray>("replace");
        QTest::addColumn<QByteArray>("with");
        QTest::newRow("default price")
            << QByteArray("\"pcPrice\":1400.0") << QByteArray("\"pcPrice\":1e400");
        QTest::newRow("catalogue price") << QByteArray("500.0") << QByteArray("-1e999");
        QTest::newRow("order line") << QByteArray("\"orders\":[]")
                                    << QByteArray("\"orders\":[{\"name\":\"شاي\",\"price\":"
                                                  "1e400,\"quantity\":1,\"firstOrderTime\":"
                                                  "\"2024-03-05T10:00:00.000\",\"lastOrderTime\":"
                                                  "\"2024-03-05T10:00:00.000\",\"notes\":null}]");
        QTest::newRow("debt") << QByteArray("\"deletedDevices\"")
                              << QByteArray("\"debts\":[{\"name\":\"علي\",\"amount\":2e308,"
                                            "\"date\":\"2024-03-05T10:00:00.000\"}],"
                                            "\"deletedDevices\"");
    }
    void numberBeyondDoubleIsRefused() {
        QFETCH(QByteArray, replace);
        QFETCH(QByteArray, with);
        QByteArray bytes = wrapper(300, document(1400.0));
        QVERIFY(bytes.contains(replace));
        bytes.replace(bytes.indexOf(replace), replace.size(), with);
        writeFile(path(u"veltra_gaming_backup.json"_s), bytes);
        auto state = makeState();
        QVERIFY(m_store->isLoaded());
        QCOMPARE(state->devices().size(), 30);
        QCOMPARE(state->pcPrice(), 1500.0);
        settle(*state, m_store->_saveToPrefs());
        QCOMPARE(mainFileData().at("pcPrice").get<double>(), 1500.0);
        QCOMPARE(QDir(m_dir->path()).entryList({u"veltra_gaming_backup_rejected_*.json"_s}).size(),
                 1);
    }

    // Another process holds the box: the save waits, tries an emergency box,
    // then writes the preferences copy; the saving flag ends clear. Saves
    // requested while the load is still waiting for the box are held.
    void lockedBoxFallsBack() {
        BoxStore other;
        other.init(boxDir());
        auto held1 = other.openBox(u"safeDevicesBox_"_s + QString::number(boxTime));
        auto held2 = other.openBox(u"emergencyBox_"_s + QString::number(boxTime));
        const ordered_json devices = ordered_json::object({{"VIP 1", device("VIP 1")}});
        m_prefs->setString(u"devicesData_backup"_s, QString::fromStdString(devices.dump()));

        auto state = makeState(true);
        QVERIFY(!m_store->isLoaded()); // waiting 200 ms for the emergency box
        QFuture<void> early = m_store->_saveToPrefs();
        QTest::qWait(50);
        QVERIFY(!QFileInfo::exists(path(u"veltra_gaming_backup.json"_s)));
        QVERIFY(!state->isSaving());
        QTRY_VERIFY(m_store->isLoaded());
        QVERIFY(state->devices().contains(u"VIP 1"_s));
        settle(*state, early);
        // The held save wrote the loaded state, not the unloaded one.
        QVERIFY(mainFileData().at("devices").contains("VIP 1"));

        m_prefs->remove(u"devicesData_backup"_s);
        state->setNote(u"VIP 1"_s, u"late"_s);
        QElapsedTimer waited;
        waited.start();
        settle(*state, m_store->_saveToPrefs());
        QVERIFY(waited.elapsed() >= 190);
        QVERIFY(m_store->currentBoxName().isEmpty());
        const auto backup = m_prefs->getString(u"devicesData_backup"_s);
        QVERIFY(backup);
        QVERIFY(backup->contains(u"late"_s));
        QVERIFY(m_prefs->getString(u"pricesData_backup"_s));
        QCOMPARE(m_prefs->getBool(u"isDarkMode_backup"_s), std::optional<bool>(true));

        // With only the first name locked, the emergency box takes the keys.
        held2->close();
        settle(*state, m_store->_saveToPrefs());
        QCOMPARE(m_store->currentBoxName(), u"emergencybox_"_s + QString::number(boxTime));
        QVERIFY(m_boxes->box(m_store->currentBoxName())->containsKey(u"devicesData"_s));
    }

    void autoSaveOnlyWhenStale() {
        auto state = makeState();
        settle(*state, m_store->_saveToPrefs());
        const LocalDateTime saved = m_store->lastSaveTime();
        const auto box = m_boxes->box(m_store->currentBoxName());
        const qint64 size = box->logSize();
        LocalDateTime::setNowSourceForTesting([saved] { return saved + std::chrono::seconds(20); });
        m_store->autoSaveTick();
        QTest::qWait(20);
        QCOMPARE(box->logSize(), size);
        LocalDateTime::setNowSourceForTesting([saved] { return saved + std::chrono::seconds(26); });
        m_store->autoSaveTick();
        QTRY_VERIFY(box->logSize() > size);
        QTRY_VERIFY(!state->isSaving());
    }

    void disposeSavesAndCloses() {
        auto state = makeState();
        settle(*state, m_store->_saveToPrefs());
        const QString boxName = m_store->currentBoxName();
        state->setNote(u"Pc 1"_s, u"last words"_s);
        state->dispose();
        const ordered_json data = mainFileData();
        QCOMPARE(data.at("emergencySave").get<bool>(), true);
        QCOMPARE(data.at("devices").at("Pc 1").at("notes").get<std::string>(),
                 std::string("last words"));
        QVERIFY(!m_boxes->isBoxOpen(boxName));
        // Nothing is written after the final save; a request still completes.
        const QByteArray before = readFile(path(u"veltra_gaming_backup.json"_s));
        QFuture<void> after = m_store->_saveToPrefs();
        QVERIFY(after.isFinished());
        QTest::qWait(20);
        QCOMPARE(readFile(path(u"veltra_gaming_backup.json"_s)), before);
    }

    // The very same ledger entry twice in a list (added twice): every layer
    // gets valid JSON with both, also on the saves after the first, which
    // reuse the entry's text.
    void sameEntryTwiceInALedger() {
        auto state = makeState();
        settle(*state, m_store->_saveToPrefs());
        const LedgerEntry entry = LedgerEntry::expense(
            u"شاي بالحليب"_s, 1e15, u"نرگيلة (تفاحتين)"_s, LocalDateTime(2024, 3, 5, 10));
        state->addExpense(entry);
        settle(*state, m_store->_saveToPrefs());
        state->addExpense(entry);
        state->addDebt(u"علي"_s, 750.0);
        settle(*state, m_store->_saveToPrefs());
        state->addRevenue(LedgerEntry::revenue(1e-7, u"إيراد يوم الخميس"_s, LocalDateTime::now()));
        settle(*state, m_store->_saveToPrefs());

        const ordered_json data = mainFileData();
        QCOMPARE(data.at("todayExpenses").size(), size_t(2));
        QCOMPARE(data.at("todayExpenses").at(1), entry.json());
        const auto box = m_boxes->box(m_store->currentBoxName());
        const ordered_json boxed =
            ordered_json::parse(box->get(u"todayExpensesData"_s)->toText().toStdString());
        QCOMPARE(boxed, data.at("todayExpenses"));
        QCOMPARE(m_prefs->getString(u"veltra_gaming_backup_data"_s)->toUtf8(),
                 readFile(path(u"veltra_gaming_backup.json"_s)));
        // The amounts in the program's own number form.
        const QByteArray text = readFile(path(u"veltra_gaming_backup.json"_s));
        QVERIFY(text.contains("\"amount\":1000000000000000.0,"));
        QVERIFY(text.contains("\"amount\":1e-7,"));
        state->dispose();

        // A restart reads both entries back.
        m_boxes = std::make_unique<BoxStore>();
        m_boxes->init(path(u"safe_data_2"_s));
        auto again = makeState();
        QCOMPARE(again->todayExpenses().size(), 2);
        QCOMPARE(again->todayExpenses().at(0).json(), entry.json());
        QCOMPARE(again->manualRevenues().first().amount(), 1e-7);
    }

    // A value that is not a finite number reached the state behind the
    // setters' back: the save writes it nowhere. The main file, the box and
    // the preferences keep the last good copies, and the next good save
    // goes through again.
    void nonFiniteValueKeepsOlderCopies_data() {
        QTest::addColumn<int>("where");
        QTest::newRow("default hourly price") << 0;
        QTest::newRow("pc price") << 1;
        QTest::newRow("console price") << 2;
        QTest::newRow("catalogue price") << 3;
        QTest::newRow("order line price") << 4;
        QTest::newRow("debt amount") << 5;
    }
    void nonFiniteValueKeepsOlderCopies() {
        QFETCH(int, where);
        auto state = makeState();
        state->addDebt(u"علي"_s, 750.0);
        settle(*state, m_store->_saveToPrefs());
        const QByteArray mainBefore = readFile(path(u"veltra_gaming_backup.json"_s));
        const auto box = m_boxes->box(m_store->currentBoxName());
        const qint64 boxBefore = box->logSize();

        const double bad = where % 2 ? std::numeric_limits<double>::quiet_NaN()
                                     : std::numeric_limits<double>::infinity();
        LoungeData& d = state->dataForStore();
        switch (where) {
        case 0:
            d.pcPrice = bad;
            break;
        case 1:
            d.pcPrices.insert(u"Pc 1"_s, bad);
            break;
        case 2:
            d.ps4Prices.find(u"Arabia 1"_s)->insert(u"multi"_s, bad);
            break;
        case 3:
            d.orderPrices.insert(u"شاي بالحليب"_s, -bad);
            break;
        case 4: {
            OrderItem line{u"شاي بالحليب"_s,     bad, 2, LocalDateTime::now(),
                           LocalDateTime::now(), {}};
            d.devices.find(u"Pc 3"_s)->orders.append(line);
            break;
        }
        case 5:
            d.debts.append(LedgerEntry::debt(u"علي"_s, bad, LocalDateTime::now()));
            break;
        }
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(u"^خطأ في النظام المحسن: a number that is not "
                                                u"finite cannot be stored"_s));
        settle(*state, m_store->_saveToPrefs());
        QCOMPARE(readFile(path(u"veltra_gaming_backup.json"_s)), mainBefore);
        QCOMPARE(box->logSize(), boxBefore);
        QVERIFY(!m_prefs->contains(u"devicesData_backup"_s));
        // The stored copy still loads.
        QVERIFY(ordered_json::accept(mainBefore.toStdString()));

        // The emergency save refuses it as well.
        state->storage()._emergencySave();
        QCOMPARE(readFile(path(u"veltra_gaming_backup.json"_s)), mainBefore);

        // Once the value is gone, saves write again.
        state->dataForStore() = LoungeData();
        state->_ensureDefaultDevices();
        settle(*state, m_store->_saveToPrefs());
        QVERIFY(readFile(path(u"veltra_gaming_backup.json"_s)) != mainBefore);
        QVERIFY(box->logSize() > boxBefore);
    }

    // Restart: the same state comes back, with running clocks going on.
    void saveThenRestart() {
        {
            auto state = makeState();
            state->addExpense(LedgerEntry::expense(u"كهرباء"_s, 25000.0, u"فاتورة"_s,
                                                   LocalDateTime(2024, 3, 5, 10)));
            state->startTimer(u"Arabia 3"_s);
            state->setMode(u"Arabia 3"_s, u"multi"_s);
            state->updatePcDevicePrice(u"Pc 4"_s, 1750.0);
            settle(*state, m_store->_saveToPrefs());
            state->dispose();
        }
        m_boxes = std::make_unique<BoxStore>();
        m_boxes->init(path(u"safe_data_2"_s));
        auto state = makeState();
        QCOMPARE(state->todayExpenses().size(), 1);
        QCOMPARE(state->todayExpenses().first().amount(), 25000.0);
        QVERIFY(state->hasSessionTimer(u"Arabia 3"_s));
        QCOMPARE(state->getMode(u"Arabia 3"_s), u"multi"_s);
        QCOMPARE(state->getPcPrice(u"Pc 4"_s), 1750.0);
        QCOMPARE(state->devices().size(), 30);
    }
};

QTEST_GUILESS_MAIN(TestStateStore)
#include "tst_state_store.moc"
