#include "core/journal/journal.h"
#include "core/state/app_state.h"
#include "core/storage/box/box_store.h"
#include "core/storage/data_persistence_manager.h"
#include "core/storage/preferences.h"
#include "core/storage/state_store.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

using namespace Qt::StringLiterals;
using nlohmann::ordered_json;

// The real store in a child process (veltra_save_child), killed without
// warning or asked to stop; every restart must find a complete state no older
// than the last save that had finished.
class TestKillRestart final : public QObject {
    Q_OBJECT

    static QString childPath() {
        return QCoreApplication::applicationDirPath() + u"/veltra_save_child"_s;
    }

    struct Loaded {
        qint64 k = 0;
        bool consistent = false;
        bool emergency = false;
    };

    // Loads the folder's newest state exactly as a start of the program would,
    // with a box folder of its own so the child's files stay untouched.
    static Loaded loadState(const QString& folder, const QString& boxFolder) {
        auto prefs = makeFilePreferences(QDir(folder).filePath(u"prefs.json"_s));
        DataPersistenceManager dpm(folder, prefs.get());
        BoxStore boxes;
        boxes.init(boxFolder);
        Loaded out;
        {
            AppState state(std::make_unique<StateStore>(dpm, boxes, prefs.get()));
            const QString pc = u"Pc 1"_s;
            out.k = state.getCustomerCount(pc);
            const QString note = state.getNote(pc);
            const auto expenses = state.todayExpenses();
            if (out.k == 1)
                out.consistent = note.isEmpty() && expenses.isEmpty();
            else
                out.consistent = note == u"n"_s + QString::number(out.k) && expenses.size() == 1 &&
                                 expenses.first().amount() == static_cast<double>(out.k);
        }
        if (const auto doc = dpm.loadAllData())
            out.emergency = doc->value("emergencySave", false);
        return out;
    }

    static qint64 lastSaved(const QByteArray& output, const QByteArray& word = "saved ") {
        qint64 last = 0;
        for (const QByteArray& line : output.split('\n')) {
            if (line.startsWith(word))
                last = std::max(last, line.mid(word.size()).toLongLong());
        }
        return last;
    }

    // The killed child's journal as the next start finds it: every entry
    // readable, numbered without a gap, none missing that had been stored.
    static bool journalIsWhole(const QString& dataFolder, qint64 lastStored, QString* why) {
        Journal journal(dataFolder);
        if (!journal.load() || !journal.problem().isEmpty()) {
            *why = u"the journal did not open as it was"_s;
            return false;
        }
        const QList<JournalEntry> entries = journal.entriesAfter(0, 1 << 30);
        for (qsizetype i = 0; i < entries.size(); ++i) {
            // The child sells and changes its expense: nothing else is journalled.
            const JournalEntry::Type type = entries.at(i).type;
            if (entries.at(i).number != i + 1 ||
                (type != JournalEntry::Type::Sale && type != JournalEntry::Type::Expense)) {
                *why = u"entry %1 is number %2"_s.arg(i).arg(entries.at(i).number);
                return false;
            }
        }
        if (entries.size() != journal.lastNumber() || journal.lastNumber() < lastStored) {
            *why = u"%1 read, last %2, stored %3"_s.arg(entries.size())
                       .arg(journal.lastNumber())
                       .arg(lastStored);
            return false;
        }
        return true;
    }

private Q_SLOTS:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY2(QFileInfo::exists(childPath()), qPrintable(childPath()));
    }

    void killAndRestart() {
        QTemporaryDir work;
        QTemporaryDir boxes;
        const int rounds = qEnvironmentVariableIsSet("VELTRA_KILL_ROUNDS")
                               ? qEnvironmentVariableIntValue("VELTRA_KILL_ROUNDS")
                               : 24;
        QRandomGenerator random(20240305);
        qint64 lastFinished = 0;
        qint64 lastJournalled = 0;
        int killedWhileSaving = 0;
        for (int round = 0; round < rounds; ++round) {
            QProcess child;
            child.start(childPath(), {u"loop"_s, work.path()});
            QVERIFY(child.waitForStarted());
            // One round in four is killed at a random moment of start-up and
            // loading; the others once the save loop runs, however slow the
            // machine is to get there, then at a random point of a save.
            QByteArray output;
            if (round % 4 == 0) {
                QThread::msleep(static_cast<unsigned long>(random.bounded(20, 260)));
            } else {
                QDeadlineTimer loopDeadline(30000);
                while (!output.contains("saved ") && !loopDeadline.hasExpired() &&
                       child.state() == QProcess::Running) {
                    child.waitForReadyRead(100);
                    output += child.readAllStandardOutput();
                }
                QVERIFY2(output.contains("saved "), "the child never reached its save loop");
                QThread::msleep(static_cast<unsigned long>(random.bounded(0, 40)));
            }
            ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
            // Bounds for a machine under load (or a sanitizer build), not speed goals.
            QVERIFY(child.waitForFinished(30000));
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);
            output += child.readAllStandardOutput();
            const qint64 saved = lastSaved(output);
            if (saved > 0)
                ++killedWhileSaving;
            lastFinished = std::max(lastFinished, saved);
            lastJournalled = std::max(lastJournalled, lastSaved(output, "journalled "));
            // The journal lives in the data folder, whatever the box folders hold.
            {
                QString why;
                QVERIFY2(journalIsWhole(work.path(), lastJournalled, &why),
                         qPrintable(u"round %1: "_s.arg(round) + why));
            }

            const Loaded loaded = loadState(work.path(), boxes.filePath(QString::number(round)));
            QVERIFY2(loaded.consistent, qPrintable(u"round %1: k=%2"_s.arg(round).arg(loaded.k)));
            QVERIFY2(loaded.k >= lastFinished,
                     qPrintable(u"round %1: loaded %2, saved %3"_s.arg(round).arg(loaded.k).arg(
                         lastFinished)));
        }
        // The delays must have reached the save loop, or nothing was tested.
        QVERIFY(killedWhileSaving >= rounds / 2);
        QVERIFY(lastFinished > 0);
        QVERIFY(lastJournalled > 0);
        // No torn temporary file was taken for a backup, and leftovers are
        // only the hidden temporaries of interrupted writes.
        for (const QString& name : QDir(work.path()).entryList(QDir::Files)) {
            QVERIFY2(name == u"veltra_gaming_backup.json"_s ||
                         name == DataPersistenceManager::orderFileName ||
                         name.startsWith(u"prefs.json"_s) ||
                         name.startsWith(u"emergency_backup_"_s) || name.endsWith(u".lock"_s) ||
                         name.startsWith(Journal::fileName) ||
                         name.startsWith(Journal::walAsidePrefix),
                     qPrintable(name));
        }
    }

    // SIGTERM ends the event loop normally: the final emergency save runs.
    void terminationSignalSaves_data() {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
    }
    void terminationSignalSaves() {
        QFETCH(int, signalNumber);
        QTemporaryDir work;
        QTemporaryDir boxes;
        QProcess child;
        child.setStandardErrorFile(QProcess::nullDevice());
        child.start(childPath(), {u"wait"_s, work.path()});
        QVERIFY(child.waitForStarted());
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT((output += child.readAllStandardOutput()).contains("ready"),
                                 10000);
        ::kill(static_cast<pid_t>(child.processId()), signalNumber);
        QVERIFY(child.waitForFinished(10000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);

        auto prefs = makeFilePreferences(QDir(work.path()).filePath(u"prefs.json"_s));
        DataPersistenceManager dpm(work.path(), prefs.get());
        const auto doc = dpm.loadAllData();
        QVERIFY(doc);
        QCOMPARE(doc->value("emergencySave", false), true);
        QCOMPARE(doc->at("devices").at("Pc 1").at("notes").get<std::string>(), std::string("bye"));
        // A clean end leaves no lock file in the box folder.
        const QStringList dirs = QDir(work.path()).entryList({u"safe_data_*"_s}, QDir::Dirs);
        QCOMPARE(dirs.size(), 1);
        QVERIFY(QDir(work.filePath(dirs.first())).entryList({u"*.lock"_s}, QDir::Files).isEmpty());
    }

    // Another process holds the box the store would open: the save goes to
    // an emergency box, and with that held too, to the preferences copy.
    void boxLockedByAnotherProcess() {
        QTemporaryDir work;
        const QString boxDir = work.filePath(u"safe_data_1"_s);
        const qint64 now = 1718000000000;
        QProcess holder;
        holder.setStandardErrorFile(QProcess::nullDevice());
        holder.start(childPath(), {u"hold"_s, boxDir, u"safeDevicesBox_%1"_s.arg(now),
                                   u"emergencyBox_%1"_s.arg(now)});
        QVERIFY(holder.waitForStarted());
        QByteArray output;
        QTRY_VERIFY_WITH_TIMEOUT((output += holder.readAllStandardOutput()).contains("held"),
                                 10000);

        auto prefs = makeMemoryPreferences();
        DataPersistenceManager dpm(work.path(), prefs.get());
        BoxStore boxes;
        boxes.init(boxDir);
        auto storage = std::make_unique<StateStore>(dpm, boxes, prefs.get());
        StateStore* store = storage.get();
        store->setBoxNameClock([now] { return now; });
        AppState state(std::move(storage));
        QTRY_VERIFY(store->isLoaded());
        QFuture<void> save = store->_saveToPrefs();
        // Two boxes waited for, then the preferences: bounded for a loaded machine.
        QTRY_VERIFY_WITH_TIMEOUT(save.isFinished(), 30000);
        QVERIFY(!store->isSaving());
        QVERIFY(store->currentBoxName().isEmpty());
        QVERIFY(prefs->getString(u"devicesData_backup"_s));
        QVERIFY(prefs->getString(u"pricesData_backup"_s));
        QVERIFY(prefs->getBool(u"isDarkMode_backup"_s));
        QVERIFY(QFileInfo::exists(work.filePath(u"veltra_gaming_backup.json"_s)));

        holder.write("\n");
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(30000));
        // Free again: the next save writes the box.
        save = store->_saveToPrefs();
        QTRY_VERIFY_WITH_TIMEOUT(save.isFinished(), 30000);
        QVERIFY(!store->currentBoxName().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestKillRestart)
#include "tst_kill_restart.moc"
