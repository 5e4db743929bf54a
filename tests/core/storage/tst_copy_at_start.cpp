#include "core/preferences/preference_keys.h"
#include "core/state/app_state.h"
#include "core/storage/box/box_store.h"
#include "core/storage/data_persistence_manager.h"
#include "core/storage/preferences.h"
#include "core/storage/state_store.h"
#include "core/storage/storage_health.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using nlohmann::ordered_json;

// Which stored copy a start loads, when copies disagree: a clock that went
// back, a copy stamped in the future, a newest copy that is refused, another
// folder's preferences copy, a copy nested too deeply, one too large. The
// saves go through the real save path (counter and all); the load is the
// real start's (AppState over the state store).
namespace {

constexpr qint64 hour = 3600 * 1000;
constexpr qint64 t0 = 1718000000000;

ordered_json device(const char* name, bool running) {
    ordered_json d = ordered_json::object();
    d["name"] = name;
    d["elapsedTime"] = 60;
    d["isRunning"] = running;
    d["orders"] = ordered_json::array();
    return d;
}

// A document told apart by its default hourly price.
ordered_json document(double marker) {
    ordered_json doc = ordered_json::object();
    doc["devices"] = ordered_json::object();
    doc["devices"]["Pc 1"] = device("Pc 1", false);
    doc["pcPrice"] = marker;
    doc["isDarkMode"] = false;
    return doc;
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray wrapper(qint64 ts, const QByteArray& data) {
    return "{\"timestamp\":" + QByteArray::number(ts) + ",\"data\":" + data + '}';
}

} // namespace

class TestCopyAtStart final : public QObject {
    Q_OBJECT

    // One start: the price of the document it loaded (1500 when none).
    static double loadedMarker(const QString& dir, Preferences& prefs) {
        DataPersistenceManager dpm(dir, &prefs);
        BoxStore boxes;
        boxes.init(QDir(dir).filePath(u"boxes"_s));
        AppState state(std::make_unique<StateStore>(dpm, boxes, &prefs));
        state.setSessionTimersEnabled(false);
        return state.data().pcPrice;
    }

private Q_SLOTS:
    void newestCopyWins_data() {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<double>("expected");
        QTest::newRow("clock set back a day") << u"clock back"_s << 2.0;
        QTest::newRow("emergency file stamped a day ahead") << u"future stamp"_s << 2.0;
        QTest::newRow("newest copy refused") << u"refused newest"_s << 1.0;
        QTest::newRow("another folder's preferences copy") << u"foreign prefs"_s << 2.0;
        QTest::newRow("newest copy nested 100000 deep") << u"deep nesting"_s << 1.0;
        QTest::newRow("newest copy of 40 MB") << u"oversize"_s << 1.0;
    }
    void newestCopyWins() {
        QFETCH(QString, scenario);
        QFETCH(double, expected);
        QTemporaryDir dir;
        QTemporaryDir otherDir;
        auto prefs = makeMemoryPreferences();
        qint64 now = t0;
        DataPersistenceManager dpm(dir.path(), prefs.get(), [&now] { return now; });
        const QString main = dir.filePath(u"veltra_gaming_backup.json"_s);

        if (scenario == u"clock back") {
            // A day of work, then the clock goes back a day: the later saves
            // carry smaller timestamps than the emergency file of the first.
            dpm.saveAllData(document(1.0));
            now = t0 - 24 * hour;
            dpm.saveAllData(document(2.0));
            now += 10 * 60 * 1000;
            dpm.saveAllData(document(2.0));
        } else if (scenario == u"future stamp") {
            dpm.saveAllData(document(2.0));
            writeFile(dir.filePath(u"emergency_backup_%1.json"_s.arg(t0 + 24 * hour)),
                      wrapper(t0 + 24 * hour, QByteArray::fromStdString(document(9.0).dump())));
        } else if (scenario == u"refused newest") {
            dpm.saveAllData(document(1.0));
            now += 5 * 60 * 1000;
            // Reads as JSON, refused by the state's reader.
            ordered_json bad = document(7.0);
            bad["devices"] = ordered_json::array({1, 2, 3});
            dpm.saveAllData(bad);
        } else if (scenario == u"foreign prefs") {
            dpm.saveAllData(document(2.0));
            // Later, the same preferences serve a run in another folder.
            now += hour / 2;
            DataPersistenceManager other(otherDir.path(), prefs.get(), [&now] { return now; });
            other.saveAllData(document(5.0));
        } else if (scenario == u"deep nesting") {
            dpm.saveAllData(document(1.0));
            now += 5 * 60 * 1000;
            dpm.saveAllData(document(3.0));
            const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
            writeFile(main, wrapper(now, "{\"devices\":{},\"x\":" + deep + '}'));
            prefkeys::stateCopy.remove(*prefs);
        } else if (scenario == u"oversize") {
            dpm.saveAllData(document(1.0));
            now += 5 * 60 * 1000;
            dpm.saveAllData(document(3.0));
            // Valid, and larger than any stored document may be.
            const QByteArray data = QByteArray::fromStdString(document(3.0).dump());
            writeFile(main, wrapper(now, data.left(data.size() - 1) + ",\"pad\":\"" +
                                             QByteArray(40 * 1024 * 1024, 'a') + "\"}"));
            prefkeys::stateCopy.remove(*prefs);
        }
        QCOMPARE(loadedMarker(dir.path(), *prefs), expected);
    }

    // A refused copy is kept aside, and the first save after the load
    // writes the copy that was loaded, not the defaults.
    void refusedCopyIsKeptAndNotSavedOver() {
        QTemporaryDir dir;
        auto prefs = makeMemoryPreferences();
        qint64 now = t0;
        DataPersistenceManager dpm(dir.path(), prefs.get(), [&now] { return now; });
        dpm.saveAllData(document(1.0));
        now += 60 * 1000;
        ordered_json bad = document(7.0);
        bad["devices"] = ordered_json::array({1, 2, 3});
        dpm.saveAllData(bad);
        {
            DataPersistenceManager loader(dir.path(), prefs.get());
            BoxStore boxes;
            boxes.init(dir.filePath(u"boxes"_s));
            AppState state(std::make_unique<StateStore>(loader, boxes, prefs.get()));
            state.setSessionTimersEnabled(false);
            QCOMPARE(state.data().pcPrice, 1.0);
            const QFuture<void> saved = state.storage()._saveToPrefs();
            QTRY_VERIFY(saved.isFinished());
        }
        const QStringList kept =
            QDir(dir.path()).entryList({u"veltra_gaming_backup_rejected_*"_s}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QFile f(dir.filePath(kept.first()));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains("\"devices\":[1,2,3]"));
        QCOMPARE(loadedMarker(dir.path(), *prefs), 1.0);
    }

    // The main file as damage or another program left it: the start loads
    // the newest copy that reads, keeps the main file aside as it was (named
    // in the storage notice), and the saves after it never replace it.
    void refusedMainFileIsKeptAside_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("zero-length") << u"empty"_s;
        QTest::newRow("a folder in its place") << u"folder"_s;
        QTest::newRow("a pipe in its place") << u"pipe"_s;
        QTest::newRow("torn") << u"torn"_s;
        QTest::newRow("stamped with a truth value") << u"stamp true"_s;
        QTest::newRow("stamped 0") << u"stamp 0"_s;
        QTest::newRow("a list, not an object") << u"list"_s;
    }
    void refusedMainFileIsKeptAside() {
        QFETCH(QString, fault);
        QTemporaryDir dir;
        auto prefs = makeMemoryPreferences();
        qint64 now = t0;
        DataPersistenceManager dpm(dir.path(), prefs.get(), [&now] { return now; });
        dpm.saveAllData(document(1.0));
        now += 5 * 60 * 1000;
        dpm.saveAllData(document(3.0));
        prefkeys::stateCopy.remove(*prefs);
        const QString main = dir.filePath(u"veltra_gaming_backup.json"_s);
        QByteArray bytes;
        const QByteArray doc = QByteArray::fromStdString(document(3.0).dump());
        if (fault == u"torn")
            bytes = wrapper(now, doc).left(40);
        else if (fault == u"stamp true")
            bytes = "{\"timestamp\":true,\"data\":" + doc + '}';
        else if (fault == u"stamp 0")
            bytes = wrapper(0, doc);
        else if (fault == u"list")
            bytes = '[' + wrapper(now, doc) + ']';
        QVERIFY(QFile::remove(main));
        if (fault == u"folder")
            QVERIFY(QDir().mkpath(main));
        else if (fault == u"pipe")
            QCOMPARE(::mkfifo(QFile::encodeName(main).constData(), 0600), 0);
        else
            writeFile(main, bytes);

        StorageHealth::instance().setNotice({});
        {
            DataPersistenceManager loader(dir.path(), prefs.get());
            BoxStore boxes;
            boxes.init(dir.filePath(u"boxes"_s));
            AppState state(std::make_unique<StateStore>(loader, boxes, prefs.get()));
            state.setSessionTimersEnabled(false);
            // The emergency copy of the first save.
            QCOMPARE(state.data().pcPrice, 1.0);
            const QString notice = StorageHealth::instance().notice();
            const QStringList kept = QDir(dir.path())
                                         .entryList({u"veltra_gaming_backup_rejected_*"_s},
                                                    QDir::AllEntries | QDir::System | QDir::Hidden);
            QCOMPARE(kept.size(), 1);
            const QString keptPath = dir.filePath(kept.first());
            QVERIFY2(notice.contains(keptPath), qPrintable(notice));
            if (fault == u"folder") {
                QVERIFY(QFileInfo(keptPath).isDir());
            } else if (fault == u"pipe") {
                QVERIFY(!QFileInfo(keptPath).isDir());
            } else {
                QFile f(keptPath);
                QVERIFY(f.open(QIODevice::ReadOnly));
                QCOMPARE(f.readAll(), bytes);
            }
            const QFuture<void> saved = state.storage()._saveToPrefs();
            QTRY_VERIFY(saved.isFinished());
        }
        // The save wrote a main file of its own beside the kept one.
        QCOMPARE(loadedMarker(dir.path(), *prefs), 1.0);
        QVERIFY(QFileInfo(main).isFile());
        QCOMPARE(QDir(dir.path())
                     .entryList({u"veltra_gaming_backup_rejected_*"_s},
                                QDir::AllEntries | QDir::System | QDir::Hidden)
                     .size(),
                 1);
    }

    // An emergency copy that is not what a save writes is kept aside and
    // the cashier is told, as for the main file.
    void wrongTypedEmergencyFileIsKeptAndTold() {
        QTemporaryDir dir;
        auto prefs = makeMemoryPreferences();
        qint64 now = t0;
        DataPersistenceManager dpm(dir.path(), prefs.get(), [&now] { return now; });
        dpm.saveAllData(document(1.0));
        const QString name = u"emergency_backup_%1.json"_s.arg(t0 + hour);
        const QByteArray bytes =
            "{\"timestamp\":true,\"data\":" + QByteArray::fromStdString(document(9.0).dump()) + '}';
        writeFile(dir.filePath(name), bytes);
        StorageHealth::instance().setNotice({});
        QCOMPARE(loadedMarker(dir.path(), *prefs), 1.0);
        QVERIFY(!QFileInfo::exists(dir.filePath(name)));
        const QStringList kept =
            QDir(dir.path()).entryList({u"veltra_gaming_backup_rejected_*"_s}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QFile f(dir.filePath(kept.first()));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), bytes);
        QVERIFY(StorageHealth::instance().notice().contains(f.fileName()));
    }

    // After the clock went back, the next save still makes an emergency
    // copy, and thinning keeps the newest saves, not the largest names.
    void clockBackStillMakesAndKeepsEmergencyCopies() {
        QTemporaryDir dir;
        auto prefs = makeMemoryPreferences();
        qint64 now = t0;
        DataPersistenceManager dpm(dir.path(), prefs.get(), [&now] { return now; });
        for (int i = 0; i < 3; ++i) {
            dpm.saveAllData(document(1.0 + i));
            now += 2 * hour;
        }
        now = t0 - 48 * hour;
        dpm.saveAllData(document(10.0));
        QStringList names =
            QDir(dir.path()).entryList({u"emergency_backup_*.json"_s}, QDir::Files, QDir::Name);
        QCOMPARE(names.size(), 3);
        QVERIFY(names.contains(u"emergency_backup_%1.json"_s.arg(t0 - 48 * hour)));
        QVERIFY(!names.contains(u"emergency_backup_%1.json"_s.arg(t0)));
    }
};

QTEST_GUILESS_MAIN(TestCopyAtStart)
#include "tst_copy_at_start.moc"
