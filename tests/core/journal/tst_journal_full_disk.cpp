#include "core/journal/journal.h"
#include "core/journal/sqlite_db.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>

#ifndef Q_OS_WIN
#include <sys/mount.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

// A file layer over the system's that fails as a full disk does, when told
// to: growing the shared-memory file (the first thing a read after opening
// does) and writes give the chosen result, with the chosen system error.
// Registered as the default, so the journal's own connections go through it.
struct NoRoomVfs {
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
    };

    static inline sqlite3_vfs* s_real = nullptr;
    static inline sqlite3_vfs s_vfs{};
    static inline sqlite3_io_methods s_methods{};
    static inline int s_result = SQLITE_OK; // what a failing call returns
    static inline int s_errno = 0;          // what the system said
    // Which calls of the shared memory fail besides the writes.
    enum class SharedMemory { Growing, Mapping, Never };
    static inline SharedMemory s_shm = SharedMemory::Growing;

    static sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

    static int close(sqlite3_file* f) {
        const int rc = real(f)->pMethods ? real(f)->pMethods->xClose(real(f)) : SQLITE_OK;
        return rc;
    }
    static int read(sqlite3_file* f, void* p, int n, sqlite3_int64 o) {
        return real(f)->pMethods->xRead(real(f), p, n, o);
    }
    static int write(sqlite3_file* f, const void* p, int n, sqlite3_int64 o) {
        if (s_result != SQLITE_OK)
            return s_result;
        return real(f)->pMethods->xWrite(real(f), p, n, o);
    }
    static int truncate(sqlite3_file* f, sqlite3_int64 size) {
        return real(f)->pMethods->xTruncate(real(f), size);
    }
    static int sync(sqlite3_file* f, int flags) { return real(f)->pMethods->xSync(real(f), flags); }
    static int fileSize(sqlite3_file* f, sqlite3_int64* size) {
        return real(f)->pMethods->xFileSize(real(f), size);
    }
    static int lock(sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); }
    static int unlock(sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); }
    static int checkReserved(sqlite3_file* f, int* out) {
        return real(f)->pMethods->xCheckReservedLock(real(f), out);
    }
    static int control(sqlite3_file* f, int op, void* arg) {
        return real(f)->pMethods->xFileControl(real(f), op, arg);
    }
    static int sectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
    static int characteristics(sqlite3_file* f) {
        return real(f)->pMethods->xDeviceCharacteristics(real(f));
    }
    static int shmMap(sqlite3_file* f, int page, int size, int extend, void volatile** out) {
        if (s_result != SQLITE_OK &&
            (s_shm == SharedMemory::Mapping || (extend && s_shm == SharedMemory::Growing))) {
            *out = nullptr;
            return s_result;
        }
        return real(f)->pMethods->xShmMap(real(f), page, size, extend, out);
    }
    static int shmLock(sqlite3_file* f, int offset, int n, int flags) {
        return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
    }
    static void shmBarrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
    static int shmUnmap(sqlite3_file* f, int deleteFlag) {
        return real(f)->pMethods->xShmUnmap(real(f), deleteFlag);
    }
    static int fetch(sqlite3_file* f, sqlite3_int64 o, int n, void** out) {
        return real(f)->pMethods->xFetch(real(f), o, n, out);
    }
    static int unfetch(sqlite3_file* f, sqlite3_int64 o, void* p) {
        return real(f)->pMethods->xUnfetch(real(f), o, p);
    }

    static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags,
                    int* outFlags) {
        auto* file = reinterpret_cast<File*>(f);
        file->real = reinterpret_cast<sqlite3_file*>(file + 1);
        std::memset(file->real, 0, size_t(s_real->szOsFile));
        const int rc = s_real->xOpen(s_real, name, file->real, flags, outFlags);
        file->base.pMethods = file->real->pMethods ? &s_methods : nullptr;
        return rc;
    }
    static int lastError(sqlite3_vfs*, int n, char* text) {
        if (s_result != SQLITE_OK)
            return s_errno;
        return s_real->xGetLastError(s_real, n, text);
    }

    static void install() {
        if (s_real)
            return;
        s_real = sqlite3_vfs_find(nullptr);
        s_vfs = *s_real;
        s_vfs.zName = "no-room";
        s_vfs.szOsFile = int(sizeof(File)) + s_real->szOsFile;
        s_vfs.xOpen = open;
        s_vfs.xGetLastError = lastError;
        s_vfs.pNext = nullptr;
        s_methods = {3,
                     close,
                     read,
                     write,
                     truncate,
                     sync,
                     fileSize,
                     lock,
                     unlock,
                     checkReserved,
                     control,
                     sectorSize,
                     characteristics,
                     shmMap,
                     shmLock,
                     shmBarrier,
                     shmUnmap,
                     fetch,
                     unfetch};
        sqlite3_vfs_register(&s_vfs, 1);
    }
    static void fail(int result, int systemErrno,
                     SharedMemory sharedMemoryToo = SharedMemory::Growing) {
        s_result = result;
        s_errno = systemErrno;
        s_shm = sharedMemoryToo;
    }
    static void heal() { fail(SQLITE_OK, 0); }
};

JournalEntry sale(qint64 k) {
    JournalEntry e;
    e.type = JournalEntry::Type::Sale;
    e.lines = {{u"قهوة تركية"_s, u"مشروبات"_s, 1250.0, k, std::nullopt}};
    e.total = 1250.0 * static_cast<double>(k);
    return e;
}

QByteArray hashOf(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// A closed journal of five sales in folder; the checkpoint on close leaves
// the main file alone, whole.
bool makeFiveSales(const QString& folder) {
    Journal journal(folder);
    if (!journal.load())
        return false;
    for (qint64 k = 1; k <= 5; ++k)
        if (!journal.append(sale(k)))
            return false;
    return true;
}

} // namespace

Q_DECLARE_METATYPE(Journal::Check)

// A full disk is no damage: opening the journal on one is refused for now
// with "القرص ممتلئ", nothing is set aside or started anew, and once there is
// room the same journal opens whole.
class TestJournalFullDisk final : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    int m_case = 0;

    // Not even for a moment: the file is never moved aside on a full disk.
    static void failIfSetAside() {
        QTest::failOnWarning(QRegularExpression(u"السجل التالف محفوظ جانباً"_s));
    }

    static void verifyRefusedAndKept(Journal& journal, const QString& folder,
                                     const QByteArray& before) {
        QVERIFY(!journal.isLoaded());
        QVERIFY2(journal.openError().startsWith(u"القرص ممتلئ"_s), qPrintable(journal.openError()));
        QVERIFY(journal.problem().isEmpty());
        QCOMPARE(QDir(folder).entryList({Journal::asidePrefix + u'*'}), QStringList());
        QCOMPARE(hashOf(QDir(folder).filePath(Journal::fileName)), before);
        // An append meanwhile is refused with the same reason, nothing stored.
        const AppendResult r = journal.append(sale(9));
        QVERIFY(!r);
        QVERIFY2(r.error().startsWith(u"القرص ممتلئ"_s), qPrintable(r.error()));
    }

    static void verifyWhole(const QString& folder) {
        Journal journal(folder);
        QVERIFY(journal.load());
        QCOMPARE(journal.lastNumber(), 5);
        QCOMPARE(journal.openDay().size(), 5);
        QCOMPARE(journal.openDay().last().total, 5 * 1250.0);
        QVERIFY(journal.problem().isEmpty());
        QCOMPARE(QDir(folder).entryList({Journal::asidePrefix + u'*'}), QStringList());
    }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_tmp.isValid());
        NoRoomVfs::install();
    }
    void cleanup() { NoRoomVfs::heal(); }

    // Every way SQLite says "no room", at the quick check of a start and at
    // the lighter opening of a start whose check runs later.
    void noRoomAtTheOpeningIsNotDamage_data() {
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("systemErrno");
        QTest::addColumn<Journal::Check>("check");
        const struct {
            const char* name;
            int result;
            int systemErrno;
        } kinds[] = {
            {"full", SQLITE_FULL, ENOSPC},
            {"shared memory not grown", SQLITE_IOERR_SHMSIZE, ENOSPC},
            {"a write refused for want of space", SQLITE_IOERR_WRITE, ENOSPC},
            {"a write over the quota", SQLITE_IOERR_WRITE, EDQUOT},
        };
        for (const auto& k : kinds) {
            QTest::addRow("%s, checked now", k.name)
                << k.result << k.systemErrno << Journal::Check::Now;
            QTest::addRow("%s, checked later", k.name)
                << k.result << k.systemErrno << Journal::Check::InBackground;
        }
    }
    void noRoomAtTheOpeningIsNotDamage() {
        QFETCH(int, result);
        QFETCH(int, systemErrno);
        QFETCH(Journal::Check, check);
        const QString folder = m_tmp.filePath(QString::number(++m_case));
        QVERIFY(makeFiveSales(folder));
        const QByteArray before = hashOf(QDir(folder).filePath(Journal::fileName));

        failIfSetAside();
        NoRoomVfs::fail(result, systemErrno);
        {
            Journal journal(folder);
            QVERIFY(!journal.load(check));
            verifyRefusedAndKept(journal, folder, before);
        }
        NoRoomVfs::heal();
        verifyWhole(folder);
    }

    // Room runs out after the opening, before the background check: the check
    // says nothing of the file, which stays where it is.
    void noRoomAtTheBackgroundCheckIsNotDamage() {
        const QString folder = m_tmp.filePath(QString::number(++m_case));
        QVERIFY(makeFiveSales(folder));
        Journal journal(folder);
        QVERIFY(journal.load(Journal::Check::InBackground));
        QSignalSpy replaced(&journal, &Journal::replaced);
        failIfSetAside();
        // The shared memory is in place already (the journal is open): the
        // check's own connection fails mapping it.
        NoRoomVfs::fail(SQLITE_IOERR_SHMSIZE, ENOSPC, NoRoomVfs::SharedMemory::Mapping);
        QTRY_VERIFY_WITH_TIMEOUT(journal.isChecked(), 60000);
        NoRoomVfs::heal();
        QCOMPARE(replaced.count(), 0);
        QVERIFY(journal.problem().isEmpty());
        QCOMPARE(QDir(folder).entryList({Journal::asidePrefix + u'*'}), QStringList());
        QVERIFY(journal.append(sale(6)));
        QCOMPARE(journal.lastNumber(), 6);
    }

    // A journal that is truly damaged, on a disk with no room for its
    // replacement: it goes back where it was, so the next start with room
    // finds it, keeps it aside and says so, instead of an empty journal
    // opened without a word.
    void aDamagedJournalWithNoRoomForItsReplacementStaysFoundLater() {
        const QString folder = m_tmp.filePath(QString::number(++m_case));
        QVERIFY(makeFiveSales(folder));
        const QString path = QDir(folder).filePath(Journal::fileName);
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.seek(4096));
            QVERIFY(f.write(QByteArray(4096, '\x5a')) == 4096);
        }
        const QByteArray before = hashOf(path);
        // Reading works (the damage is found), writing a new journal does not.
        NoRoomVfs::fail(SQLITE_FULL, ENOSPC, NoRoomVfs::SharedMemory::Never);
        {
            Journal journal(folder);
            QVERIFY(!journal.load());
            QVERIFY2(journal.openError().startsWith(u"القرص ممتلئ"_s),
                     qPrintable(journal.openError()));
        }
        NoRoomVfs::heal();
        QCOMPARE(hashOf(path), before);
        QCOMPARE(QDir(folder).entryList({Journal::asidePrefix + u'*'}), QStringList());
        Journal journal(folder);
        QVERIFY(journal.load());
        QVERIFY(!journal.problem().isEmpty());
        const QStringList aside = QDir(folder).entryList({Journal::asidePrefix + u"*.sqlite3"_s});
        QCOMPARE(aside.size(), 1);
        QCOMPARE(hashOf(QDir(folder).filePath(aside.first())), before);
    }

    // The same on a real full disk: a small tmpfs filled to the last byte.
    void aRealFullDiskKeepsTheJournalWhole_data() {
        QTest::addColumn<Journal::Check>("check");
        QTest::newRow("checked now") << Journal::Check::Now;
        QTest::newRow("checked later") << Journal::Check::InBackground;
    }
    void aRealFullDiskKeepsTheJournalWhole() {
#ifndef Q_OS_WIN
        QFETCH(Journal::Check, check);
        if (::geteuid() != 0)
            QSKIP("a small tmpfs needs root");
        const QString folder = m_tmp.filePath(QString::number(++m_case));
        QVERIFY(QDir().mkpath(folder));
        const QByteArray mountPoint = QFile::encodeName(folder);
        QCOMPARE(::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=512k,mode=0700"), 0);
        const auto unmount = qScopeGuard([&] { ::umount2(mountPoint.constData(), MNT_DETACH); });
        QVERIFY(makeFiveSales(folder));
        const QByteArray before = hashOf(QDir(folder).filePath(Journal::fileName));
        const QString filler = QDir(folder).filePath(u"filler"_s);
        {
            QFile f(filler);
            QVERIFY(f.open(QIODevice::WriteOnly));
            const QByteArray block(4096, 'x');
            while (f.write(block) == block.size() && f.flush()) {
            }
        }
        failIfSetAside();
        {
            Journal journal(folder);
            QVERIFY(!journal.load(check));
            verifyRefusedAndKept(journal, folder, before);
        }
        QVERIFY(QFile::remove(filler));
        verifyWhole(folder);
#else
        QSKIP("no tmpfs here");
#endif
    }
};

QTEST_GUILESS_MAIN(TestJournalFullDisk)
#include "tst_journal_full_disk.moc"
