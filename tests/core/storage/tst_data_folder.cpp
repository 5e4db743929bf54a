#include "core/storage/data_folder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace Qt::StringLiterals;

class TestDataFolder final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void makesMissingFoldersAndLeavesNothingBehind() {
        QTemporaryDir root;
        const QString dir = root.filePath(u"صالة الألعاب (الفرع 2)/بيانات الكاشير"_s);
        const Result<void> prepared = DataFolder::prepare(dir);
        QVERIFY2(prepared, qPrintable(prepared.error()));
        QVERIFY(QFileInfo(dir).isDir());
        QCOMPARE(QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{});
    }

    void keepsWhatIsThere() {
        QTemporaryDir root;
        QFile kept(root.filePath(u"veltra_gaming_backup.json"_s));
        QVERIFY(kept.open(QIODevice::WriteOnly));
        kept.write("{}");
        kept.close();
        const Result<void> prepared = DataFolder::prepare(root.path());
        QVERIFY2(prepared, qPrintable(prepared.error()));
        QCOMPARE(
            QDir(root.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{u"veltra_gaming_backup.json"_s});
    }

    void refusesUnusableFolders_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a file in its place") << u"file"_s;
        QTest::newRow("below a file") << u"below-file"_s;
        QTest::newRow("read-only folder") << u"read-only"_s;
        QTest::newRow("below a read-only folder") << u"below-read-only"_s;
    }

    void refusesUnusableFolders() {
        QFETCH(QString, kind);
        QTemporaryDir root;
        QString dir;
        if (kind.contains(u"read-only"_s)) {
            // Permission bits do not stop root.
            if (::geteuid() == 0)
                QSKIP("running as root: a read-only folder is writable");
            const QString locked = root.filePath(u"locked"_s);
            QVERIFY(QDir().mkpath(locked));
            QVERIFY(QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner));
            dir = kind == u"read-only"_s ? locked : locked + u"/data"_s;
        } else {
            const QString file = root.filePath(u"not-a-folder"_s);
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.close();
            dir = kind == u"file"_s ? file : file + u"/data"_s;
        }
        const Result<void> prepared = DataFolder::prepare(dir);
        QVERIFY(!prepared);
        const QString error = prepared.error();
        QVERIFY(!error.isEmpty());
        const QString message = DataFolder::unusableMessage(dir, error);
        QVERIFY(message.contains(dir));
        QVERIFY(message.contains(error));
        QVERIFY(message.contains(u"لا يمكن حفظ البيانات"_s));
        QFile::setPermissions(root.filePath(u"locked"_s),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
};

QTEST_GUILESS_MAIN(TestDataFolder)
#include "tst_data_folder.moc"
