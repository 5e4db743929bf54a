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
        QCOMPARE(QFileInfo(path).permissions() & QFileDevice::ReadOther, QFileDevice::ReadOther);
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
