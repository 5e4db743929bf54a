// Whole-file replacement on Windows (the stores' atomic writes): the new
// bytes reach the file's name through a flushed file beside it and one
// MoveFileEx with write-through, as the journal's copies do; paths with Arabic names, spaces and
// more than MAX_PATH characters work; a write that cannot be made leaves the old file and no
// leftover.
#include "core/auth/accounts_file.h"
#include "core/storage/atomic_file.h"
#include "core/storage/process_alive_check.h"
#include "core/storage/startup_storage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList leftovers(const QString& dir) {
    return QDir(dir).entryList({u"*"_s + QLatin1String(atomicfile::tempMarker) + u"*"_s},
                               QDir::Files | QDir::Hidden | QDir::System);
}

class NoneRunning final : public ProcessAliveCheck {
public:
    std::optional<bool> isRunning(qint64) const override { return false; }
};

} // namespace

class TestWindowsStorage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void replacesWholeFiles_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("existing");
        QTest::newRow("plain, new") << QString() << u"state.json"_s << false;
        QTest::newRow("plain, replaced") << QString() << u"state.json"_s << true;
        QTest::newRow("Arabic folder and name")
            << u"بيانات صالة فلترا"_s << u"النسخة الاحتياطية ١.json"_s << true;
        // Deeper than MAX_PATH (260) characters.
        QTest::newRow("long path")
            << QString(u"مجلد طويل "_s.repeated(12) + u"/"_s + u"x"_s.repeated(120))
            << u"preferences.json"_s << true;
    }
    void replacesWholeFiles() {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(bool, existing);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString dir = folder.isEmpty() ? root.path() : root.filePath(folder);
        QVERIFY(QDir().mkpath(dir));
        const QString path = dir + u'/' + name;
        if (existing)
            QVERIFY(atomicfile::writeFile(path, QByteArray(100000, 'o')));
        const QByteArray bytes = u"{\"الجهاز\": \"بلايستيشن ٣\", \"المبلغ\": 11500}"_s.toUtf8();
        QString error;
        QVERIFY2(atomicfile::writeFile(path, bytes, &error), qPrintable(error));
        QCOMPARE(readAll(path), bytes);
        QCOMPARE(leftovers(dir), QStringList());
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    }

    void failedWriteKeepsTheOldFile() {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        // A folder in the file's place: the rename cannot replace it.
        const QString path = root.filePath(u"accounts.json"_s);
        QVERIFY(QDir().mkpath(path));
        QString error;
        QVERIFY(!atomicfile::writeFile(path, "new", &error));
        QVERIFY2(error.startsWith(u"cannot replace"_s), qPrintable(error));
        QVERIFY(QFileInfo(path).isDir());
        QCOMPARE(leftovers(root.path()), QStringList());
        // No folder at all: nothing is made.
        const QString nowhere = root.filePath(u"لا يوجد/state.json"_s);
        QVERIFY(!atomicfile::writeFile(nowhere, "new", &error));
        QVERIFY2(error.startsWith(u"cannot create temporary file"_s), qPrintable(error));
        QVERIFY(!QFileInfo::exists(nowhere));
    }

    // The journal's copies are renamed into place over the last one.
    void renameReplacesTheCopy() {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString dir = root.filePath(u"journal-backups"_s);
        QVERIFY(QDir().mkpath(dir));
        const QString copy = dir + u"/sales-journal-hourly.sqlite3"_s;
        const QString fresh = dir + u"/.sales-journal-hourly.sqlite3.tmp"_s;
        QVERIFY(atomicfile::writeFile(copy, "old copy"));
        QVERIFY(atomicfile::writeFile(fresh, "new copy"));
        QString error;
        QVERIFY2(atomicfile::renameOver(fresh, copy, &error), qPrintable(error));
        QCOMPARE(readAll(copy), QByteArray("new copy"));
        QVERIFY(!QFile::exists(fresh));
        // Nothing to rename: the copy stays as it was.
        QVERIFY(!atomicfile::renameOver(fresh, copy, &error));
        QVERIFY2(error.startsWith(u"cannot rename"_s), qPrintable(error));
        QCOMPARE(readAll(copy), QByteArray("new copy"));
    }

    // The start copies the last run's box files into its own folder, each
    // copy flushed, before that folder may go.
    void startCopiesTheLastRun() {
        QTemporaryDir root(QDir::tempPath() + u"/صالة XXXXXX"_s);
        QVERIFY(root.isValid());
        const QString earlier = root.filePath(StartupStorage::processDirPrefix + u"200"_s);
        QVERIFY(QDir().mkpath(earlier));
        QByteArray box(300000, '\0');
        for (qsizetype i = 0; i < box.size(); ++i)
            box[i] = char(i * 7);
        QVERIFY(atomicfile::writeFile(earlier + u"/safedevicesbox_1.hive"_s, box));
        NoneRunning none;
        StartupStorage storage(root.path(), 300, &none);
        storage.createDirectories();
        const StartupStorage::CopyOutcome copy = storage.copyFromNewestDirectory();
        QVERIFY2(copy.complete(), qPrintable(copy.failed.join(u"; "_s)));
        QCOMPARE(copy.copied, QStringList{u"safedevicesbox_1.hive"_s});
        QCOMPARE(readAll(storage.processDirectory() + u"/safedevicesbox_1.hive"_s), box);
    }

    // The accounts go through the same write.
    void accountsAreReplaced() {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString path = root.filePath(u"حسابات/accounts.json"_s);
        QVERIFY(AccountsFile::write(path, {{u"أمير"_s, "v1"}}));
        QVERIFY(AccountsFile::write(path, {{u"أمير"_s, "v2"}, {u"سارة"_s, "v3"}}));
        QVERIFY(readAll(path).contains("v3"));
        QCOMPARE(leftovers(QFileInfo(path).absolutePath()), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestWindowsStorage)
#include "tst_windows_storage.moc"
