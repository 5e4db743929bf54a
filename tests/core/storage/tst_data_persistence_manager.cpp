#include "core/storage/data_persistence_manager.h"
#include "core/storage/preferences.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using nlohmann::ordered_json;

namespace {

constexpr qint64 minute = 60 * 1000;
constexpr qint64 t0 = 1718000000000;

ordered_json doc(int marker) {
    ordered_json d = ordered_json::object();
    d["devices"] = ordered_json::object();
    d["pcPrice"] = 1500.0;
    d["marker"] = marker;
    return d;
}

QByteArray wrapper(qint64 ts, int marker) {
    ordered_json w = ordered_json::object();
    w["timestamp"] = ts;
    w["data"] = doc(marker);
    return QByteArray::fromStdString(w.dump());
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QStringList emergencyNames(const QString& dir) {
    QStringList names =
        QDir(dir).entryList({u"emergency_backup_*.json"_s}, QDir::Files, QDir::Name);
    return names;
}

} // namespace

class TestDataPersistenceManager final : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Preferences> m_prefs;
    qint64 m_now = t0;
    std::unique_ptr<DataPersistenceManager> m_dpm;

    QString path(const QString& name) const { return m_dir->filePath(name); }

private Q_SLOTS:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        m_prefs = makeMemoryPreferences();
        m_now = t0;
        m_dpm = std::make_unique<DataPersistenceManager>(m_dir->path(), m_prefs.get(),
                                                         [this] { return m_now; });
    }

    // The stored wrapper: keys in order, integer timestamp, the document's
    // numbers kept as written (1500.0 stays a float).
    void saveWritesAllCopies() {
        m_dpm->saveAllData(doc(1));
        const QByteArray expected = wrapper(t0, 1);
        QCOMPARE(readFile(path(u"veltra_gaming_backup.json"_s)), expected);
        QVERIFY(expected.startsWith("{\"timestamp\":1718000000000,\"data\":{\"devices\":{},"
                                    "\"pcPrice\":1500.0,"));
        QCOMPARE(m_prefs->getString(u"veltra_gaming_backup_data"_s), QString::fromUtf8(expected));
        QCOMPARE(m_prefs->getInt(u"last_save_timestamp"_s), std::optional<qint64>(t0));
        QCOMPARE(m_prefs->getInt(u"last_emergency_backup"_s), std::optional<qint64>(t0));
        QCOMPARE(readFile(path(u"emergency_backup_1718000000000.json"_s)), expected);
        // The save's counter, kept beside the copies; no temporary file is left behind.
        QCOMPARE(readFile(path(u"veltra_save_order.json"_s)),
                 QByteArray("{\"last\":1,\"copies\":{\"1718000000000\":1}}\n"));
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).size(), 3);
    }

    void emergencyFileAtMostHourly() {
        m_dpm->saveAllData(doc(1));
        m_now += 10 * minute;
        m_dpm->saveAllData(doc(2));
        QCOMPARE(emergencyNames(m_dir->path()).size(), 1);
        m_now = t0 + 60 * minute; // exactly one hour is not more than one hour
        m_dpm->saveAllData(doc(3));
        QCOMPARE(emergencyNames(m_dir->path()).size(), 1);
        m_now = t0 + 61 * minute;
        m_dpm->saveAllData(doc(4));
        QCOMPARE(emergencyNames(m_dir->path()),
                 QStringList({u"emergency_backup_1718000000000.json"_s,
                              u"emergency_backup_1718003660000.json"_s}));
        QCOMPARE(readFile(path(u"emergency_backup_1718003660000.json"_s)), wrapper(m_now, 4));
    }

    // The fourth file makes the save delete the oldest by the name's
    // timestamp, not by listing order or file age.
    void automaticThinningKeepsThree() {
        for (int i = 0; i < 4; ++i) {
            m_dpm->saveAllData(doc(i));
            m_now += 61 * minute;
        }
        const QStringList names = emergencyNames(m_dir->path());
        QCOMPARE(names.size(), 3);
        QVERIFY(!names.contains(u"emergency_backup_1718000000000.json"_s));
    }

    void emergencyTimestampFromName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("ts");
        QTest::newRow("plain") << u"emergency_backup_123.json"_s << qint64(123);
        QTest::newRow("no digits") << u"emergency_backup_x.json"_s << qint64(0);
        QTest::newRow("suffix") << u"old_emergency_backup_77.json"_s << qint64(77);
    }
    void emergencyTimestampFromName() {
        QFETCH(QString, name);
        QFETCH(qint64, ts);
        QCOMPARE(DataPersistenceManager::emergencyTimestamp(name), ts);
    }

    // Which copy wins. -1 = copy absent. Ties keep the earlier place:
    // preferences, then the main file, then emergency files.
    void loadChoosesNewest_data() {
        QTest::addColumn<qint64>("prefsTs");
        QTest::addColumn<qint64>("mainTs");
        QTest::addColumn<qint64>("emergencyTs");
        QTest::addColumn<int>("expected"); // marker: 1 prefs, 2 main, 3 emergency, 0 none
        QTest::newRow("main newest") << qint64(100) << qint64(200) << qint64(150) << 2;
        QTest::newRow("emergency newest") << qint64(100) << qint64(200) << qint64(250) << 3;
        QTest::newRow("prefs newest") << qint64(300) << qint64(200) << qint64(250) << 1;
        QTest::newRow("tie prefs/main") << qint64(200) << qint64(200) << qint64(-1) << 1;
        QTest::newRow("tie main/emergency") << qint64(-1) << qint64(200) << qint64(200) << 2;
        QTest::newRow("prefs zero ignored") << qint64(0) << qint64(-1) << qint64(-1) << 0;
        QTest::newRow("nothing") << qint64(-1) << qint64(-1) << qint64(-1) << 0;
    }
    void loadChoosesNewest() {
        QFETCH(qint64, prefsTs);
        QFETCH(qint64, mainTs);
        QFETCH(qint64, emergencyTs);
        QFETCH(int, expected);
        if (prefsTs >= 0)
            m_prefs->setString(u"veltra_gaming_backup_data"_s,
                               QString::fromUtf8(wrapper(prefsTs, 1)));
        if (mainTs >= 0)
            writeFile(path(u"veltra_gaming_backup.json"_s), wrapper(mainTs, 2));
        if (emergencyTs >= 0)
            writeFile(path(u"emergency_backup_%1.json"_s.arg(emergencyTs)),
                      wrapper(emergencyTs, 3));
        const auto loaded = m_dpm->loadAllData();
        if (expected == 0) {
            QVERIFY(!loaded);
        } else {
            QVERIFY(loaded);
            QCOMPARE(loaded->at("marker").get<int>(), expected);
        }
    }

    // Damaged copies never crash the load; each is skipped and the newest
    // readable copy wins. (A damaged copy does not end the search: a newer
    // readable copy behind it would otherwise be replaced by the default state
    // at the first save.)
    void loadSkipsDamagedCopies_data() {
        QTest::addColumn<QByteArray>("prefsText"); // empty = absent
        QTest::addColumn<QByteArray>("mainText");
        QTest::addColumn<QByteArray>("emergencyText");
        QTest::addColumn<int>("expected");
        const QByteArray torn = wrapper(300, 2).left(40);
        QTest::newRow("torn main, prefs copy") << wrapper(300, 1) << torn << wrapper(250, 3) << 1;
        QTest::newRow("torn main, no prefs") << QByteArray() << torn << wrapper(250, 3) << 3;
        QTest::newRow("main not json")
            << wrapper(100, 1) << QByteArray("\x00\xff garbage", 10) << QByteArray() << 1;
        QTest::newRow("empty main") << wrapper(100, 1) << QByteArray(" ") << QByteArray() << 1;
        QTest::newRow("prefs not json")
            << QByteArray("{not json") << wrapper(200, 2) << wrapper(150, 3) << 2;
        QTest::newRow("prefs timestamp text") << QByteArray(R"({"timestamp":"999","data":{}})")
                                              << wrapper(200, 2) << QByteArray() << 2;
        QTest::newRow("emergency garbage")
            << wrapper(100, 1) << wrapper(120, 2) << QByteArray("PK\x03\x04 zip?") << 2;
        QTest::newRow("main without timestamp")
            << wrapper(100, 1) << QByteArray(R"({"data":{"marker":9}})") << QByteArray() << 1;
        QTest::newRow("all damaged") << QByteArray("x") << torn << QByteArray("[") << 0;
    }
    void loadSkipsDamagedCopies() {
        QFETCH(QByteArray, prefsText);
        QFETCH(QByteArray, mainText);
        QFETCH(QByteArray, emergencyText);
        QFETCH(int, expected);
        if (!prefsText.isEmpty())
            m_prefs->setString(u"veltra_gaming_backup_data"_s, QString::fromUtf8(prefsText));
        if (!mainText.isEmpty())
            writeFile(path(u"veltra_gaming_backup.json"_s), mainText);
        if (!emergencyText.isEmpty())
            writeFile(path(u"emergency_backup_9999.json"_s), emergencyText);
        const auto loaded = m_dpm->loadAllData();
        if (expected == 0) {
            QVERIFY(!loaded);
        } else {
            QVERIFY(loaded);
            QCOMPARE(loaded->at("marker").get<int>(), expected);
        }
    }

    // Entries that look like emergency files but cannot be read as one.
    void loadSkipsUnreadableEntries() {
        writeFile(path(u"emergency_backup_100.json"_s), wrapper(100, 3));
        QVERIFY(QDir(m_dir->path()).mkdir(u"emergency_backup_900.json"_s));
        QVERIFY(QFile::link(path(u"missing-target"_s), path(u"emergency_backup_800.json"_s)));
        const auto loaded = m_dpm->loadAllData();
        QVERIFY(loaded);
        QCOMPARE(loaded->at("marker").get<int>(), 3);
    }

    void unreadableWorkingDirectory() {
        DataPersistenceManager dpm(path(u"does-not-exist"_s), m_prefs.get(),
                                   [this] { return m_now; });
        m_prefs->setString(u"veltra_gaming_backup_data"_s, QString::fromUtf8(wrapper(5, 1)));
        const auto loaded = dpm.loadAllData();
        QVERIFY(loaded);
        QCOMPARE(loaded->at("marker").get<int>(), 1);
        const QVariantMap info = dpm.getBackupFilesInfo();
        QCOMPARE(info.value(u"total_files"_s).toInt(), 0);
        QCOMPARE(info.value(u"total_size_mb"_s).toString(), u"0.00"_s);
        // A save that cannot write the main file leaves the preferences copy.
        dpm.saveAllData(doc(7));
        QCOMPARE(m_prefs->getInt(u"last_save_timestamp"_s), std::optional<qint64>(t0));
    }

    // A working folder whose own path contains the prefix must not make the
    // main file count as an emergency file (it would be thinned away).
    void folderNameDoesNotMakeBackups() {
        const QString dir = path(u"emergency_backup_shop"_s);
        QVERIFY(QDir().mkpath(dir));
        DataPersistenceManager dpm(dir, m_prefs.get(), [this] { return m_now; });
        for (int i = 0; i < 5; ++i) {
            dpm.saveAllData(doc(i));
            m_now += 61 * minute;
        }
        QVERIFY(QFileInfo::exists(dir + u"/veltra_gaming_backup.json"_s));
        QCOMPARE(dpm.getBackupFilesInfo().value(u"total_files"_s).toInt(), 3);
    }

    void cleanupKeeps_data() {
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("keep");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("keep one of three")
            << 3 << 1 << QStringList{u"emergency_backup_3000.json"_s};
        QTest::newRow("nothing to do")
            << 2 << 3
            << QStringList{u"emergency_backup_1000.json"_s, u"emergency_backup_2000.json"_s};
        QTest::newRow("keep three of five")
            << 5 << 3
            << QStringList{u"emergency_backup_3000.json"_s, u"emergency_backup_4000.json"_s,
                           u"emergency_backup_5000.json"_s};
    }
    void cleanupKeeps() {
        QFETCH(int, files);
        QFETCH(int, keep);
        QFETCH(QStringList, left);
        // Written newest first so that file age and name disagree.
        for (int i = files; i >= 1; --i)
            writeFile(path(u"emergency_backup_%1.json"_s.arg(i * 1000)), wrapper(i, i));
        m_dpm->cleanupOldBackups(keep);
        QCOMPARE(emergencyNames(m_dir->path()), left);
    }

    void deleteAllAndInfo() {
        writeFile(path(u"emergency_backup_1.json"_s), QByteArray(1048576 / 4, 'a'));
        writeFile(path(u"emergency_backup_2.json"_s), QByteArray(1048576 / 10, 'b'));
        writeFile(path(u"veltra_gaming_backup.json"_s), wrapper(1, 1));
        writeFile(path(u"emergency_backup_3.txt"_s), "x");
        QVariantMap info = m_dpm->getBackupFilesInfo();
        QCOMPARE(info.value(u"total_files"_s).toInt(), 2);
        QCOMPARE(info.value(u"total_size_mb"_s).toString(), u"0.35"_s);
        const QVariantList files = info.value(u"files"_s).toList();
        QCOMPARE(files.size(), 2);
        QStringList sizes;
        for (const QVariant& f : files) {
            const QVariantMap m = f.toMap();
            QVERIFY(m.value(u"name"_s).toString().startsWith(u"emergency_backup_"_s));
            QVERIFY(!m.value(u"modified"_s).toString().isEmpty());
            sizes << m.value(u"size_mb"_s).toString();
        }
        sizes.sort();
        QCOMPARE(sizes, QStringList({u"0.10"_s, u"0.25"_s}));

        m_dpm->deleteAllEmergencyBackups();
        QVERIFY(emergencyNames(m_dir->path()).isEmpty());
        QVERIFY(QFileInfo::exists(path(u"veltra_gaming_backup.json"_s)));
        QVERIFY(QFileInfo::exists(path(u"emergency_backup_3.txt"_s)));
        QCOMPARE(m_dpm->getBackupFilesInfo().value(u"total_files"_s).toInt(), 0);
    }

    void rejectedDocumentIsKept() {
        const QString kept = m_dpm->keepRejectedDocument(doc(42));
        QVERIFY(!kept.isEmpty());
        const ordered_json back = ordered_json::parse(readFile(kept).toStdString());
        QCOMPARE(back.at("marker").get<int>(), 42);
        QVERIFY(!kept.contains(u"emergency_backup_"_s));
    }
};

QTEST_GUILESS_MAIN(TestDataPersistenceManager)
#include "tst_data_persistence_manager.moc"
