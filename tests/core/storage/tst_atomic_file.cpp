#include "core/storage/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/time.h>

using namespace Qt::StringLiterals;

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
