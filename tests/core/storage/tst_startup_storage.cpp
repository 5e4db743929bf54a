#include "core/storage/box/box_store.h"
#include "core/storage/process_alive_check.h"
#include "core/storage/program_storage.h"
#include "core/storage/startup_storage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/time.h>

using namespace Qt::StringLiterals;

namespace {

class FakeAlive final : public ProcessAliveCheck {
public:
    QSet<qint64> running;
    QSet<qint64> failing;
    mutable QList<qint64> asked;
    std::optional<bool> isRunning(qint64 pid) const override {
        asked.append(pid);
        if (failing.contains(pid))
            return std::nullopt;
        return running.contains(pid);
    }
};

void touch(const QString& path, const QByteArray& bytes = "x") {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Moves a folder's modification time into the future so it is the newest.
void setFutureTime(const QString& path, int secondsAhead) {
    struct timeval tv[2];
    const qint64 now = QDateTime::currentSecsSinceEpoch() + secondsAhead;
    tv[0].tv_sec = tv[1].tv_sec = static_cast<time_t>(now);
    tv[0].tv_usec = tv[1].tv_usec = 0;
    QCOMPARE(::utimes(QFile::encodeName(path).constData(), tv), 0);
}

constexpr qint64 ownPid = 4812;

} // namespace

class TestStartupStorage final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstStartInEmptyFolder() {
        QTemporaryDir dir;
        FakeAlive alive;
        StartupStorage storage(dir.path(), ownPid, &alive);
        QStringList calls;
        QString error;
        QVERIFY(storage.prepare([&] { calls << u"close"_s; },
                                [&](const QString& d) { calls << u"open "_s + d; }, &error));
        QCOMPARE(calls, QStringList({u"close"_s, u"open "_s + dir.path() + u"/safe_data_4812"_s}));
        QVERIFY(QFileInfo(dir.filePath(u"data"_s)).isDir());
        const QString check = dir.filePath(u"safe_data_4812/test_init.txt"_s);
        QFile f(check);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().startsWith("Box store initialized at: 20"));
        QCOMPARE(QDir(dir.filePath(u"safe_data_4812"_s)).entryList(QDir::Files),
                 QStringList{u"test_init.txt"_s});
        QVERIFY(alive.asked.isEmpty());
    }

    // Files of the newest earlier folder are copied; lock files and
    // sub-folders are not.
    void copiesFromNewestFolder() {
        QTemporaryDir dir;
        FakeAlive alive;
        alive.running = {100, 200};
        QDir(dir.path()).mkdir(u"safe_data_100"_s);
        QDir(dir.path()).mkdir(u"safe_data_200"_s);
        touch(dir.filePath(u"safe_data_100/old.hive"_s), "old");
        touch(dir.filePath(u"safe_data_200/safedevicesbox_1.hive"_s), "newest");
        touch(dir.filePath(u"safe_data_200/safedevicesbox_1.lock"_s));
        QDir(dir.path()).mkdir(u"safe_data_200/sub"_s);
        setFutureTime(dir.filePath(u"safe_data_100"_s), 5);
        setFutureTime(dir.filePath(u"safe_data_200"_s), 10);

        StartupStorage storage(dir.path(), ownPid, &alive);
        storage.createDirectories();
        storage.copyFromNewestDirectory();
        QCOMPARE(
            QDir(storage.processDirectory()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList{u"safedevicesbox_1.hive"_s});
        QFile copied(storage.processDirectory() + u"/safedevicesbox_1.hive"_s);
        QVERIFY(copied.open(QIODevice::ReadOnly));
        QCOMPARE(copied.readAll(), QByteArray("newest"));
    }

    // A start killed while copying leaves a newer folder without its check
    // file and with only part of the files: the last complete folder is the
    // source, and its check file is not copied (each run writes its own).
    void folderOfInterruptedStartIsNotTheSource() {
        QTemporaryDir dir;
        FakeAlive alive;
        QDir(dir.path()).mkdir(u"safe_data_100"_s);
        QDir(dir.path()).mkdir(u"safe_data_200"_s);
        touch(dir.filePath(u"safe_data_100/journalbox.box"_s), "journal");
        touch(dir.filePath(u"safe_data_100/reservationsbox.box"_s), "complete");
        touch(dir.filePath(u"safe_data_100/test_init.txt"_s), "Box store initialized at: x");
        touch(dir.filePath(u"safe_data_200/reservationsbox.box"_s), "complete");
        setFutureTime(dir.filePath(u"safe_data_100"_s), 5);
        setFutureTime(dir.filePath(u"safe_data_200"_s), 10);

        StartupStorage storage(dir.path(), ownPid, &alive);
        storage.createDirectories();
        storage.copyFromNewestDirectory();
        QCOMPARE(QDir(storage.processDirectory()).entryList(QDir::Files),
                 QStringList({u"journalbox.box"_s, u"reservationsbox.box"_s}));
    }

    // This run's own folder, made just before, is never the source: without
    // an earlier folder the copy comes from "data".
    void withoutEarlierFolderDataIsTheSource() {
        QTemporaryDir dir;
        FakeAlive alive;
        StartupStorage storage(dir.path(), ownPid, &alive);
        QDir(dir.path()).mkdir(u"data"_s);
        touch(dir.filePath(u"data/reservationsbox.box"_s), "r");
        touch(dir.filePath(u"data/reservationsbox.lock"_s));
        storage.createDirectories();
        setFutureTime(storage.processDirectory(), 30);
        storage.copyFromNewestDirectory();
        QCOMPARE(QDir(storage.processDirectory()).entryList(QDir::Files),
                 QStringList{u"reservationsbox.box"_s});
    }

    // The own folder is the newest by far; the earlier run's folder is still
    // the source.
    void ownFolderIsNeverTheSource() {
        QTemporaryDir dir;
        FakeAlive alive;
        QDir(dir.path()).mkdir(u"safe_data_100"_s);
        touch(dir.filePath(u"safe_data_100/safedevicesbox_1.box"_s), "earlier");
        setFutureTime(dir.filePath(u"safe_data_100"_s), -60);
        StartupStorage storage(dir.path(), ownPid, &alive);
        storage.createDirectories();
        touch(storage.processDirectory() + u"/own.box"_s, "own");
        setFutureTime(storage.processDirectory(), 30);
        storage.copyFromNewestDirectory();
        QFile copied(storage.processDirectory() + u"/safedevicesbox_1.box"_s);
        QVERIFY(copied.open(QIODevice::ReadOnly));
        QCOMPARE(copied.readAll(), QByteArray("earlier"));
    }

    // Two starts in a row, each with the real box store: a value the first
    // run put in its box is there for the second, whose start also removes
    // the first run's folder.
    void boxValueCarriedToTheNextStart() {
        QTemporaryDir dir;
        FakeAlive alive;
        const QString reservations = u"[{\"name\":\"نرگيلة (تفاحتين)\"}]"_s;
        {
            BoxStore boxes;
            StartupStorage first(dir.path(), 100, &alive);
            QString error;
            QVERIFY(first.prepare([&] { boxes.closeAll(); },
                                  [&](const QString& d) { boxes.init(d); }, &error));
            boxes.openBox(u"reservationsBox"_s)
                ->put(u"reservations"_s, BoxValue::fromText(reservations));
            closeProgramStorage(&boxes);
            QVERIFY(!QFile::exists(first.processDirectory() + u"/reservationsbox.lock"_s));
        }
        // The earlier run ended a while ago.
        setFutureTime(dir.filePath(u"safe_data_100"_s), -120);

        BoxStore boxes;
        StartupStorage second(dir.path(), 200, &alive);
        QString error;
        QVERIFY(second.prepare([&] { boxes.closeAll(); }, [&](const QString& d) { boxes.init(d); },
                               &error));
        QCOMPARE(boxes.homeDirectory(), second.processDirectory());
        const auto box = boxes.openBox(u"reservationsBox"_s);
        QCOMPARE(box->get(u"reservations"_s), std::optional(BoxValue::fromText(reservations)));
        QVERIFY(!QFileInfo::exists(dir.filePath(u"safe_data_100"_s)));
        closeProgramStorage(&boxes);
        QVERIFY(!box->isOpen());
    }

    void cleanupDecidesPerFolder_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("liveness"); // 0 ended, 1 running, 2 question fails
        QTest::addColumn<bool>("kept");
        QTest::addColumn<bool>("asked");
        QTest::newRow("ended") << u"safe_data_100"_s << 0 << false << true;
        QTest::newRow("running") << u"safe_data_200"_s << 1 << true << true;
        QTest::newRow("question fails") << u"safe_data_300"_s << 2 << false << true;
        QTest::newRow("not a number") << u"safe_data_abc"_s << 0 << true << false;
        QTest::newRow("sign") << u"safe_data_-5"_s << 0 << true << false;
        QTest::newRow("zero") << u"safe_data_0"_s << 0 << true << false;
        QTest::newRow("blank") << u"safe_data_"_s << 0 << true << false;
        QTest::newRow("too large") << u"safe_data_99999999999999999999"_s << 0 << true << false;
        QTest::newRow("other prefix") << u"old_safe_data_100"_s << 0 << true << false;
    }
    void cleanupDecidesPerFolder() {
        QFETCH(QString, name);
        QFETCH(int, liveness);
        QFETCH(bool, kept);
        QFETCH(bool, asked);
        QTemporaryDir dir;
        FakeAlive alive;
        const qint64 pid = name.mid(10).toLongLong();
        if (liveness == 1)
            alive.running.insert(pid);
        if (liveness == 2)
            alive.failing.insert(pid);
        QVERIFY(QDir(dir.path()).mkpath(name + u"/nested"_s));
        touch(dir.filePath(name + u"/nested/f.hive"_s));
        StartupStorage storage(dir.path(), ownPid, &alive);
        storage.createDirectories();
        storage.removeEndedProcessDirectories();
        QCOMPARE(QFileInfo::exists(dir.filePath(name)), kept);
        QCOMPARE(!alive.asked.isEmpty(), asked);
        QVERIFY(QFileInfo::exists(storage.processDirectory()));
    }

    // Removal never follows a link out of the working folder.
    void removalDoesNotFollowLinks() {
        QTemporaryDir dir;
        QTemporaryDir outside;
        touch(outside.filePath(u"precious.txt"_s));
        FakeAlive alive;
        QVERIFY(QFile::link(outside.path(), dir.filePath(u"safe_data_100"_s)));
        QVERIFY(QDir(dir.path()).mkdir(u"safe_data_101"_s));
        QVERIFY(QFile::link(outside.path(), dir.filePath(u"safe_data_101/inner"_s)));
        QVERIFY(QFile::link(outside.filePath(u"precious.txt"_s),
                            dir.filePath(u"safe_data_101/file-link"_s)));
        StartupStorage storage(dir.path(), ownPid, &alive);
        storage.removeEndedProcessDirectories();
        QVERIFY(!QFileInfo(dir.filePath(u"safe_data_100"_s)).isSymLink());
        QVERIFY(!QFileInfo::exists(dir.filePath(u"safe_data_101"_s)));
        QVERIFY(QFileInfo::exists(outside.filePath(u"precious.txt"_s)));
        QCOMPARE(QDir(outside.path()).entryList(QDir::Files), QStringList{u"precious.txt"_s});
    }

    void ownFolderIsNeverRemoved() {
        QTemporaryDir dir;
        FakeAlive alive; // says nothing runs, not even this process
        StartupStorage storage(dir.path(), ownPid, &alive);
        storage.createDirectories();
        storage.removeEndedProcessDirectories();
        QVERIFY(QFileInfo(storage.processDirectory()).isDir());
        QVERIFY(alive.asked.isEmpty());
    }

    void checkFileFailureStopsStartUp() {
        QTemporaryDir dir;
        FakeAlive alive;
        touch(dir.filePath(u"safe_data_4812"_s)); // a file where the folder should be
        StartupStorage storage(dir.path(), ownPid, &alive);
        QString error;
        bool opened = false;
        QVERIFY(!storage.prepare(
            {}, [&](const QString&) { opened = true; }, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(opened);
    }

    // The system check against real processes: this one, a child that ended,
    // and ids that name no single process.
    void systemCheck() {
        const auto check = makeSystemProcessAliveCheck();
        QCOMPARE(check->isRunning(QCoreApplication::applicationPid()), std::optional<bool>(true));
        QCOMPARE(check->isRunning(1), std::optional<bool>(true)); // init: EPERM or ours
        QCOMPARE(check->isRunning(0), std::optional<bool>(false));
        QCOMPARE(check->isRunning(-1), std::optional<bool>(false));
        QProcess child;
        child.start(u"/bin/true"_s, {});
        QVERIFY(child.waitForStarted());
        const qint64 gone = child.processId();
        QVERIFY(child.waitForFinished());
        QCOMPARE(check->isRunning(gone), std::optional<bool>(false));
        QCOMPARE(check->isRunning(std::numeric_limits<qint64>::max()), std::optional<bool>(false));
    }
};

QTEST_GUILESS_MAIN(TestStartupStorage)
#include "tst_startup_storage.moc"
