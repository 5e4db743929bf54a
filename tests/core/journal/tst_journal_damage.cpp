#include "core/journal/journal.h"
#include "core/journal/journal_backups.h"
#include "core/journal/sqlite_db.h"

#include "support/file_bytes.h"
#include "support/journal_entries.h"

#include <QCryptographicHash>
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

enum class Damage { FlippedPage, Truncated, NotADatabase, NewerSchema, ReadOnly, Directory };

constexpr qint64 kInCopy = 120;   // entries in the second copy
constexpr qint64 kAfterCopy = 40; // recorded after it, lost with the damaged file

} // namespace

Q_DECLARE_METATYPE(Damage)

// A damaged, unopenable or foreign journal file is never written to: it is
// kept aside byte for byte, the newest usable second copy is opened in its
// place, and the cashier is told which files and which copy.
class TestJournalDamage final : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    QString m_dir;
    int m_case = 0;

    // A journal of kInCopy entries with a close copy, then kAfterCopy more.
    QString makeJournal(bool withCopy) {
        Journal journal(m_dir);
        if (!journal.load())
            return {};
        for (qint64 k = 1; k <= kInCopy; ++k)
            journal.append(teaSale(k));
        QString copy;
        if (withCopy) {
            copy = JournalBackups::writeCloseCopy(journal, kInCopy);
            // Older than the close's copy: never the one opened.
            const QString older =
                QDir(journal.backupFolder()).filePath(u"journal-close-20000101-000000-1.sqlite3"_s);
            QFile::copy(copy, older);
            // Older than the close's copy: never the one opened first.
            QFile f(older);
            if (f.open(QIODevice::ReadWrite))
                f.setFileTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0)),
                              QFileDevice::FileModificationTime);
        }
        for (qint64 k = 1; k <= kAfterCopy; ++k)
            journal.append(teaSale(1000 + k));
        return copy;
    }

    static void damage(const QString& path, Damage how) {
        switch (how) {
        case Damage::FlippedPage: {
            QByteArray b = bytesOf(path);
            QVERIFY(b.size() > 3 * 4096);
            // The entries table's root page, overwritten.
            for (int i = 4096; i < 8192; ++i)
                b[i] = char((i * 37 + 11) & 0xff);
            writeBytes(path, b);
            break;
        }
        case Damage::Truncated: {
            QFile f(path);
            QVERIFY(f.resize(f.size() / 2));
            break;
        }
        case Damage::NotADatabase:
            writeBytes(path, QByteArray("قائمة الأسعار\n").repeated(500));
            break;
        case Damage::NewerSchema: {
            SqliteDb db(path, SqliteDb::Mode::OpenExisting);
            db.allowCheckpointOnClose(true);
            db.exec("PRAGMA user_version=99");
            break;
        }
        case Damage::ReadOnly:
            QVERIFY(QFile::setPermissions(path,
                                          QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
            break;
        case Damage::Directory:
            QVERIFY(QFile::remove(path));
            QVERIFY(QDir().mkpath(QDir(path).filePath(u"inside"_s)));
            break;
        }
    }

#ifndef Q_OS_WIN
    // Root writes to read-only files: the journal is opened as an ordinary
    // user for that case, in folders that user owns.
    static void giveTo(const QString& top, uid_t uid) {
        QVERIFY(::chown(QFile::encodeName(top).constData(), uid, uid) == 0);
        QDirIterator it(top, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            QVERIFY(::chown(QFile::encodeName(it.next()).constData(), uid, uid) == 0);
    }
#endif

private Q_SLOTS:
    void init() {
        QVERIFY(m_tmp.isValid());
        m_dir = m_tmp.filePath(QString::number(++m_case));
    }

    void damagedFileIsKeptAsideAndTheNewestCopyOpened_data() {
        QTest::addColumn<Damage>("how");
        QTest::newRow("a flipped page") << Damage::FlippedPage;
        QTest::newRow("a truncated file") << Damage::Truncated;
        QTest::newRow("not a database") << Damage::NotADatabase;
        QTest::newRow("a newer build's schema") << Damage::NewerSchema;
        QTest::newRow("a read-only file") << Damage::ReadOnly;
        QTest::newRow("a folder where the file should be") << Damage::Directory;
    }
    void damagedFileIsKeptAsideAndTheNewestCopyOpened() {
        QFETCH(Damage, how);
        const QString copy = makeJournal(true);
        QVERIFY(!copy.isEmpty());
        const QString path = QDir(m_dir).filePath(Journal::fileName);
        damage(path, how);
        const bool directory = how == Damage::Directory;
        const QByteArray damaged = directory ? QByteArray() : bytesOf(path);

        Journal journal(m_dir);
        bool loaded = false;
        if (how == Damage::ReadOnly && ::geteuid() == 0) {
#ifndef Q_OS_WIN
            const uid_t nobody = 65534;
            giveTo(m_tmp.path(), nobody);
            QVERIFY(::seteuid(nobody) == 0);
            loaded = journal.load();
            QVERIFY(::seteuid(0) == 0);
#endif
        } else {
            loaded = journal.load();
        }
        QVERIFY(loaded);
        if (how == Damage::ReadOnly) {
            // No damage: read where it is, nothing moved, money refused.
            QVERIFY(journal.isReadOnly());
            QVERIFY(journal.problem().isEmpty());
            QCOMPARE(bytesOf(path), damaged);
            QCOMPARE(QDir(m_dir).entryList({Journal::asidePrefix + u'*'}), QStringList());
            QVERIFY(!journal.append(teaSale(7)));
            return;
        }

        const JournalProblem& p = journal.problem();
        QVERIFY(!p.isEmpty());
        QVERIFY(!p.why.isEmpty());
        QCOMPARE(QFileInfo(p.damagedPath).absolutePath(), QDir(m_dir).absolutePath());
        QVERIFY(QFileInfo(p.damagedPath).fileName().startsWith(Journal::asidePrefix));
        if (directory)
            QVERIFY(QFileInfo(QDir(p.damagedPath).filePath(u"inside"_s)).isDir());
        else
            QCOMPARE(bytesOf(p.damagedPath), damaged); // not one byte changed
        QCOMPARE(p.copyPath, copy);
        QCOMPARE(p.copyTime, QFileInfo(copy).lastModified().toString(u"yyyy/MM/dd - HH:mm"_s));
        QVERIFY(p.text().contains(QDir::toNativeSeparators(p.damagedPath)));
        QVERIFY(p.text().contains(QDir::toNativeSeparators(copy)));
        QVERIFY(p.text().contains(p.copyTime));

        // The copy's entries, then what the damaged file still gave back by
        // its chain (all of it when only its schema number was wrong), and
        // recording goes on after them.
        const qint64 last = journal.lastNumber();
        QVERIFY(last >= kInCopy);
        if (how == Damage::NewerSchema)
            QCOMPARE(last, kInCopy + kAfterCopy);
        QCOMPARE(journal.entriesAfter(0, 1000).size(), last);
        QCOMPARE(journal.entriesAfter(kInCopy - 1, 1).first().lines.first().quantity, kInCopy);
        const AppendResult next = journal.append(teaSale(7));
        QVERIFY(next);
        QCOMPARE(next->number, last + 1);
        QVERIFY(JournalBackups::list(journal.backupFolder()).size() >= 2); // copies untouched
    }

    // The program opens the journal at once and checks the whole file a
    // little later in the background: damage deep in the file, which opening
    // does not read, is found then and handled as at opening.
    void damageDeepInTheFileIsFoundByTheBackgroundCheck() {
        const QString copy = makeJournal(true);
        const QString path = QDir(m_dir).filePath(Journal::fileName);
        {
            // Enough entries for pages that opening never reads.
            Journal journal(m_dir);
            QVERIFY(journal.load());
            journal.database()->exec("BEGIN");
            for (qint64 k = 1; k <= 3000; ++k)
                QVERIFY(journal.append(teaSale(k % 9 + 1)));
            journal.database()->exec("COMMIT");
            journal.database()->allowCheckpointOnClose(true);
        }
        // A page of the entries half way through (not one of an index, whose
        // loss costs no entry): its type byte made one no page has.
        qint64 page = 0;
        {
            SqliteDb db(path, SqliteDb::Mode::OpenExisting);
            const qint64 leaves = db.integer(
                "SELECT count(*) FROM dbstat WHERE name = 'entries' AND pagetype = 'leaf'");
            QVERIFY(leaves > 20);
            SqliteDb::Statement s(db, "SELECT pageno FROM dbstat WHERE name = 'entries' AND "
                                      "pagetype = 'leaf' ORDER BY pageno LIMIT 1 OFFSET ?");
            s.bind(1, leaves / 2);
            QVERIFY(s.step());
            page = s.integer(0);
        }
        QByteArray b = bytesOf(path);
        QVERIFY(b.size() / 4096 > 40);
        b[(page - 1) * 4096] = char(0x01);
        writeBytes(path, b);
        {
            SqliteDb probe(path, SqliteDb::Mode::OpenExisting);
            QVERIFY(probe.text("PRAGMA quick_check") != u"ok"_s);
        }

        Journal journal(m_dir);
        QSignalSpy checked(&journal, &Journal::checked);
        QVERIFY(journal.load(Journal::Check::InBackground));
        // Opened as it is, not yet judged.
        QVERIFY(journal.problem().isEmpty());
        QVERIFY(!journal.isChecked());
        QCOMPARE(journal.lastNumber(), kInCopy + kAfterCopy + 3000);
        QTRY_VERIFY_WITH_TIMEOUT(journal.isChecked(), 30000);
        QCOMPARE(checked.count(), 1);
        const JournalProblem& p = journal.problem();
        QVERIFY(!p.isEmpty());
        QCOMPARE(bytesOf(p.damagedPath), b); // kept aside as it was
        QCOMPARE(p.copyPath, copy);
        // The rows before the broken page come back by their chain; the
        // cashier is told which are still missing.
        const qint64 last = journal.lastNumber();
        QVERIFY(last > kInCopy);
        QCOMPARE(journal.count(), last);
        QVERIFY2(p.text().contains(u"لا تزال ناقصة: "_s + QString::number(last + 1) + u"–"_s),
                 qPrintable(p.text()));
        QVERIFY(journal.append(teaSale(7)));
    }

    // With no second copy, a new journal starts, and its notice stays (also
    // after a restart) until the owner has seen it.
    void withoutACopyANewJournalStartsAndSaysSo() {
        makeJournal(false);
        const QString path = QDir(m_dir).filePath(Journal::fileName);
        damage(path, Damage::NotADatabase);
        const QByteArray damaged = bytesOf(path);
        {
            Journal journal(m_dir);
            QVERIFY(journal.load());
            QVERIFY(!journal.problem().isEmpty());
            QVERIFY(journal.problem().copyPath.isEmpty());
            QCOMPARE(bytesOf(journal.problem().damagedPath), damaged);
            QVERIFY(journal.problem().text().contains(u"بدأ سجل مبيعات جديد"_s));
            QCOMPARE(journal.lastNumber(), 0);
            QVERIFY(journal.append(teaSale(1)));
        }
        {
            Journal journal(m_dir);
            QVERIFY(journal.load());
            QVERIFY(!journal.problem().isEmpty()); // still to be seen
            QCOMPARE(journal.lastNumber(), 1);
            QSignalSpy changed(&journal, &Journal::problemChanged);
            journal.acknowledgeProblem();
            QCOMPARE(changed.count(), 1);
            QVERIFY(journal.problem().isEmpty());
        }
        Journal journal(m_dir);
        QVERIFY(journal.load());
        QVERIFY(journal.problem().isEmpty());
    }

    // A copy that is itself damaged is passed over for the next older one.
    void aDamagedCopyIsPassedOver() {
        const QString copy = makeJournal(true);
        writeBytes(copy, "not a database either");
        const QString older = QDir(QFileInfo(copy).absolutePath())
                                  .filePath(u"journal-close-20000101-000000-1.sqlite3"_s);
        damage(QDir(m_dir).filePath(Journal::fileName), Damage::NotADatabase);
        Journal journal(m_dir);
        QVERIFY(journal.load());
        QCOMPARE(journal.problem().copyPath, older);
        QCOMPARE(journal.lastNumber(), kInCopy);
        QCOMPARE(bytesOf(copy), QByteArray("not a database either"));
    }

    // A lock held by another program is no damage: nothing is moved, the
    // open fails with the reason, and the append is refused with it.
    void aLockedJournalIsNotKeptAside() {
        makeJournal(false);
        const QString path = QDir(m_dir).filePath(Journal::fileName);
        SqliteDb other(path, SqliteDb::Mode::OpenExisting);
        other.exec("PRAGMA locking_mode=EXCLUSIVE");
        other.exec("BEGIN EXCLUSIVE");
        Journal journal(m_dir);
        QVERIFY(!journal.load());
        QVERIFY(journal.problem().isEmpty());
        const AppendResult r = journal.append(teaSale(1));
        QVERIFY(!r);
        QVERIFY2(r.error().contains(u"مقفلة"_s), qPrintable(r.error()));
        QVERIFY(QDir(m_dir).entryList({Journal::asidePrefix + u'*'}).isEmpty());
        other.exec("COMMIT");
    }
};

QTEST_GUILESS_MAIN(TestJournalDamage)
#include "tst_journal_damage.moc"
