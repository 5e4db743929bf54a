/*
 * Runs the start-up of the storage folder on real temporary folders, either whole through
 * prepare() or step by step through createDirectories, copyFromNewestDirectory and
 * removeEndedProcessDirectories. A test first lays out what earlier runs left, as folders named
 * safe_data_ plus a process id, and sets their modification times, since the age of a folder or
 * box decides what is copied. FakeAlive then answers which of those ids still run, so no outcome
 * here depends on the processes of the machine except in systemCheck. The two callbacks given to
 * prepare() close and reopen the box store around the copy, and several tests pass a real BoxStore
 * there to read the values back. Tests that need a full disk mount a small tmpfs and are skipped
 * without root.
 */
#include "core/storage/box/box_frame_codec.h"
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

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Scripted answers about processes. An id in neither set counts as ended, so a test that sets
// nothing up sees every earlier run as gone.
class FakeAlive final : public ProcessAliveCheck {
public:
    QSet<qint64> running;
    QSet<qint64> failing;
    // Filled by the const isRunning, hence mutable. Tests read it to tell a folder that was kept
    // without a question from one that was kept because of the answer.
    mutable QList<qint64> asked;
    std::optional<bool> isRunning(qint64 pid) const override {
        asked.append(pid);
        // A failing id gives no answer at all, even if it is also in running; callers have to
        // treat that apart from a plain false.
        if (failing.contains(pid))
            return std::nullopt;
        return running.contains(pid);
    }
};

// Creates the file or replaces its content. A QVERIFY that fails in here marks the test as failed
// but returns from this helper alone, so the calling test still runs on.
void touch(const QString& path, const QByteArray& bytes = "x") {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Moves a folder's modification time into the future so it is the newest.
void setFutureTime(const QString& path, int secondsAhead) {
    struct timeval tv[2];
    // A negative value puts the time in the past: -60 means a minute ago. Call it after the last
    // file was put in a folder, because adding an entry sets the folder's time back to now.
    const qint64 now = QDateTime::currentSecsSinceEpoch() + secondsAhead;
    tv[0].tv_sec = tv[1].tv_sec = static_cast<time_t>(now);
    tv[0].tv_usec = tv[1].tv_usec = 0;
    QCOMPARE(::utimes(QFile::encodeName(path).constData(), tv), 0);
}

// A fixed id instead of the real one, so that the name of this run's folder, safe_data_4812, is
// known in advance.
constexpr qint64 ownPid = 4812;

// A missing file and an empty one both give an empty array, so where empty content is expected the
// existence has to be checked separately.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray frame(const QString& key, const QByteArray& rawText) {
    // A text frame whose bytes are given as they are (possibly not UTF-8).
    BoxFrameCodec::Buffer buffer;
    // One ASCII character per raw byte makes the encoded text exactly as long as rawText. The 11
    // bytes of "bad \xff\xfe text" get 11 '#' signs, so whatever the codec writes ahead of the
    // text already fits the later swap.
    const BoxValue placeholder = BoxValue::fromText(u"#"_s.repeated(int(rawText.size())));
    BoxFrameCodec::encode(buffer, BoxKey(key), &placeholder);
    QByteArray bytes(buffer.data(), qsizetype(buffer.size()));
    // The text ends right before the 4-byte checksum, so its start is the frame size minus 4 minus
    // the text length. Equal lengths mean that no other byte moves.
    bytes.replace(bytes.size() - 4 - rawText.size(), rawText.size(), rawText);
    // The checksum covers everything before itself and went stale with the swap. Computing it
    // again leaves a frame that is wrong in its text alone, not in its checksum.
    const quint32 crc = BoxFrameCodec::crc32(bytes.constData(), std::size_t(bytes.size() - 4));
    qToLittleEndian(crc, bytes.data() + bytes.size() - 4);
    return bytes;
}

// A small tmpfs for a disk that fills; unmounted at the end.
class SmallDisk {
public:
    explicit SmallDisk(const QString& path, const char* size) : m_path(QFile::encodeName(path)) {
        const QByteArray options = QByteArray("size=") + size + ",mode=0700";
        // Mounting needs root and can fail; the result is kept so that a test can check mounted()
        // before it relies on the size limit.
        m_mounted = ::mount("tmpfs", m_path.constData(), "tmpfs", 0, options.constData()) == 0;
    }
    // Detaches even while a file on the disk is still open. Declare the object after the
    // QTemporaryDir that holds the mount point: it is then destroyed first, and the temporary
    // folder can be removed.
    ~SmallDisk() {
        if (m_mounted)
            ::umount2(m_path.constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }

private:
    QByteArray m_path;
    bool m_mounted = false;
};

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
        // The order matters: the store is closed before the files are dealt with and opened
        // afterwards, on this run's own folder.
        QCOMPARE(calls, QStringList({u"close"_s, u"open "_s + dir.path() + u"/safe_data_4812"_s}));
        QVERIFY(QFileInfo(dir.filePath(u"data"_s)).isDir());
        const QString check = dir.filePath(u"safe_data_4812/test_init.txt"_s);
        QFile f(check);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().startsWith("Box store initialized at: 20"));
        QCOMPARE(QDir(dir.filePath(u"safe_data_4812"_s)).entryList(QDir::Files),
                 QStringList{u"test_init.txt"_s});
        // With no folder but its own, the start has nobody to ask about; its own id is not put to
        // the check.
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
        // Both times are set after the folders were filled. Neither folder has a check file here,
        // so the age alone decides and 200, five seconds newer, wins.
        setFutureTime(dir.filePath(u"safe_data_100"_s), 5);
        setFutureTime(dir.filePath(u"safe_data_200"_s), 10);

        StartupStorage storage(dir.path(), ownPid, &alive);
        storage.createDirectories();
        storage.copyFromNewestDirectory();
        // Lists folders as well as files, so a copied "sub" would show up next to the box.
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
        // The check file is what marks 100 as complete. Folder 200 is five seconds newer but has
        // none, and so loses.
        touch(dir.filePath(u"safe_data_100/test_init.txt"_s), "Box store initialized at: x");
        touch(dir.filePath(u"safe_data_200/reservationsbox.box"_s), "complete");
        setFutureTime(dir.filePath(u"safe_data_100"_s), 5);
        setFutureTime(dir.filePath(u"safe_data_200"_s), 10);

        StartupStorage storage(dir.path(), ownPid, &alive);
        storage.createDirectories();
        storage.copyFromNewestDirectory();
        // journalbox.box exists in folder 100 alone, so its presence proves which source was used;
        // reservationsbox.box is the same in both.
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
        // Makes the empty own folder the newest one. Were it picked by age, nothing would be
        // copied and the list below would be empty.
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
        // The own folder gets a time 90 seconds later than this one, so a choice by age alone
        // would miss the earlier box.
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
        // Text outside ASCII, so the value also has to survive being written to the box and read
        // back with its characters whole.
        const QString reservations = u"[{\"name\":\"نرگيلة (تفاحتين)\"}]"_s;
        {
            BoxStore boxes;
            StartupStorage first(dir.path(), 100, &alive);
            QString error;
            QVERIFY(first.prepare([&] { boxes.closeAll(); },
                                  [&](const QString& d) { boxes.init(d); }, &error));
            // The box is opened as reservationsBox, but its files on disk are named in lower case,
            // as the lock file checked below shows.
            boxes.openBox(u"reservationsBox"_s)
                ->put(u"reservations"_s, BoxValue::fromText(reservations));
            // Ends the first run the way the program does. The lock file must be gone afterwards,
            // and the block's end then destroys the store before the second run begins.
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
        // FakeAlive reports 100 as ended, so its folder goes, but not before its box was copied:
        // the value read above comes from the new folder.
        QVERIFY(!QFileInfo::exists(dir.filePath(u"safe_data_100"_s)));
        closeProgramStorage(&boxes);
        // The test still holds the box here; closing the storage closes the box itself and does
        // not wait for the last holder to let go.
        QVERIFY(!box->isOpen());
    }

    // An earlier run's reservations box, and what a start makes of it when
    // it cannot be copied whole or is damaged: a failure a later start may
    // not meet (a full disk) leaves everything for that start; what no start
    // could copy is moved aside, named, and this start goes on without it.
    void boxFolderStart_data() {
        // fault picks how the old box is spoiled, outcome picks which group of checks applies:
        // "incomplete" keeps the old folder, "set aside" moves the box away, "recovered" opens it
        // with what can be read.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("copy fails, disk nearly full") << u"full disk"_s << u"incomplete"_s;
        QTest::newRow("box that is not a plain file") << u"unreadable"_s << u"set aside"_s;
        QTest::newRow("box that is a link") << u"symlink"_s << u"set aside"_s;
        QTest::newRow("zero-length box") << u"empty"_s << u"set aside"_s;
        QTest::newRow("a folder in the box's place") << u"folder"_s << u"set aside"_s;
        QTest::newRow("box of 200 MB") << u"huge"_s << u"set aside"_s;
        QTest::newRow("damaged frame in the middle") << u"damaged frame"_s << u"recovered"_s;
        QTest::newRow("checksum holds, text not UTF-8") << u"invalid text"_s << u"recovered"_s;
    }
    void boxFolderStart() {
        QFETCH(QString, fault);
        QFETCH(QString, outcome);
        QTemporaryDir tmp;
        QString work = tmp.path();
        std::unique_ptr<SmallDisk> disk;
        if (fault == u"full disk") {
            if (::geteuid() != 0)
                QSKIP("a small tmpfs needs root");
            work = tmp.filePath(u"disk"_s);
            QVERIFY(QDir().mkpath(work));
            // The old box holds a padding text of 400 KiB. A copy needs as much again, over 800
            // KiB together, so 600 KiB hold the original but not both.
            disk = std::make_unique<SmallDisk>(work, "600k");
            QVERIFY(disk->mounted());
        }
        FakeAlive alive;
        const QString old = QDir(work).filePath(u"safe_data_100"_s);
        QVERIFY(QDir().mkpath(old));
        touch(old + u"/test_init.txt"_s, "Box store initialized at: x");
        const QByteArray a = frame(u"a"_s, "first booking");
        const QByteArray b = frame(u"b"_s, "second booking");
        QByteArray log = a + b;
        if (fault == u"full disk")
            log += frame(u"pad"_s, QByteArray(400 * 1024, 'p'));
        if (fault == u"damaged frame") {
            const QByteArray middle = frame(u"c"_s, "damaged");
            // The replacement has the same 7 bytes, so the frame keeps its length and only the
            // checksum fails. The good frame b comes after it, so the reader has to get past the
            // damage to find it.
            log = a + QByteArray(middle).replace("damaged", "dXmaged") + b;
        }
        if (fault == u"invalid text")
            log = a + frame(u"c"_s, "bad \xff\xfe text") + b;
        if (fault == u"empty")
            log.clear();
        const QString boxPath = old + u"/reservationsbox.box"_s;
        if (fault == u"symlink") {
            touch(tmp.filePath(u"elsewhere.box"_s), log);
            QVERIFY(QFile::link(tmp.filePath(u"elsewhere.box"_s), boxPath));
        } else if (fault == u"unreadable") {
            // Opening a FIFO for reading blocks until a writer comes, so a start that simply
            // opened every box to copy it would hang here.
            QCOMPARE(::mkfifo(QFile::encodeName(boxPath).constData(), 0600), 0);
        } else if (fault == u"folder") {
            QVERIFY(QDir().mkpath(boxPath));
            touch(boxPath + u"/inside"_s, log);
        } else {
            touch(boxPath, log);
        }
        if (fault == u"huge") {
            QFile f(boxPath);
            // ReadWrite keeps the frames already written; WriteOnly alone would truncate the file
            // first.
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.resize(200LL * 1024 * 1024)); // sparse: no disk needed
        }
        // Comes last, since creating the box changed the folder's time. The old folder is now a
        // minute older than the one this start makes.
        setFutureTime(old, -60);

        BoxStore boxes;
        StartupStorage start(work, 200, &alive);
        QString error;
        QVERIFY(start.prepare([&] { boxes.closeAll(); }, [&](const QString& d) { boxes.init(d); },
                              &error));
        // A box that was set aside or recovered still counts as a complete copy; just the full
        // disk makes it incomplete. prepare() succeeds in all of these cases, so its result does
        // not tell them apart.
        QCOMPARE(start.lastCopy().complete(), outcome != u"incomplete"_s);
        if (outcome == u"incomplete") {
            // Nothing deleted, no check file: the next start copies from the
            // same folder again, and the cashier is told.
            QVERIFY(QFileInfo::exists(old));
            QVERIFY(!QFileInfo::exists(start.processDirectory() + u"/test_init.txt"_s));
            // The copy that failed halfway must not stay behind as a shortened box that could be
            // opened as if it were whole.
            QVERIFY(!QFileInfo::exists(start.processDirectory() + u"/reservationsbox.box"_s));
            QCOMPARE(readAll(boxPath), log);
            QVERIFY(StartupStorage::incompleteCopyMessage(start.lastCopy())
                        .contains(u"reservationsbox.box"_s));
            return;
        }
        QVERIFY(QFileInfo::exists(start.processDirectory() + u"/test_init.txt"_s));
        QVERIFY(!QFileInfo::exists(old));
        if (outcome == u"set aside") {
            // Moved as it was, beside the box folders, and named to the cashier.
            QCOMPARE(start.lastCopy().keptAside.size(), 1);
            // The System filter is needed to list a FIFO, which the plain file and folder filters
            // leave out.
            const QStringList aside =
                QDir(work).entryList({u"reservationsbox.box.unreadable-*"_s},
                                     QDir::AllEntries | QDir::System | QDir::Hidden);
            QCOMPARE(aside.size(), 1);
            const QString kept = QDir(work).filePath(aside.first());
            const QFileInfo info(kept);
            if (fault == u"symlink") {
                // The link itself was moved, not what it points to: it keeps its target, and the
                // target keeps its bytes.
                QCOMPARE(info.symLinkTarget(), tmp.filePath(u"elsewhere.box"_s));
                QCOMPARE(readAll(tmp.filePath(u"elsewhere.box"_s)), log);
            } else if (fault == u"unreadable") {
                struct stat st {};
                // Looks at the entry without opening it. Reading the FIFO, as the other cases do,
                // would block the test.
                QCOMPARE(::lstat(QFile::encodeName(kept).constData(), &st), 0);
                QVERIFY(S_ISFIFO(st.st_mode));
            } else if (fault == u"folder") {
                QCOMPARE(readAll(kept + u"/inside"_s), log);
            } else if (fault == u"huge") {
                // The size is enough here and saves reading 200 MB into memory.
                QCOMPARE(info.size(), 200LL * 1024 * 1024);
            } else {
                // Needed for the zero-length box: its log is empty, and readAll() gives the same
                // empty result for a file that is missing.
                QVERIFY(info.isFile());
                QCOMPARE(readAll(kept), log);
            }
            QVERIFY(StartupStorage::keptAsideMessage(start.lastCopy())
                        .contains(QDir::toNativeSeparators(kept)));
            QVERIFY(!QFileInfo::exists(start.processDirectory() + u"/reservationsbox.box"_s));

            // Bookings made in this run are what the next start finds, and
            // the folders do not pile up.
            boxes.openBox(u"reservationsBox"_s)
                ->put(u"reservations"_s, BoxValue::fromText(u"five bookings"_s));
            boxes.closeAll();
            // Dates run 200 back so that it counts as an earlier run for start 300. Its box is a
            // plain file again, so this time nothing has to be set aside.
            setFutureTime(start.processDirectory(), -30);
            StartupStorage next(work, 300, &alive);
            QVERIFY(next.prepare([&] { boxes.closeAll(); },
                                 [&](const QString& d) { boxes.init(d); }, &error));
            QVERIFY(next.lastCopy().complete());
            QVERIFY(next.lastCopy().keptAside.isEmpty());
            QCOMPARE(boxes.openBox(u"reservationsBox"_s)->get(u"reservations"_s)->toText(),
                     u"five bookings"_s);
            // Folder 100 went with the second start and 200 with the third, which leaves the
            // current one. The box set aside lies outside these folders and is not matched by the
            // filter.
            QCOMPARE(QDir(work).entryList({u"safe_data_*"_s}, QDir::Dirs),
                     QStringList{u"safe_data_300"_s});
            boxes.closeAll();
            return;
        }
        // The damaged box opens with every readable value, and its bytes as
        // they were are kept beside the box folders.
        auto box = boxes.openBox(u"reservationsBox"_s);
        QCOMPARE(box->get(u"a"_s)->toText(), u"first booking"_s);
        QCOMPARE(box->get(u"b"_s)->toText(), u"second booking"_s);
        // Holds for both recovered rows: the frame of c is dropped, once for its checksum and once
        // for its text, while a before it and b after it survive.
        QVERIFY(!box->containsKey(u"c"_s));
        const QStringList aside = QDir(work).entryList({u"reservationsbox.box.damaged-*"_s});
        QCOMPARE(aside.size(), 1);
        // The kept copy is the whole log, a, the bad frame and b, so what the opened box left out
        // can still be looked at.
        QCOMPARE(readAll(QDir(work).filePath(aside.first())), log);
        QCOMPARE(box->damagedCopy(), QDir(work).filePath(aside.first()));
        boxes.closeAll();
    }

    // Of the state boxes, which no start reads back, only the newest that
    // holds anything is carried forward; the others stay behind.
    void onlyTheNewestStateBoxIsCarried() {
        QTemporaryDir dir;
        FakeAlive alive;
        const QString old = dir.filePath(u"safe_data_100"_s);
        QVERIFY(QDir().mkpath(old));
        touch(old + u"/test_init.txt"_s, "x");
        touch(old + u"/safedevicesbox_1.box"_s, "oldest");
        touch(old + u"/safedevicesbox_2.box"_s, "newest with data");
        touch(old + u"/emergencybox_3.box"_s, "older emergency");
        touch(old + u"/safedevicesbox_4.box"_s, "");
        touch(old + u"/reservationsbox.box"_s, "r");
        // Turns an age into an offset for setFutureTime: age(name, 300) sets the time to now minus
        // 300 seconds.
        const auto age = [&](const QString& name, int secondsAgo) {
            setFutureTime(old + u'/' + name, -secondsAgo);
        };
        age(u"safedevicesbox_1.box"_s, 300);
        age(u"emergencybox_3.box"_s, 200);
        age(u"safedevicesbox_2.box"_s, 100);
        age(u"safedevicesbox_4.box"_s, 10); // newest, but empty
        setFutureTime(old, -60);
        StartupStorage storage(dir.path(), ownPid, &alive);
        storage.createDirectories();
        const auto copy = storage.copyFromNewestDirectory();
        QVERIFY(copy.complete());
        // Of the four state boxes, number 4 is newest but empty, so number 2 at 100 seconds wins
        // over the emergency box at 200 and number 1 at 300. The two name prefixes compete as one
        // group; reservationsbox.box stands outside it and is copied regardless.
        QCOMPARE(QDir(storage.processDirectory()).entryList(QDir::Files, QDir::Name),
                 QStringList({u"reservationsbox.box"_s, u"safedevicesbox_2.box"_s}));
    }

    void cleanupDecidesPerFolder_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("liveness"); // 0 ended, 1 running, 2 question fails
        QTest::addColumn<bool>("kept");
        QTest::addColumn<bool>("asked");
        QTest::newRow("ended") << u"safe_data_100"_s << 0 << false << true;
        QTest::newRow("running") << u"safe_data_200"_s << 1 << true << true;
        // A question without an answer counts as ended, so the folder is removed, unlike that of a
        // process known to run.
        QTest::newRow("question fails") << u"safe_data_300"_s << 2 << false << true;
        QTest::newRow("not a number") << u"safe_data_abc"_s << 0 << true << false;
        QTest::newRow("sign") << u"safe_data_-5"_s << 0 << true << false;
        QTest::newRow("zero") << u"safe_data_0"_s << 0 << true << false;
        QTest::newRow("blank") << u"safe_data_"_s << 0 << true << false;
        // The number is above the largest qint64, 9223372036854775807, so it names no process.
        // Like the other names without a positive id, the folder is left alone and nobody is
        // asked.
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
        // "safe_data_" has 10 characters, so safe_data_200 gives 200. Names without a usable
        // number give 0, which does no harm as their rows put nothing in either set.
        const qint64 pid = name.mid(10).toLongLong();
        if (liveness == 1)
            alive.running.insert(pid);
        if (liveness == 2)
            alive.failing.insert(pid);
        // A folder with content one level down, so removal has to work through the tree; a plain
        // rmdir would fail on it.
        QVERIFY(QDir(dir.path()).mkpath(name + u"/nested"_s));
        touch(dir.filePath(name + u"/nested/f.hive"_s));
        StartupStorage storage(dir.path(), ownPid, &alive);
        storage.createDirectories();
        storage.removeEndedProcessDirectories();
        QCOMPARE(QFileInfo::exists(dir.filePath(name)), kept);
        // The own folder exists as well but is passed over without a question, so a recorded id
        // can come from the row's folder alone.
        QCOMPARE(!alive.asked.isEmpty(), asked);
        QVERIFY(QFileInfo::exists(storage.processDirectory()));
    }

    // Removal never follows a link out of the working folder.
    void removalDoesNotFollowLinks() {
        QTemporaryDir dir;
        QTemporaryDir outside;
        touch(outside.filePath(u"precious.txt"_s));
        FakeAlive alive;
        // Three ways out of the working folder: a link in place of a process folder, a link to a
        // folder inside one, and a link to a file. Removal has to delete the links themselves and
        // not go through them.
        QVERIFY(QFile::link(outside.path(), dir.filePath(u"safe_data_100"_s)));
        QVERIFY(QDir(dir.path()).mkdir(u"safe_data_101"_s));
        QVERIFY(QFile::link(outside.path(), dir.filePath(u"safe_data_101/inner"_s)));
        QVERIFY(QFile::link(outside.filePath(u"precious.txt"_s),
                            dir.filePath(u"safe_data_101/file-link"_s)));
        StartupStorage storage(dir.path(), ownPid, &alive);
        storage.removeEndedProcessDirectories();
        // Asks about the link itself, whereas exists() would look at what it points to.
        QVERIFY(!QFileInfo(dir.filePath(u"safe_data_100"_s)).isSymLink());
        QVERIFY(!QFileInfo::exists(dir.filePath(u"safe_data_101"_s)));
        QVERIFY(QFileInfo::exists(outside.filePath(u"precious.txt"_s)));
        QCOMPARE(QDir(outside.path()).entryList(QDir::Files), QStringList{u"precious.txt"_s});
    }

    // The empty list of questions shows that the own folder is recognised by its id, before the
    // check could call it ended.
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
        // An empty close callback is accepted. The open callback runs even though the start is
        // then refused, so a caller may be left with an opened store after a false result.
        QVERIFY(!storage.prepare(
            {}, [&](const QString&) { opened = true; }, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(opened);
        // Not this start's to remove.
        QVERIFY(QFileInfo(dir.filePath(u"safe_data_4812"_s)).isFile());
    }

    // A start refused on a full disk leaves no folder of its own behind: the
    // earlier folder stays as it was, the source of the next start.
    void refusedStartLeavesNoFolder() {
        if (::geteuid() != 0)
            QSKIP("a small tmpfs needs root");
        QTemporaryDir tmp;
        const QString work = tmp.filePath(u"disk"_s);
        QVERIFY(QDir().mkpath(work));
        SmallDisk disk(work, "256k");
        QVERIFY(disk.mounted());
        FakeAlive alive;
        const QString old = QDir(work).filePath(u"safe_data_100"_s);
        QVERIFY(QDir().mkpath(old));
        touch(old + u"/test_init.txt"_s, "Box store initialized at: x");
        const QByteArray log = frame(u"reservations"_s, "[]");
        touch(old + u"/reservationsbox.box"_s, log);
        setFutureTime(old, -60);
        // Every block taken.
        QFile fill(QDir(work).filePath(u"fill"_s));
        QVERIFY(fill.open(QIODevice::WriteOnly));
        // QFile buffers, so write() can report 4096 bytes taken that the disk has no room for;
        // flush() brings the failure out. At 256 KiB the loop ends after at most 64 rounds.
        while (fill.write(QByteArray(4096, 'f')) == 4096 && fill.flush()) {
        }
        fill.close();

        BoxStore boxes;
        StartupStorage start(work, 200, &alive);
        QString error;
        QVERIFY(!start.prepare([&] { boxes.closeAll(); }, [&](const QString& d) { boxes.init(d); },
                               &error));
        QVERIFY(!error.isEmpty());
        // A leftover folder 200 would be newer than 100; with it gone, the next start has a single
        // earlier folder to choose.
        QVERIFY(!QFileInfo::exists(start.processDirectory()));
        QCOMPARE(readAll(old + u"/reservationsbox.box"_s), log);
        QVERIFY(QFileInfo::exists(old + u"/test_init.txt"_s));
        // With room again the next start goes on from the earlier folder.
        QVERIFY(QFile::remove(fill.fileName()));
        StartupStorage next(work, 300, &alive);
        QVERIFY(next.prepare([&] { boxes.closeAll(); }, [&](const QString& d) { boxes.init(d); },
                             &error));
        QCOMPARE(readAll(next.processDirectory() + u"/reservationsbox.box"_s), log);
        QCOMPARE(QDir(work).entryList({u"safe_data_*"_s}, QDir::Dirs),
                 QStringList{u"safe_data_300"_s});
    }

    // The system check against real processes: this one, a child that ended,
    // and ids that name no single process.
    void systemCheck() {
        const auto check = makeSystemProcessAliveCheck();
        QCOMPARE(check->isRunning(QCoreApplication::applicationPid()), std::optional<bool>(true));
        QCOMPARE(check->isRunning(1), std::optional<bool>(true)); // init: EPERM or ours
        // For POSIX kill(), 0 means the caller's process group and -1 every process it may signal.
        // Passed on unchecked, both would look alive.
        QCOMPARE(check->isRunning(0), std::optional<bool>(false));
        QCOMPARE(check->isRunning(-1), std::optional<bool>(false));
        QProcess child;
        child.start(u"/bin/true"_s, {});
        QVERIFY(child.waitForStarted());
        // Read while the child is still known to QProcess, which gives 0 once it has finished.
        const qint64 gone = child.processId();
        // Also collects the child's exit status. Until then the ended process keeps its id as a
        // zombie and could still be found.
        QVERIFY(child.waitForFinished());
        QCOMPARE(check->isRunning(gone), std::optional<bool>(false));
        // Does not fit a 32-bit process id: cut to its low 32 bits it would become -1, which
        // stands for no single process.
        QCOMPARE(check->isRunning(std::numeric_limits<qint64>::max()), std::optional<bool>(false));
    }
};

// Gives the tests a QCoreApplication without needing a display. The moc file is included below
// because the Q_OBJECT class is defined in a source file, and it has to come after the class.
QTEST_GUILESS_MAIN(TestStartupStorage)
#include "tst_startup_storage.moc"
