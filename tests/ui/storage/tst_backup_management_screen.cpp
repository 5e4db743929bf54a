/*
 * Runs the backup screen over a temporary folder of made-up copies and compares its labels and
 * messages with the files left on the disk. Backups joins the folder, the persistence manager and
 * the window; a test writes its files, calls openScreen(), clicks by object name and waits for
 * isLoading() to turn false before it reads a result. The confirmation is answered ahead of time
 * through a static value, which has to be set before the click that asks.
 */
#include "core/storage/data_persistence_manager.h"
#include "core/storage/preferences.h"
#include "support/page_fixture.h"
#include "ui/common/confirm_dialog.h"
#include "ui/common/message_bar.h"
#include "ui/storage/backup_management_screen.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace Qt::StringLiterals;

class TestBackupManagementScreen final : public QObject {
    Q_OBJECT

    struct Backups : testsupport::PageWindow<> {
        QTemporaryDir dir;
        DataPersistenceManager persistence{dir.path(), &Preferences::instance()};
        // Null until openScreen() has run; text() and click() use it unchecked.
        BackupManagementScreen* screen = nullptr;

        // The content is only the letter x repeated, not JSON, so what the screen shows for these
        // files can rest on their names and sizes alone.
        void write(const QString& name, qsizetype bytes = 64) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(bytes, 'x'));
        }
        // Files written before this call are in the first listing. Returning only after loading
        // has ended lets a test read the labels at once.
        void openScreen() {
            AppContext ctx = f.ctx().with(persistence);
            screen = open(new BackupManagementScreen(ctx));
            QTRY_VERIFY(!screen->isLoading());
        }
        // A missing label gives a text that no expected value equals, so the comparison fails and
        // shows it instead of crashing on null.
        QString text(const QString& name) const {
            auto* l = screen->findChild<QLabel*>(name);
            return l ? l->text() : u"<none>"_s;
        }
        // The copies, without the save order kept beside them.
        QStringList files() const {
            // Sorted by name, so the expected lists must be in that order too: "emergency_" files
            // first, then "veltra_".
            QStringList names = QDir(dir.path()).entryList({u"*.json"_s}, QDir::Files, QDir::Name);
            names.removeAll(DataPersistenceManager::orderFileName);
            return names;
        }
        void click(const QString& name) const {
            QTest::mouseClick(screen->findChild<QPushButton*>(name), Qt::LeftButton);
        }
    };

private Q_SLOTS:
    // The prepared answer is static and would otherwise be left for the next test or data row.
    void cleanup() { ConfirmDialog::setNextAnswer(std::nullopt); }

    void noFilesShowsZero() {
        Backups b;
        b.write(u"veltra_gaming_backup.json"_s); // the main file is not an emergency file
        b.openScreen();
        QCOMPARE(b.text(u"backupFileCount"_s), u"0"_s);
        QCOMPARE(b.text(u"backupTotalSize"_s), u"0.00 ميجابايت"_s);
        // With nothing to list, the list widget is not there at all, while the tips still are.
        QVERIFY(!b.screen->findChild<QWidget*>(u"backupFileList"_s));
        QVERIFY(b.screen->findChild<QWidget*>(u"backupTips"_s));
        QCOMPARE(b.screen->findChild<QPushButton*>(u"refreshBackupsButton"_s)->toolTip(),
                 u"تحديث المعلومات"_s);
    }

    // A row gives the button, how many copies are made and which must be left. The last row has
    // fewer copies than the button keeps, so nothing may be deleted.
    void keepNewest_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("files");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("keep one of three")
            << u"keepOneButton"_s << 3 << QStringList{u"emergency_backup_3000.json"_s};
        QTest::newRow("keep three of five")
            << u"keepThreeButton"_s << 5
            << QStringList{u"emergency_backup_3000.json"_s, u"emergency_backup_4000.json"_s,
                           u"emergency_backup_5000.json"_s};
        QTest::newRow("keep three of two")
            << u"keepThreeButton"_s << 2
            << QStringList{u"emergency_backup_1000.json"_s, u"emergency_backup_2000.json"_s};
    }
    void keepNewest() {
        QFETCH(QString, button);
        QFETCH(int, files);
        QFETCH(QStringList, left);
        Backups b;
        // Written newest first, so listing order is not age order.
        for (int i = files; i >= 1; --i)
            b.write(u"emergency_backup_"_s + QString::number(i * 1000) + u".json"_s);
        // The main file must be neither counted nor deleted: with five copies the folder holds six
        // files and the label still says 5.
        b.write(u"veltra_gaming_backup.json"_s);
        b.openScreen();
        QCOMPARE(b.text(u"backupFileCount"_s), QString::number(files));
        QCOMPARE(b.screen->findChild<QWidget*>(u"backupFileList"_s)
                     ->findChildren<QLabel*>(u"backupFileName"_s)
                     .size(),
                 files);
        b.click(button);
        // The deletion and the new listing may end after the click returns, so neither the disk
        // nor the labels are read before loading is over.
        QTRY_VERIFY(!b.screen->isLoading());
        // The names in `left` are already sorted and the main file's name comes after them, so
        // appending it gives the order files() returns.
        QStringList expected = left;
        expected.append(u"veltra_gaming_backup.json"_s);
        QCOMPARE(b.files(), expected);
        QCOMPARE(b.text(u"backupFileCount"_s), QString::number(left.size()));
        auto* bar = b.window.findChild<MessageBar*>(u"messageBar"_s);
        QVERIFY(bar);
        // Expected for the row that deletes nothing as well: keeping three of two still counts as
        // a clean-up done.
        QCOMPARE(bar->text(), u"✅ تم تنظيف الملفات القديمة"_s);
    }

    void deleteAllAsksFirst() {
        Backups b;
        b.write(u"emergency_backup_1000.json"_s, 1048576);
        b.write(u"emergency_backup_2000.json"_s, 524288);
        b.openScreen();
        // 1048576 + 524288 = 1572864 bytes, which is 1.5 × 1048576, so a megabyte here is 1024 ×
        // 1024 bytes.
        QCOMPARE(b.text(u"backupTotalSize"_s), u"1.50 ميجابايت"_s);
        const QString entry = u"backupFile_emergency_backup_1000.json"_s;
        // The size label has the same object name in every entry, so it is searched for inside
        // this file's own entry.
        QCOMPARE(
            b.screen->findChild<QWidget*>(entry)->findChild<QLabel*>(u"backupFileSize"_s)->text(),
            u"1.00 ميجابايت"_s);

        // With "no" prepared, the question is still recorded and can be read back, and both copies
        // must still be there.
        ConfirmDialog::setNextAnswer(false);
        b.click(u"deleteAllBackupsButton"_s);
        QCOMPARE(
            ConfirmDialog::lastMessage(),
            u"هل أنت متأكد من حذف جميع ملفات النسخ الاحتياطية الطارئة؟\nلا يمكن التراجع عن هذا الإجراء!"_s);
        QCOMPARE(b.files().size(), 2);

        ConfirmDialog::setNextAnswer(true);
        b.click(u"deleteAllBackupsButton"_s);
        QTRY_VERIFY(!b.screen->isLoading());
        QVERIFY(b.files().isEmpty());
        QCOMPARE(b.text(u"backupFileCount"_s), u"0"_s);
        QVERIFY(!b.screen->findChild<QWidget*>(u"backupFileList"_s));
        auto* bar = b.window.findChild<MessageBar*>(u"messageBar"_s);
        // The bar warns even though the deletion went well, unlike the clean-up that keeps the
        // newest.
        QCOMPARE(bar->kind(), MessageBar::Kind::Warning);
        QCOMPARE(bar->text(),
                 u"🗑️ تم حذف جميع الملفات الاحتياطية"_s);
    }

    // After "حذف جميع الملفات" the next save makes an emergency copy at
    // once, not an hour after the deleted one.
    void deleteAllStartsTheHourAgain() {
        Backups b;
        // Milliseconds since 1970, the number that ends up in the emergency copy's name.
        qint64 now = 1765800000000;
        // A second manager on the same folder and preferences, with a clock the test can move. The
        // screen works through b.persistence, so a deletion made there must also count for this
        // one. The lambda holds `now` by reference, so it sees the later change.
        DataPersistenceManager saves(b.dir.path(), &Preferences::instance(),
                                     [&now] { return now; });
        saves.saveAllData(nlohmann::ordered_json{{"devicesData", "{}"}});
        // The first save writes the main file and an emergency copy together.
        QCOMPARE(b.files(), (QStringList{u"emergency_backup_1765800000000.json"_s,
                                         u"veltra_gaming_backup.json"_s}));
        b.openScreen();
        ConfirmDialog::setNextAnswer(true);
        b.click(u"deleteAllBackupsButton"_s);
        QTRY_VERIFY(!b.screen->isLoading());
        QCOMPARE(b.files(), QStringList{u"veltra_gaming_backup.json"_s});

        // Ten minutes are 600000 ms, so the new copy is named 1765800000000 + 600000 =
        // 1765800600000. If the deleted copy's time still counted, the hour would not be over and
        // only the main file would be found.
        now += 10 * 60 * 1000;
        saves.saveAllData(nlohmann::ordered_json{{"devicesData", "{}"}});
        QCOMPARE(b.files(), (QStringList{u"emergency_backup_1765800600000.json"_s,
                                         u"veltra_gaming_backup.json"_s}));
    }

    // A file that cannot be deleted (here: a mount point, as root) is named
    // in red with what was deleted; it stays in the list.
    void failedDeletionIsShownInRed_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("message");
        // Three copies, of which 1000 cannot be deleted: 2000 and 3000 go, so two deleted and one
        // failed.
        QTest::newRow("delete all") << u"deleteAllBackupsButton"_s
                                    << u"❌ تم حذف 2 ملف، وتعذر حذف 1: emergency_backup_1000.json"_s;
        // Here 3000 is kept as the newest, 2000 goes and 1000 fails, so only one is deleted.
        QTest::newRow("keep one") << u"keepOneButton"_s
                                  << u"❌ تم حذف 1 ملف، وتعذر حذف 1: emergency_backup_1000.json"_s;
    }
    void failedDeletionIsShownInRed() {
        QFETCH(QString, button);
        QFETCH(QString, message);
        // Mounting needs root, and root is not held back by file permissions, so a read-only file
        // would not do.
        if (::geteuid() != 0)
            QSKIP("needs root to make a file that cannot be deleted");
        Backups b;
        for (const char* name : {"emergency_backup_1000.json", "emergency_backup_2000.json",
                                 "emergency_backup_3000.json"})
            b.write(QString::fromLatin1(name));
        QTemporaryDir elsewhere;
        QFile source(elsewhere.filePath(u"pinned"_s));
        QVERIFY(source.open(QIODevice::WriteOnly));
        source.close();
        const QString pinned = b.dir.filePath(u"emergency_backup_1000.json"_s);
        // Linux refuses to unlink a file that something is mounted on, even for root. A mount
        // command that fails or cannot be started gives a nonzero result, and the test is skipped.
        if (QProcess::execute(u"mount"_s, {u"--bind"_s, source.fileName(), pinned}) != 0)
            QSKIP("bind mounts are not allowed here");
        // Unmounts also when a check below fails and returns early. Declared after both temporary
        // folders, it is destroyed before them, so the mount is gone when they are removed. The -l
        // detaches the mount even while the file is in use.
        struct Unmount {
            QString path;
            ~Unmount() { QProcess::execute(u"umount"_s, {u"-l"_s, path}); }
        } unmount{pinned};

        b.openScreen();
        ConfirmDialog::setNextAnswer(true);
        // Has to be announced before the click that causes the warning; the test also fails if the
        // warning never comes.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^❌ فشل حذف الملف: "_s));
        b.click(button);
        QTRY_VERIFY(!b.screen->isLoading());
        auto* bar = b.window.findChild<MessageBar*>(u"messageBar"_s);
        QVERIFY(bar);
        QCOMPARE(bar->kind(), MessageBar::Kind::Error);
        QCOMPARE(bar->text(), message);
        QVERIFY(b.files().contains(u"emergency_backup_1000.json"_s));
        QVERIFY(b.screen->findChild<QWidget*>(u"backupFile_emergency_backup_1000.json"_s));
    }

    void refreshShowsFilesMadeMeanwhile() {
        Backups b;
        b.openScreen();
        b.write(u"emergency_backup_7000.json"_s);
        b.click(u"refreshBackupsButton"_s);
        // Loading must already be on when the click returns: the button starts the reading, and it
        // ends later in the event loop. A refresh that finished inside the click would fail here.
        QVERIFY(b.screen->isLoading());
        QTRY_VERIFY(!b.screen->isLoading());
        QCOMPARE(b.text(u"backupFileCount"_s), u"1"_s);
        QVERIFY(b.screen->findChild<QWidget*>(u"backupFile_emergency_backup_7000.json"_s));
    }
};

QTEST_MAIN(TestBackupManagementScreen)
#include "tst_backup_management_screen.moc"
