#include "core/auth/accounts_file.h"
#include "core/common/single_instance.h"
#include "core/journal/journal.h"
#include "core/journal/journal_backups.h"
#include "core/storage/box/box_store.h"
#include "core/storage/data_folder.h"
#include "core/storage/data_persistence_manager.h"
#include "core/storage/preferences.h"
#include "core/storage/process_alive_check.h"
#include "core/storage/startup_storage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

// The lounge's data is its owner's alone: every file 0600, every folder the
// program makes 0700, whatever the umask; and no file is written through a
// link put in its place.
namespace {

class NothingRuns final : public ProcessAliveCheck {
public:
    std::optional<bool> isRunning(qint64) const override { return false; }
};

unsigned modeOf(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestFileModes final : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    mode_t m_umask = 0;

private Q_SLOTS:
    void initTestCase() {
        // The most open umask there is: the modes must not come from it.
        m_umask = ::umask(0);
        const QString work = m_tmp.filePath(u"lounge"_s);
        QString error;
        QVERIFY(DataFolder::prepare(work));
        NothingRuns alive;
        BoxStore boxes;
        StartupStorage start(work, 4812, &alive);
        QVERIFY(start.prepare([&] { boxes.closeAll(); }, [&](const QString& d) { boxes.init(d); },
                              &error));
        boxes.openBox(u"reservationsBox"_s)->put(u"reservations"_s, BoxValue::fromText(u"[]"_s));
        boxes.closeAll();
        auto prefs = makeFilePreferences(QDir(work).filePath(u"preferences.json"_s));
        DataPersistenceManager dpm(work, prefs.get());
        nlohmann::ordered_json doc = nlohmann::ordered_json::object();
        doc["devices"] = nlohmann::ordered_json::object();
        dpm.saveAllData(doc);
        // The journal's copies go to a folder of their own, made on the first copy.
        Journal journal(work);
        journal.load(Journal::Check::Now);
        QVERIFY(journal.isLoaded());
        QVERIFY(!JournalBackups::writeHourlyCopy(journal).isEmpty());
        // The accounts tool's first account makes the configuration folders.
        QVERIFY(AccountsFile::write(m_tmp.filePath(u"config/Veltra/VeltraCashier/accounts.json"_s),
                                    {{u"علي"_s, "$argon2id$v=19$x"}}, &error));
    }
    void cleanupTestCase() { ::umask(m_umask); }

    void dataIsTheOwnersAlone_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<unsigned>("mode");
        QTest::newRow("main file") << u"veltra_gaming_backup.json"_s << 0600u;
        QTest::newRow("preferences") << u"preferences.json"_s << 0600u;
        QTest::newRow("save order") << u"veltra_save_order.json"_s << 0600u;
        QTest::newRow("box") << u"safe_data_4812/reservationsbox.box"_s << 0600u;
        QTest::newRow("box folder") << u"safe_data_4812"_s << 0700u;
        QTest::newRow("data folder") << u"data"_s << 0700u;
        QTest::newRow("folder made for the data") << QString() << 0700u;
        QTest::newRow("journal copies folder") << u"journal-backups"_s << 0700u;
        QTest::newRow("journal copy") << u"journal-backups/journal-hourly.sqlite3"_s << 0600u;
        QTest::newRow("configuration folder the accounts make") << u"../config"_s << 0700u;
        QTest::newRow("its program folder") << u"../config/Veltra/VeltraCashier"_s << 0700u;
        QTest::newRow("accounts file")
            << u"../config/Veltra/VeltraCashier/accounts.json"_s << 0600u;
    }
    void dataIsTheOwnersAlone() {
        QFETCH(QString, path);
        QFETCH(unsigned, mode);
        const QString full = m_tmp.filePath(u"lounge/"_s + path);
        QCOMPARE(QString::number(modeOf(full), 8), QString::number(mode, 8));
    }

    void emergencyFilesToo() {
        const QStringList names = QDir(m_tmp.filePath(u"lounge"_s))
                                      .entryList({u"emergency_backup_*.json"_s}, QDir::Files);
        QCOMPARE(names.size(), 1);
        QCOMPARE(QString::number(modeOf(m_tmp.filePath(u"lounge/"_s + names.first())), 8),
                 u"600"_s);
    }

    // A link put where the program writes a file of its own: the program
    // works on (or refuses), and the file the link leads to is untouched.
    void linkIsNotWrittenThrough_data() {
        QTest::addColumn<QString>("which");
        QTest::newRow("single-instance lock file") << u"lock"_s;
        QTest::newRow("data folder write check") << u"write check"_s;
        QTest::newRow("box folder check file") << u"check file"_s;
        QTest::newRow("box log") << u"box log"_s;
        QTest::newRow("box lock file") << u"box lock"_s;
    }
    void linkIsNotWrittenThrough() {
        QFETCH(QString, which);
        QTemporaryDir dir;
        const QString target = dir.filePath(u"precious.txt"_s);
        {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("the owner's own file\n");
        }
        const QString work = dir.filePath(u"lounge"_s);
        QVERIFY(QDir().mkpath(work + u"/safe_data_77"_s));
        const QMap<QString, QString> where{
            {u"lock"_s, SingleInstance::lockFileName},
            {u"write check"_s, u".veltra-write-check"_s},
            {u"check file"_s, u"safe_data_77/test_init.txt"_s},
            {u"box log"_s, u"safe_data_77/reservationsbox.box"_s},
            {u"box lock"_s, u"safe_data_77/reservationsbox.lock"_s},
        };
        QVERIFY(QFile::link(target, QDir(work).filePath(where.value(which))));

        if (which == u"lock") {
            SingleInstance instance(work);
            QString error;
            QCOMPARE(instance.claim(&error, false), SingleInstance::Outcome::First);
        } else if (which == u"write check") {
            QVERIFY(DataFolder::prepare(work));
        } else if (which == u"check file") {
            NothingRuns alive;
            StartupStorage start(work, 77, &alive);
            QString error;
            QVERIFY(start.writeCheckFile(&error));
            QVERIFY(!QFileInfo(start.processDirectory() + u"/test_init.txt"_s).isSymLink());
        } else {
            BoxStore boxes;
            boxes.init(work + u"/safe_data_77"_s);
            try {
                boxes.openBox(u"reservationsBox"_s)
                    ->put(u"reservations"_s, BoxValue::fromText(u"[]"_s));
                QFAIL("a box was opened through a link");
            } catch (const BoxError&) {
            }
        }
        QCOMPARE(readAll(target), QByteArray("the owner's own file\n"));
    }
};

QTEST_GUILESS_MAIN(TestFileModes)
#include "tst_file_modes.moc"
