/*
 * Works the journal's part of the backup screen on a real journal in a temporary folder: checking
 * the chain, restoring a copy, and moving the copies to another folder after one has failed.
 * Screen holds the journal and its copy service and lends both to the page through the context. A
 * test loads the journal and fills it first, then opens the page, clicks by object name and checks
 * the page against the journal itself. Since the page is rebuilt after actions, widgets are looked
 * up again after settle() instead of being kept.
 */
#include "core/journal/day_close.h"
#include "core/journal/journal.h"
#include "core/journal/journal_backup_service.h"
#include "core/journal/journal_backups.h"
#include "core/journal/sqlite_db.h"
#include "core/preferences/preference_keys.h"
#include "core/storage/data_persistence_manager.h"
#include "core/storage/preferences.h"
#include "support/page_fixture.h"
#include "support/typing.h"
#include "ui/common/confirm_dialog.h"
#include "ui/common/message_bar.h"
#include "ui/common/theme.h"
#include "ui/storage/backup_management_screen.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// The quantity makes the total, so entries can be told apart by amount: sale(3) is 3 × 8000 =
// 24000. The number is not set here but comes back from append().
JournalEntry sale(qint64 k) {
    JournalEntry e;
    e.type = JournalEntry::Type::Sale;
    e.lines = {{u"نرگيلة (تفاحتين)"_s, u"أراكيل"_s, 8000.0, k, std::nullopt}};
    e.total = 8000.0 * static_cast<double>(k);
    return e;
}

} // namespace

// The journal's second copies on the backup screen, as the owner uses them.
class TestJournalCopiesCard final : public QObject {
    Q_OBJECT

    struct Screen : testsupport::PageWindow<> {
        QTemporaryDir dir;
        DataPersistenceManager persistence{dir.path(), &Preferences::instance()};
        Journal journal{dir.path()};
        // Built from the journal, so it must stay declared after it. The journal is not loaded
        // here; each test does that and checks the result.
        JournalBackupService copies{journal};
        BackupManagementScreen* screen = nullptr;

        void openScreen() {
            AppContext ctx = f.ctx().with(persistence);
            ctx.journal = &journal;
            ctx.journalCopies = &copies;
            screen = open(new BackupManagementScreen(ctx));
            QTRY_VERIFY(!screen->isLoading());
        }
        // Without a type any widget of that name is found, which is enough to ask whether a row or
        // a notice is there.
        template <typename T = QWidget> T* find(const QString& name) const {
            return screen->findChild<T*>(name);
        }
        // A missing or hidden button fails with its name, where a bare click would not tell which
        // one was meant.
        void click(const QString& name) const {
            auto* b = find<QPushButton>(name);
            QVERIFY2(b && b->isVisible(), qPrintable(name));
            QTest::mouseClick(b, Qt::LeftButton);
        }
        MessageBar* bar() const { return window.findChild<MessageBar*>(u"messageBar"_s); }
        // The page is rebuilt after each action.
        void settle() { QTRY_VERIFY(!screen->isLoading()); }
    };

private Q_SLOTS:
    void cleanup() { ConfirmDialog::setNextAnswer(std::nullopt); }

    // The owner verifies the chain from the card and reads what it found:
    // sound, then after a digit changed behind the program's back, which entry.
    void theOwnerVerifiesTheChain() {
        Screen s;
        QVERIFY(s.journal.load());
        for (qint64 k = 1; k <= 4; ++k)
            QVERIFY(s.journal.append(sale(k)));
        s.openScreen();
        s.click(u"journalVerifyButton"_s);
        auto* result = s.find<QLabel>(u"journalVerifyResult"_s);
        QVERIFY(result);
        // The chain is checked while the event loop runs on, so the verdict is awaited in the
        // label.
        QTRY_VERIFY_WITH_TIMEOUT(result->text().startsWith(u"✅"_s), 10000);
        QCOMPARE(result->text(), u"✅ سلسلة القيود سليمة: 4 قيداً، آخرها رقم 4"_s);
        {
            // Plain SQL past the Journal class changes the third sale's total, 24000.0, and leaves
            // the rest of its row alone. The searched text must match the stored JSON to the
            // letter, ".0" included, or replace() changes nothing. The braces close this
            // connection before the card reads the journal again.
            SqliteDb db(s.journal.path(), SqliteDb::Mode::OpenExisting);
            db.exec("UPDATE entries SET json = replace(json, '\"total\":24000.0', "
                    "'\"total\":84000.0') WHERE number = 3");
        }
        // The label found before is read again, which relies on verifying to change its text and
        // not to rebuild the page.
        s.click(u"journalVerifyButton"_s);
        QTRY_VERIFY_WITH_TIMEOUT(result->text().startsWith(u"❌"_s), 10000);
        // The amount named is the altered one now stored, not the 24000 first recorded.
        QVERIFY2(result->text().contains(u"رقم 3 (84000 د.ع)"_s), qPrintable(result->text()));
    }

    void aCloseCopyIsListedAndRestoredAfterAsking() {
        Screen s;
        QVERIFY(s.journal.load());
        for (qint64 k = 1; k <= 3; ++k)
            QVERIFY(s.journal.append(sale(k)));
        // The cash given is the day's sales: 8000 × (1 + 2 + 3) = 48000.
        QVERIFY(DayClose::close(s.journal, 48000.0)); // number 4, copied
        QVERIFY(s.journal.append(sale(9)));           // after the copy
        const QList<JournalCopy> list = JournalBackups::list(s.journal.backupFolder());
        QCOMPARE(list.size(), 1);
        const JournalCopy copy = list.first();

        s.openScreen();
        auto* row = s.find(u"journalCopy_"_s + copy.name);
        QVERIFY(row && row->isVisible());
        QCOMPARE(row->findChild<QLabel*>(u"journalCopyTime"_s)->text(),
                 copy.taken.toString(u"yyyy/MM/dd - HH:mm"_s));
        QVERIFY(!s.find(u"journalCopiesEmpty"_s));
        QVERIFY(!s.find(u"journalCopyError"_s));

        // Asked first; "إلغاء" changes nothing.
        ConfirmDialog::setNextAnswer(false);
        s.click(u"restoreJournalCopy_"_s + copy.name);
        QVERIFY(ConfirmDialog::lastMessage().contains(copy.name));
        QCOMPARE(s.journal.lastNumber(), 5);

        ConfirmDialog::setNextAnswer(true);
        s.click(u"restoreJournalCopy_"_s + copy.name);
        // Read straight after the click, so the restore must be finished when it returns. The copy
        // ends with the close, number 4; the sale made after it is gone.
        QCOMPARE(s.journal.lastNumber(), 4);
        QCOMPARE(s.journal.lastClose()->number, 4);
        // The last entry is now the close, so nothing has been sold since.
        QVERIFY(s.journal.openDay().isEmpty());
        QVERIFY(s.bar());
        QCOMPARE(s.bar()->kind(), MessageBar::Kind::Success);
        // The journal as it was is kept aside, whole, and named on the bar.
        const QStringList kept =
            QDir(s.dir.path()).entryList({u"journal-before-restore-*.sqlite3"_s}, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QVERIFY(s.bar()->text().contains(kept.first()));
        {
            // The kept file is put where a Journal of another folder expects its own, so it can be
            // loaded without touching the live one. The folder is made first because QFile::copy
            // does not create it.
            Journal before(s.dir.filePath(u"kept"_s));
            QVERIFY(QDir().mkpath(before.folder()));
            QVERIFY(QFile::copy(s.dir.filePath(kept.first()), before.path()));
            QVERIFY(before.load());
            QCOMPARE(before.lastNumber(), 5);
        }
        // Recording goes on from the copy.
        QCOMPARE(s.journal.append(sale(1))->number, 5);
        s.settle();
        QVERIFY(s.find(u"journalCopy_"_s + copy.name));
    }

    // A copy that cannot be written shows in red with its reason; another
    // folder chosen on the screen takes the next copy.
    void aFailedCopyShowsAndAnotherFolderCanBeChosen() {
        Screen s;
        QVERIFY(s.journal.load());
        QVERIFY(s.journal.append(sale(1)));
        // A plain file stands where the folder should be, so no copy can be written below it, not
        // even by root.
        const QString blocked = s.dir.filePath(u"not-a-folder"_s);
        QFile file(blocked);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        s.journal.setBackupFolder(blocked);
        s.openScreen();
        QVERIFY(s.find(u"journalCopiesEmpty"_s));
        s.click(u"journalCopyNowButton"_s);
        // The bar is read at once, so the copy must have been tried within the click; the notice
        // on the page is looked for only after the rebuild.
        QCOMPARE(s.bar()->kind(), MessageBar::Kind::Error);
        s.settle();
        auto* error = s.find<QLabel>(u"journalCopyError"_s);
        QVERIFY(error && error->isVisible());
        QVERIFY(error->text().contains(s.copies.lastError()));
        QVERIFY(error->styleSheet().contains(Theme::danger().name()));

        // A USB stick's folder, typed in place of the old one.
        const QString usb = s.dir.filePath(u"فلاش USB/نسخ"_s);
        auto* field = s.find<QLineEdit>(u"journalBackupFolderField"_s);
        QCOMPARE(field->text(), QDir::toNativeSeparators(blocked));
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        testsupport::typeKeys(field, usb);
        s.click(u"journalBackupFolderSave"_s);
        // The choice must reach both the journal in use and the stored preference, in the same
        // absolute form.
        QCOMPARE(s.journal.backupFolder(), QDir(usb).absolutePath());
        QCOMPARE(prefkeys::journalBackupFolder.stored(Preferences::instance()),
                 QDir(usb).absolutePath());
        s.settle();
        s.click(u"journalCopyNowButton"_s);
        QCOMPARE(s.bar()->kind(), MessageBar::Kind::Success);
        s.settle();
        // A copy that succeeds clears the earlier failure from the page.
        QVERIFY(!s.find(u"journalCopyError"_s));
        // A copy made with the button goes under the hourly copy's name.
        QVERIFY(s.find(u"journalCopy_"_s + JournalBackups::hourlyName));
        QVERIFY(QFileInfo::exists(QDir(usb).filePath(JournalBackups::hourlyName)));
    }
};

QTEST_MAIN(TestJournalCopiesCard)
#include "tst_journal_copies_card.moc"
