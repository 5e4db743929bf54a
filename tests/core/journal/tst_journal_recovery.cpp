#include "core/journal/journal.h"
#include "core/journal/journal_backups.h"
#include "core/journal/journal_chain.h"
#include "core/journal/sqlite_db.h"

#include "support/file_bytes.h"
#include "support/journal_entries.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;
using testsupport::bytesOf;
using testsupport::teaSale;
using testsupport::writeBytes;

namespace {

enum class Damage {
    ZeroLength,
    WrongSchema,
    NewerSchema,
    FlippedWalFrame,
    TruncatedWal,
    ZeroedWal,
    MissingWal,
    BrokenIndexPage,
    ChangedDigit,
};

constexpr qint64 kInCopy = 120; // entries in the second copy
constexpr qint64 kAll = 160;    // recorded before the damage

// Rows the file (with its -wal) still yields, read from a scratch copy.
qint64 rowsIn(const QString& file, const QString& scratchDir) {
    const QString copy = QDir(scratchDir).filePath(u"probe.sqlite3"_s);
    QFile::remove(copy);
    QFile::remove(copy + u"-wal"_s);
    if (!QFile::copy(file, copy))
        return 0;
    if (QFileInfo(file + u"-wal"_s).isFile())
        QFile::copy(file + u"-wal"_s, copy + u"-wal"_s);
    try {
        SqliteDb db(copy, SqliteDb::Mode::OpenExisting);
        return db.integer("SELECT count(*) FROM entries");
    } catch (const SqliteError&) {
        return 0;
    }
}

} // namespace

Q_DECLARE_METATYPE(Damage)

// A damaged journal is recovered, not replaced: what is kept aside stays byte
// for byte, the newest good copy is opened and every entry the damaged file
// still yields after it is taken back by its chain; the cashier is told how
// many came back and which numbers are still missing.
class TestJournalRecovery final : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    QString m_dir;
    int m_case = 0;

    // kAll entries with a close copy at kInCopy, left as a crash leaves them:
    // the last entries only in the -wal (copied while the journal is open).
    void makeCrashedJournal() {
        const QString live = m_dir + u"-live"_s;
        Journal journal(live);
        QVERIFY(journal.load());
        for (qint64 k = 1; k <= kInCopy; ++k)
            QVERIFY(journal.append(teaSale(k)));
        JournalBackups::writeCloseCopy(journal, kInCopy);
        for (qint64 k = kInCopy + 1; k <= kAll; ++k)
            QVERIFY(journal.append(teaSale(k)));
        QVERIFY(QFileInfo(journal.path() + u"-wal"_s).size() > 0);
        QVERIFY(QDir().mkpath(m_dir + u"/"_s + Journal::backupFolderName));
        for (const QString& name : QStringList{Journal::fileName, Journal::fileName + u"-wal"_s,
                                               JournalHeadFile::fileName})
            QVERIFY(QFile::copy(QDir(live).filePath(name), QDir(m_dir).filePath(name)));
        for (const JournalCopy& c : JournalBackups::list(journal.backupFolder()))
            QVERIFY(QFile::copy(c.path,
                                QDir(m_dir).filePath(Journal::backupFolderName + u'/' + c.name)));
    }

    QString path() const { return QDir(m_dir).filePath(Journal::fileName); }

    void damage(Damage how) {
        const QString p = path();
        const QString wal = p + u"-wal"_s;
        switch (how) {
        case Damage::ZeroLength:
            QFile::remove(wal);
            writeBytes(p, {});
            break;
        case Damage::WrongSchema: {
            QFile::remove(wal);
            QFile::remove(p);
            SqliteDb db(p, SqliteDb::Mode::Create);
            db.exec("CREATE TABLE prices (name TEXT, price REAL); PRAGMA user_version=2;");
            break;
        }
        case Damage::NewerSchema: {
            SqliteDb db(p, SqliteDb::Mode::OpenExisting);
            db.exec("PRAGMA user_version=99");
            break;
        }
        case Damage::FlippedWalFrame: {
            QByteArray b = bytesOf(wal);
            // A byte in the middle of the log: its frame and the later ones fail their checksum.
            b[b.size() / 2] = char(b[b.size() / 2] ^ 0x5a);
            writeBytes(wal, b);
            break;
        }
        case Damage::TruncatedWal: {
            QFile f(wal);
            QVERIFY(f.resize(f.size() / 2));
            break;
        }
        case Damage::ZeroedWal:
            writeBytes(wal, QByteArray(int(QFileInfo(wal).size()), '\0'));
            break;
        case Damage::MissingWal:
            QVERIFY(QFile::remove(wal));
            break;
        case Damage::BrokenIndexPage: {
            qint64 root = 0;
            {
                SqliteDb db(p, SqliteDb::Mode::OpenExisting);
                db.allowCheckpointOnClose(true);
                db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
                root = db.integer("SELECT rootpage FROM sqlite_schema WHERE name = 'entries_time'");
            }
            QVERIFY(root > 1);
            QByteArray b = bytesOf(p);
            const qint64 pageSize = 4096;
            for (qint64 i = (root - 1) * pageSize; i < root * pageSize && i < b.size(); ++i)
                b[i] = char((i * 37 + 11) & 0xff);
            writeBytes(p, b);
            break;
        }
        case Damage::ChangedDigit: {
            SqliteDb db(p, SqliteDb::Mode::OpenExisting);
            db.exec("UPDATE entries SET json = replace(json, '\"total\":2250.0', "
                    "'\"total\":2950.0') WHERE number = 3");
            break;
        }
        }
    }

private Q_SLOTS:
    void init() {
        QVERIFY(m_tmp.isValid());
        m_dir = m_tmp.filePath(QString::number(++m_case));
    }

    void damagedJournals_data() {
        QTest::addColumn<Damage>("how");
        QTest::addColumn<bool>("walKept"); // a -wal was there to keep at start
        QTest::addColumn<bool>("allBack"); // the damaged file still holds every entry
        QTest::newRow("zero length") << Damage::ZeroLength << false << false;
        QTest::newRow("wrong schema") << Damage::WrongSchema << false << false;
        QTest::newRow("newer schema") << Damage::NewerSchema << true << true;
        QTest::newRow("a flipped -wal frame") << Damage::FlippedWalFrame << true << false;
        QTest::newRow("a truncated -wal") << Damage::TruncatedWal << true << false;
        QTest::newRow("a zeroed -wal") << Damage::ZeroedWal << true << false;
        QTest::newRow("a missing -wal") << Damage::MissingWal << false << false;
        QTest::newRow("a broken index page, entries after the copy")
            << Damage::BrokenIndexPage << false << true;
        QTest::newRow("a digit changed inside an entry") << Damage::ChangedDigit << true << true;
    }
    void damagedJournals() {
        QFETCH(Damage, how);
        QFETCH(bool, walKept);
        QFETCH(bool, allBack);
        makeCrashedJournal();
        damage(how);
        const QByteArray damagedMain = bytesOf(path());
        const QByteArray damagedWal = bytesOf(path() + u"-wal"_s);
        const qint64 yields = rowsIn(path(), m_tmp.path());
        const QByteArray copyBefore =
            bytesOf(JournalBackups::list(m_dir + u"/"_s + Journal::backupFolderName).first().path);

        Journal journal(m_dir);
        QVERIFY(journal.load());
        // The -wal found at start, kept byte for byte before the first open.
        const QStringList wals =
            QDir(m_dir).entryList({Journal::walAsidePrefix + u'*'}, QDir::Files);
        QCOMPARE(wals.size(), walKept ? 1 : 0);
        if (walKept)
            QCOMPARE(bytesOf(QDir(m_dir).filePath(wals.first())), damagedWal);

        // The damaged file kept aside as it was found.
        const JournalProblem& p = journal.problem();
        QVERIFY2(!p.damagedPath.isEmpty(), qPrintable(p.text()));
        QCOMPARE(bytesOf(p.damagedPath), damagedMain);
        QVERIFY(!p.copyPath.isEmpty());

        // Back: every entry from 1, chained, with nothing any file held lost.
        const qint64 last = journal.lastNumber();
        QCOMPARE(journal.count(), last);
        QVERIFY(last >= kInCopy);
        QVERIFY2(last >= std::min(yields, kAll), qPrintable(u"%1 < %2"_s.arg(last).arg(yields)));
        if (allBack)
            QCOMPARE(last, kAll);
        QVERIFY(JournalChain::verify(*journal.database(), std::nullopt).ok());
        // Told how many came back and which are still missing.
        const QString told = p.text();
        if (last > kInCopy)
            QVERIFY2(told.contains(u"واستُعيد من الملف التالف "_s + QString::number(last - kInCopy) +
                                   u" قيداً"_s),
                     qPrintable(told));
        if (last < kAll)
            QVERIFY2(told.contains(u"لا تزال ناقصة: "_s + QString::number(last + 1) + u"–"_s +
                                   QString::number(kAll)),
                     qPrintable(told));
        else
            QVERIFY2(told.contains(u"ولا ينقص أي قيد"_s), qPrintable(told));
        // Sale 3 reads as it was sold.
        QCOMPARE(journal.entriesAfter(2, 1).first().total, 2250.0);

        // No copy replaced by a worse one: the close copy is as it was, and the
        // hourly copy follows the journal only as far as it reaches.
        QCOMPARE(
            bytesOf(JournalBackups::list(m_dir + u"/"_s + Journal::backupFolderName).last().path),
            copyBefore);
        QVERIFY(journal.append(teaSale(7)));
        QCOMPARE(journal.lastNumber(), last + 1);
    }

    // A journal started again (an empty one) never replaces the hourly copy of
    // a longer chain; the journal that continues the copy's chain does.
    void aShorterJournalNeverReplacesTheHourlyCopy() {
        QVERIFY(QDir().mkpath(m_dir));
        Journal journal(m_dir);
        QVERIFY(journal.load());
        for (qint64 k = 1; k <= 10; ++k)
            QVERIFY(journal.append(teaSale(k)));
        const QString hourly = JournalBackups::writeHourlyCopy(journal);
        const QByteArray ten = bytesOf(hourly);
        journal.close();
        QVERIFY(QFile::remove(journal.path()));
        QFile::remove(journal.path() + u"-wal"_s);
        QFile::remove(journal.path() + u"-shm"_s);
        QFile::remove(journal.headPath());
        Journal fresh(m_dir);
        QVERIFY(fresh.load());
        QVERIFY(fresh.append(teaSale(1)));
        QVERIFY_THROWS_EXCEPTION(SqliteError, JournalBackups::writeHourlyCopy(fresh));
        QCOMPARE(bytesOf(hourly), ten);
        // Back to the copy, then further along: the copy follows.
        QVERIFY(fresh.restore(hourly).isEmpty());
        QVERIFY(fresh.append(teaSale(11)));
        JournalBackups::writeHourlyCopy(fresh);
        SqliteDb copy(hourly, SqliteDb::Mode::OpenExisting);
        QCOMPARE(copy.integer("SELECT max(number) FROM entries"), 11);
    }

    // A read-only journal is no damage: it is read, nothing moves, and money
    // is refused with the reason.
    void readOnlyIsReadAndMoneyRefused() {
#ifndef Q_OS_WIN
        QVERIFY(QDir().mkpath(m_dir));
        {
            Journal journal(m_dir);
            QVERIFY(journal.load());
            for (qint64 k = 1; k <= 5; ++k)
                QVERIFY(journal.append(teaSale(k)));
        }
        QVERIFY(QFile::setPermissions(path(), QFile::ReadOwner | QFile::ReadGroup));
        const QByteArray before = bytesOf(path());
        const bool root = ::geteuid() == 0;
        const uid_t nobody = 65534;
        if (root) {
            QVERIFY(::chown(QFile::encodeName(m_tmp.path()).constData(), nobody, nobody) == 0);
            QDirIterator it(m_tmp.path(), QDir::AllEntries | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext())
                QVERIFY(::chown(QFile::encodeName(it.next()).constData(), nobody, nobody) == 0);
            QVERIFY(::seteuid(nobody) == 0);
        }
        Journal journal(m_dir);
        const bool loaded = journal.load();
        const AppendResult refused = journal.append(teaSale(6));
        const qint64 count = journal.count();
        if (root)
            QVERIFY(::seteuid(0) == 0);
        QVERIFY(loaded);
        QVERIFY(journal.isReadOnly());
        QCOMPARE(count, 5);
        QVERIFY(!refused);
        QVERIFY2(refused.error().contains(u"للقراءة فقط"_s), qPrintable(refused.error()));
        QVERIFY(journal.problem().isEmpty());
        QCOMPARE(bytesOf(path()), before);
        QCOMPARE(QDir(m_dir).entryList({Journal::asidePrefix + u'*'}), QStringList());
#endif
    }

    // A folder where the -wal goes: nothing is moved, the journal stays
    // closed with the reason, money refused.
    void aFolderInTheWalsPlaceMovesNothing() {
        QVERIFY(QDir().mkpath(m_dir));
        {
            Journal journal(m_dir);
            QVERIFY(journal.load());
            QVERIFY(journal.append(teaSale(1)));
        }
        QVERIFY(QDir().mkpath(path() + u"-wal"_s));
        const QByteArray before = bytesOf(path());
        Journal journal(m_dir);
        QVERIFY(!journal.load());
        QVERIFY(journal.openError().contains(u"مجلد"_s));
        const AppendResult refused = journal.append(teaSale(2));
        QVERIFY(!refused);
        QCOMPARE(bytesOf(path()), before);
        QCOMPARE(QDir(m_dir).entryList({Journal::asidePrefix + u'*'}), QStringList());
        QVERIFY(QFileInfo(path() + u"-wal"_s).isDir());
    }
};

QTEST_GUILESS_MAIN(TestJournalRecovery)
#include "tst_journal_recovery.moc"
