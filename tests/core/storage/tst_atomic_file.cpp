#include "core/storage/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <sys/time.h>

using namespace Qt::StringLiterals;

namespace {

// The real calls, each written down with the file it concerns: "tmp" for the
// temporary file, "dir" for the folder.
class RecordingCalls final : public atomicfile::SystemCalls {
public:
    QStringList log;
    int failFlushData = 0; // errno to fail fdatasync with, 0 for none

    int makeTemporary(char* pathTemplate) override {
        m_temp = SystemCalls::makeTemporary(pathTemplate);
        log << u"create tmp"_s;
        return m_temp;
    }
    long write(int fd, const void* data, std::size_t size) override {
        log << u"write "_s + who(fd);
        return SystemCalls::write(fd, data, size);
    }
    int flushData(int fd) override {
        log << u"flushData "_s + who(fd);
        if (failFlushData) {
            errno = failFlushData;
            return -1;
        }
        return SystemCalls::flushData(fd);
    }
    int setMode(int fd, unsigned mode) override {
        log << u"setMode "_s + who(fd);
        return SystemCalls::setMode(fd, mode);
    }
    int close(int fd) override {
        log << u"close "_s + who(fd);
        // The number may come back for the next file opened.
        if (fd == m_temp)
            m_temp = -1;
        if (fd == m_dir)
            m_dir = -1;
        return SystemCalls::close(fd);
    }
    int rename(const char* from, const char* to) override {
        log << u"rename tmp to "_s + QFileInfo(QFile::decodeName(to)).fileName();
        return SystemCalls::rename(from, to);
    }
    int unlink(const char* path) override {
        log << u"unlink "_s + QFileInfo(QFile::decodeName(path)).fileName().left(9);
        return SystemCalls::unlink(path);
    }
    int openDirectory(const char* path) override {
        m_dir = SystemCalls::openDirectory(path);
        m_dirPath = QFile::decodeName(path);
        log << u"open dir"_s;
        return m_dir;
    }
    int flush(int fd) override {
        log << u"flush "_s + who(fd);
        return SystemCalls::flush(fd);
    }
    QString dirPath() const { return m_dirPath; }

private:
    QString who(int fd) const { return fd == m_temp ? u"tmp"_s : fd == m_dir ? u"dir"_s : u"?"_s; }
    int m_temp = -1;
    int m_dir = -1;
    QString m_dirPath;
};

// Records the calls of a batch by file: each temporary file is named by the
// target it will replace ("tmp a.json"), each folder by its own name.
class BatchCalls final : public atomicfile::SystemCalls {
public:
    QStringList log;
    QString failFlushOf; // the target whose flush fails with EIO

    int makeTemporary(char* pathTemplate) override {
        const int fd = SystemCalls::makeTemporary(pathTemplate);
        // ".<name>.veltra-tmp-XXXXXX" -> "<name>"
        QString name = QFileInfo(QFile::decodeName(pathTemplate)).fileName().mid(1);
        name.truncate(name.indexOf(QLatin1String(atomicfile::tempMarker)));
        m_names[fd] = u"tmp "_s + name;
        log << u"create "_s + m_names[fd];
        return fd;
    }
    long write(int fd, const void* data, std::size_t size) override {
        log << u"write "_s + m_names.value(fd);
        return SystemCalls::write(fd, data, size);
    }
    int startWriteback(int fd) override {
        log << u"startWriteback "_s + m_names.value(fd);
        return SystemCalls::startWriteback(fd);
    }
    int flushData(int fd) override {
        log << u"flushData "_s + m_names.value(fd);
        if (!failFlushOf.isEmpty() && m_names.value(fd) == u"tmp "_s + failFlushOf) {
            errno = EIO;
            return -1;
        }
        return SystemCalls::flushData(fd);
    }
    int close(int fd) override {
        m_names.remove(fd);
        return SystemCalls::close(fd);
    }
    int rename(const char* from, const char* to) override {
        log << u"rename to "_s + QFileInfo(QFile::decodeName(to)).fileName();
        return SystemCalls::rename(from, to);
    }
    int unlink(const char* path) override {
        log << u"unlink"_s;
        return SystemCalls::unlink(path);
    }
    int openDirectory(const char* path) override {
        const int fd = SystemCalls::openDirectory(path);
        m_names[fd] = u"dir "_s + QFileInfo(QFile::decodeName(path)).fileName();
        return fd;
    }
    int flush(int fd) override {
        log << u"flush "_s + m_names.value(fd);
        return SystemCalls::flush(fd);
    }

private:
    QHash<int, QString> m_names;
};

} // namespace

class TestAtomicFile final : public QObject {
    Q_OBJECT

    static QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private Q_SLOTS:
    void replacesWholeFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"doc.json"_s);
        QVERIFY(atomicfile::writeFile(path, QByteArray(100000, 'a')));
        QVERIFY(atomicfile::writeFile(path, "short"));
        QCOMPARE(read(path), QByteArray("short"));
        // The owner's alone: nobody else reads the lounge's data.
        QCOMPARE(QFileInfo(path).permissions() &
                     (QFileDevice::ReadOther | QFileDevice::ReadGroup | QFileDevice::WriteGroup),
                 QFileDevice::Permissions());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{u"doc.json"_s});
    }

    // A write that cannot finish leaves the old contents and no temporary file.
    void failureKeepsOldFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"doc.json"_s);
        QVERIFY(atomicfile::writeFile(path, "old"));
        // The target name is taken by a folder: the final rename fails.
        const QString blocked = dir.filePath(u"blocked"_s);
        QVERIFY(QDir().mkpath(blocked + u"/inner"_s));
        QString error;
        QVERIFY(!atomicfile::writeFile(blocked, "new", &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!atomicfile::writeFile(dir.filePath(u"missing/doc.json"_s), "new", &error));
        QCOMPARE(read(path), QByteArray("old"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{u"doc.json"_s});
    }

    // The bytes reach the disk before the name points at them, and the
    // folder's entries (the rename) right after.
    void flushesDataBeforeRenameAndFolderAfter() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"veltra_gaming_backup.json"_s);
        RecordingCalls calls;
        QVERIFY(atomicfile::writeFile(path, "{\"data\":\"نرگيلة (تفاحتين)\"}", nullptr, calls));
        QCOMPARE(calls.log,
                 QStringList({u"create tmp"_s, u"write tmp"_s, u"flushData tmp"_s, u"setMode tmp"_s,
                              u"close tmp"_s, u"rename tmp to veltra_gaming_backup.json"_s,
                              u"open dir"_s, u"flush dir"_s, u"close dir"_s}));
        QCOMPARE(QFileInfo(calls.dirPath()).canonicalFilePath(),
                 QFileInfo(dir.path()).canonicalFilePath());
        QCOMPARE(read(path), QByteArray("{\"data\":\"نرگيلة (تفاحتين)\"}"));
    }

    // A flush that fails stops the write before the rename: the old file stays.
    void failedFlushKeepsOldFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"doc.json"_s);
        QVERIFY(atomicfile::writeFile(path, "old"));
        RecordingCalls calls;
        calls.failFlushData = EIO;
        QString error;
        QVERIFY(!atomicfile::writeFile(path, "new", &error, calls));
        QVERIFY2(error.startsWith(u"cannot flush"_s), qPrintable(error));
        QVERIFY(!calls.log.join(u'|').contains(u"rename"_s));
        QCOMPARE(calls.log.last(), u"unlink .doc.json"_s);
        QCOMPARE(read(path), QByteArray("old"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{u"doc.json"_s});
    }

    // Files replaced together: every file's bytes are flushed before any
    // rename, and each folder is flushed once, after all its renames.
    void batchFlushesOnceBeforeRenamesAndEachFolderOnce() {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(u"config"_s));
        const QString prefs = dir.filePath(u"config/preferences.json"_s);
        const QString main = dir.filePath(u"veltra_gaming_backup.json"_s);
        const QString other = dir.filePath(u"other.json"_s);
        QVERIFY(atomicfile::writeFile(main, "old"));
        BatchCalls calls;
        QStringList outcomes;
        {
            atomicfile::Batch batch(calls);
            auto record = [&outcomes](const QString& name) {
                return [&outcomes, name](bool written, const QString& error) {
                    outcomes << name + (written ? u" written"_s : u" failed "_s + error);
                };
            };
            QVERIFY(batch.add(prefs, "{\"k\":\"نرگيلة (تفاحتين)\"}\n", record(u"prefs"_s)));
            QVERIFY(batch.add(main, "{\"data\":\"شاي بالحليب\"}", record(u"main"_s)));
            QVERIFY(batch.add(other, QByteArray(), record(u"other"_s)));
            QVERIFY(outcomes.isEmpty());
            QVERIFY(batch.commit());
        }
        QCOMPARE(outcomes,
                 QStringList({u"prefs written"_s, u"main written"_s, u"other written"_s}));
        const QString folder = QFileInfo(dir.path()).fileName();
        QCOMPARE(calls.log,
                 QStringList(
                     {u"create tmp preferences.json"_s, u"write tmp preferences.json"_s,
                      u"startWriteback tmp preferences.json"_s,
                      u"create tmp veltra_gaming_backup.json"_s,
                      u"write tmp veltra_gaming_backup.json"_s,
                      u"startWriteback tmp veltra_gaming_backup.json"_s, u"create tmp other.json"_s,
                      u"startWriteback tmp other.json"_s, u"flushData tmp preferences.json"_s,
                      u"flushData tmp veltra_gaming_backup.json"_s, u"flushData tmp other.json"_s,
                      u"rename to preferences.json"_s, u"rename to veltra_gaming_backup.json"_s,
                      u"rename to other.json"_s, u"flush dir config"_s, u"flush dir "_s + folder}));
        QCOMPARE(read(prefs), QByteArray("{\"k\":\"نرگيلة (تفاحتين)\"}\n"));
        QCOMPARE(read(main), QByteArray("{\"data\":\"شاي بالحليب\"}"));
        QVERIFY(QFileInfo::exists(other));
        QCOMPARE(read(other), QByteArray());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList({u"other.json"_s, u"veltra_gaming_backup.json"_s}));
    }

    // One file whose flush fails keeps its old contents; the others of the
    // batch are still replaced.
    void batchFailureKeepsThatFileOnly() {
        QTemporaryDir dir;
        const QString a = dir.filePath(u"a.json"_s);
        const QString b = dir.filePath(u"b.json"_s);
        QVERIFY(atomicfile::writeFile(a, "old a"));
        QVERIFY(atomicfile::writeFile(b, "old b"));
        BatchCalls calls;
        calls.failFlushOf = u"a.json"_s;
        atomicfile::Batch batch(calls);
        QString errorA;
        bool writtenB = false;
        QVERIFY(batch.add(a, "new a", [&](bool written, const QString& error) {
            QVERIFY(!written);
            errorA = error;
        }));
        QVERIFY(batch.add(b, "new b", [&](bool written, const QString&) { writtenB = written; }));
        QVERIFY(!batch.commit());
        QVERIFY2(errorA.startsWith(u"cannot flush"_s), qPrintable(errorA));
        QVERIFY(writtenB);
        QVERIFY(!calls.log.contains(u"rename to a.json"_s));
        QCOMPARE(read(a), QByteArray("old a"));
        QCOMPARE(read(b), QByteArray("new b"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList({u"a.json"_s, u"b.json"_s}));
    }

    // A batch dropped before its commit (the caller gave up) leaves every
    // file as it was and no temporary file behind.
    void uncommittedBatchChangesNothing() {
        QTemporaryDir dir;
        const QString a = dir.filePath(u"a.json"_s);
        QVERIFY(atomicfile::writeFile(a, "old a"));
        bool told = false;
        bool writtenA = true;
        {
            atomicfile::Batch batch;
            QVERIFY(batch.add(a, "new a", [&](bool written, const QString&) {
                told = true;
                writtenA = written;
            }));
            QVERIFY(batch.add(dir.filePath(u"b.json"_s), "new b"));
        }
        QVERIFY(told);
        QVERIFY(!writtenA);
        QCOMPARE(read(a), QByteArray("old a"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"a.json"_s});
        // A folder that does not exist fails at once, with its reason.
        atomicfile::Batch batch;
        QString error;
        QVERIFY(!batch.add(dir.filePath(u"missing/c.json"_s), "c",
                           [&](bool, const QString& why) { error = why; }));
        QVERIFY2(error.startsWith(u"cannot create temporary file"_s), qPrintable(error));
        QVERIFY(batch.commit());
    }

    void staleTemporaryFilesRemoved() {
        QTemporaryDir dir;
        const QString stale = dir.filePath(u".doc.json.veltra-tmp-abc123"_s);
        const QString fresh = dir.filePath(u".doc.json.veltra-tmp-def456"_s);
        for (const QString& p : {stale, fresh}) {
            QFile f(p);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        struct timeval tv[2] = {};
        tv[0].tv_sec = tv[1].tv_sec =
            static_cast<time_t>(QDateTime::currentSecsSinceEpoch() - 3600);
        QCOMPARE(::utimes(QFile::encodeName(stale).constData(), tv), 0);
        QCOMPARE(atomicfile::removeStaleTempFiles(dir.path()), 1);
        QVERIFY(!QFileInfo::exists(stale));
        QVERIFY(QFileInfo::exists(fresh));
    }
};

QTEST_GUILESS_MAIN(TestAtomicFile)
#include "tst_atomic_file.moc"
