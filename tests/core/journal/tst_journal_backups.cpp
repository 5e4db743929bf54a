#include "core/journal/day_close.h"
#include "core/journal/journal.h"
#include "core/journal/journal_backup_service.h"
#include "core/journal/journal_backups.h"
#include "core/journal/sqlite_db.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

JournalEntry sale(qint64 k) {
    JournalEntry e;
    e.type = JournalEntry::Type::Sale;
    e.lines = {{u"قهوة"_s, u"مشروبات"_s, 2500.0, k, std::nullopt}};
    e.total = 2500.0 * static_cast<double>(k);
    return e;
}

qint64 entriesIn(const QString& copy) {
    SqliteDb db(copy, SqliteDb::Mode::OpenExisting);
    return db.integer("SELECT count(*) FROM entries");
}

LocalDateTime g_now;

} // namespace

// The second copies: one after each close (30 kept), one refreshed at most
// hourly while the day is open, each a whole database of its own.
class TestJournalBackups final : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    QString m_dir;
    int m_case = 0;

private Q_SLOTS:
    void init() {
        m_dir = m_tmp.filePath(QString::number(++m_case));
        g_now = LocalDateTime(2026, 1, 10, 9, 0);
        LocalDateTime::setNowSourceForTesting([] { return g_now; });
    }
    void cleanup() { LocalDateTime::setNowSourceForTesting({}); }

    void aCloseWritesAWholeCopy() {
        Journal journal(m_dir);
        QVERIFY(journal.load());
        JournalBackupService copies(journal);
        for (qint64 k = 1; k <= 5; ++k)
            QVERIFY(journal.append(sale(k)));
        const AppendResult close = DayClose::close(journal, 37500.0);
        QVERIFY(close);
        const QList<JournalCopy> list = JournalBackups::list(journal.backupFolder());
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().name, u"journal-close-20260110-090000-6.sqlite3"_s);
        QCOMPARE(QFileInfo(list.first().path).absolutePath(),
                 QDir(m_dir).filePath(Journal::backupFolderName));
        QVERIFY(!list.first().hourly);
        // Consistent and self-contained: no -wal beside it, every entry in it.
        QVERIFY(!QFileInfo::exists(list.first().path + u"-wal"_s));
        QCOMPARE(entriesIn(list.first().path), 6);
        QVERIFY(copies.lastError().isEmpty());
#ifndef Q_OS_WIN
        QCOMPARE(QFileInfo(list.first().path).permissions() &
                     (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
#endif
    }

    void theNewest30CloseCopiesStay() {
        Journal journal(m_dir);
        QVERIFY(journal.load());
        JournalBackupService copies(journal);
        QVERIFY(copies.copyHourly());
        for (int day = 0; day < 32; ++day) {
            g_now = LocalDateTime(2026, 1, 10 + day, 23, 0);
            QVERIFY(journal.append(sale(day + 1)));
            QVERIFY(DayClose::close(journal, 0.0));
        }
        QStringList closes;
        bool hourly = false;
        for (const JournalCopy& c : JournalBackups::list(journal.backupFolder())) {
            if (c.hourly)
                hourly = true;
            else
                closes.append(c.name);
        }
        QVERIFY(hourly);
        QCOMPARE(closes.size(), JournalBackups::keptCloseCopies);
        // The two oldest went: the first two days' closes (numbers 2 and 4).
        QVERIFY(!closes.join(u' ').contains(u"-2.sqlite3"_s));
        QVERIFY(!closes.join(u' ').contains(u"-4.sqlite3"_s));
        QVERIFY(closes.first().endsWith(u"-64.sqlite3"_s)); // newest first
    }

    // The hourly copy: only when something was recorded since the last one,
    // and not within the hour of it; written whole under a temporary name.
    void theHourlyCopyIsRefreshedAtMostHourly() {
        Journal journal(m_dir);
        QVERIFY(journal.load());
        JournalBackupService copies(journal);
        const QString hourly = QDir(journal.backupFolder()).filePath(JournalBackups::hourlyName);
        copies.refreshIfDue(); // nothing recorded yet
        QVERIFY(!QFileInfo::exists(hourly));
        QVERIFY(journal.append(sale(1)));
        copies.refreshIfDue();
        QCOMPARE(entriesIn(hourly), 1);
        QVERIFY(journal.append(sale(2)));
        g_now = g_now + 59min;
        copies.refreshIfDue(); // within the hour
        QCOMPARE(entriesIn(hourly), 1);
        g_now = g_now + 1min;
        copies.refreshIfDue();
        QCOMPARE(entriesIn(hourly), 2);
        g_now = g_now + 2h;
        copies.refreshIfDue(); // nothing new since
        QCOMPARE(copies.lastCopyTime(), g_now - 2h);
        QVERIFY(QDir(journal.backupFolder()).entryList({u"*.part*"_s}).isEmpty());
    }

    // A copy that cannot be written is reported, with its reason, until one
    // succeeds; the journal itself goes on.
    void aFailedCopyIsReported() {
        Journal journal(m_dir);
        QVERIFY(journal.load());
        const QString blocked = m_tmp.filePath(u"blocked-%1"_s.arg(m_case));
        QFile file(blocked);
        QVERIFY(file.open(QIODevice::WriteOnly)); // a file where the folder should be
        file.close();
        journal.setBackupFolder(blocked);
        JournalBackupService copies(journal);
        QSignalSpy status(&copies, &JournalBackupService::statusChanged);
        QVERIFY(journal.append(sale(1)));
        QVERIFY(DayClose::close(journal, 2500.0)); // the close itself is recorded
        QVERIFY(!copies.lastError().isEmpty());
        QCOMPARE(status.count(), 1);
        journal.setBackupFolder(m_tmp.filePath(u"usb-%1"_s.arg(m_case)));
        QVERIFY(copies.copyHourly());
        QVERIFY(copies.lastError().isEmpty());
        QCOMPARE(status.count(), 2);
    }
};

QTEST_GUILESS_MAIN(TestJournalBackups)
#include "tst_journal_backups.moc"
