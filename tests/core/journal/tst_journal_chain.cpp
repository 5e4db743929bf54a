#include "core/journal/journal.h"
#include "core/journal/journal_chain.h"
#include "core/journal/sqlite_db.h"
#include "core/preferences/preference_keys.h"
#include "core/preferences/preferences.h"

#include "support/journal_entries.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using testsupport::teaSale;

// Each entry carries a hash over its content and the entry before it, and the
// chain's head is kept beside the journal: a changed, missing or cut-off entry
// is found at the next start and named to the cashier.
class TestJournalChain final : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    QString m_dir;
    int m_case = 0;

    // A closed journal of `count` sales (sale k sells k teas).
    void makeJournal(qint64 count) {
        Journal journal(m_dir);
        QVERIFY(journal.load());
        for (qint64 k = 1; k <= count; ++k)
            QVERIFY(journal.append(teaSale(k)));
    }
    // SQL on the journal file behind the program's back.
    void alter(const char* sql) {
        SqliteDb db(QDir(m_dir).filePath(Journal::fileName), SqliteDb::Mode::OpenExisting);
        db.exec(sql);
    }

private Q_SLOTS:
    void init() { m_dir = m_tmp.filePath(u"case%1"_s.arg(++m_case)); }

    void everyEntryIsChainedAndTheHeadFollows() {
        makeJournal(5);
        Journal journal(m_dir);
        QVERIFY(journal.load());
        QVERIFY(journal.problem().isEmpty());
        QVERIFY(journal.lastVerification() && journal.lastVerification()->ok());
        QCOMPARE(journal.lastVerification()->entries, 5);
        SqliteDb& db = *journal.database();
        QString previous = QString::fromLatin1(journalchain::genesis().toHex());
        SqliteDb::Statement s(db, "SELECT number, json, hash FROM entries ORDER BY number");
        while (s.step()) {
            const QString hash = s.text(2);
            QCOMPARE(hash.size(), 64);
            QCOMPARE(journalchain::hashOf(previous, s.integer(0), s.text(1)), hash);
            previous = hash;
        }
        const std::optional<ChainHead> head = JournalHeadFile::read(journal.headPath());
        QVERIFY(head);
        QCOMPARE(head->number, 5);
        QCOMPARE(head->hash, previous);
        // The head moves with every append, a group of entries included.
        QVERIFY(journal.appendTogether({teaSale(6), teaSale(7)}).isEmpty());
        QCOMPARE(JournalHeadFile::read(journal.headPath())->number, 7);
        QCOMPARE(JournalHeadFile::read(journal.headPath())->hash, JournalChain::hashAt(db, 7));
    }

    // What was done to the file behind the program's back, and what the
    // cashier is told at the next start.
    void damageIsNamed_data() {
        QTest::addColumn<QByteArray>("sql");
        QTest::addColumn<QString>("told");
        // The total of sale 3 (2250) changed by one digit.
        QTest::newRow("a digit changed inside an entry")
            << QByteArray("UPDATE entries SET json = replace(json, '\"total\":2250.0', "
                          "'\"total\":2950.0') WHERE number = 3")
            << u"قيود تغيّر محتواها: رقم 3 (2950 د.ع)"_s;
        QTest::newRow("an entry deleted")
            << QByteArray("DELETE FROM entries WHERE number = 4") << u"قيود ناقصة: 4"_s;
        QTest::newRow("the last entries cut off")
            << QByteArray("DELETE FROM entries WHERE number > 5") << u"قيود ناقصة: 6–8"_s;
        QTest::newRow("a hash rewritten")
            << QByteArray("UPDATE entries SET hash = '00' WHERE number = 8")
            << u"قيود تغيّر محتواها: رقم 8 (6000 د.ع)"_s;
    }
    void damageIsNamed() {
        QFETCH(QByteArray, sql);
        QFETCH(QString, told);
        makeJournal(8);
        alter(sql.constData());
        Journal journal(m_dir);
        QVERIFY(journal.load());
        QVERIFY(journal.lastVerification());
        QVERIFY(!journal.lastVerification()->ok());
        QVERIFY2(journal.problem().text().contains(told), qPrintable(journal.problem().text()));
        // The notice stays until the owner has seen it.
        Journal again(m_dir);
        QVERIFY(again.load());
        QVERIFY(again.problem().text().contains(told));
    }

    // The head is kept in the preferences too: what the file beside the
    // journal lost or was rolled back with, the preferences still know, and
    // the journal is held against whichever reached further.
    void headInThePreferencesKnowsWhatTheFileLost_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("head file gone") << u"gone"_s;
        QTest::newRow("journal and head file rolled back together") << u"rolled back"_s;
        QTest::newRow("preferences behind the file") << u"preferences behind"_s;
    }
    void headInThePreferencesKnowsWhatTheFileLost() {
        QFETCH(QString, how);
        std::unique_ptr<Preferences> prefs = makeMemoryPreferences();
        const QString path = QDir(m_dir).filePath(Journal::fileName);
        const QString head = QDir(m_dir).filePath(JournalHeadFile::fileName);
        {
            Journal journal(m_dir);
            journal.setHeadPreferences(prefs.get());
            QVERIFY(journal.load());
            for (qint64 k = 1; k <= 5; ++k)
                QVERIFY(journal.append(teaSale(k)));
            const QString earlier = prefkeys::journalChainHead.read(*prefs);
            journal.close();
            // An earlier state of the folder, as a backup of it would hold.
            QVERIFY(QFile::copy(path, path + u".earlier"_s));
            QVERIFY(QFile::copy(head, head + u".earlier"_s));
            QVERIFY(journal.load());
            for (qint64 k = 6; k <= 8; ++k)
                QVERIFY(journal.append(teaSale(k)));
            if (how == u"preferences behind"_s)
                prefkeys::journalChainHead.write(*prefs, earlier);
        }
        if (how == u"gone"_s) {
            alter("DELETE FROM entries WHERE number > 5");
            QVERIFY(QFile::remove(head));
        } else if (how == u"rolled back"_s) {
            for (const QString& f : {path, head}) {
                QVERIFY(QFile::remove(f));
                QVERIFY(QFile::rename(f + u".earlier"_s, f));
            }
        } else {
            alter("DELETE FROM entries WHERE number > 5");
        }
        // The file alone does not see it where it was lost with the journal.
        if (how != u"preferences behind"_s) {
            QTemporaryDir alone;
            QVERIFY(QFile::copy(path, alone.filePath(Journal::fileName)));
            if (QFile::exists(head))
                QVERIFY(QFile::copy(head, alone.filePath(JournalHeadFile::fileName)));
            Journal fileOnly(alone.path());
            QVERIFY(fileOnly.load());
            QVERIFY(fileOnly.problem().isEmpty());
        }
        Journal journal(m_dir);
        journal.setHeadPreferences(prefs.get());
        QVERIFY(journal.load());
        QVERIFY2(journal.problem().text().contains(u"قيود ناقصة: 6–8"_s),
                 qPrintable(journal.problem().text()));
    }

    // Found by the background check as well, and by the owner's verification.
    void backgroundAndOwnersVerification() {
        makeJournal(6);
        alter("UPDATE entries SET json = replace(json, '\"quantity\":2', '\"quantity\":9') "
              "WHERE number = 2");
        Journal journal(m_dir);
        QSignalSpy checked(&journal, &Journal::checked);
        QVERIFY(journal.load(Journal::Check::InBackground));
        QVERIFY(journal.problem().isEmpty()); // the ends still agree
        QVERIFY(checked.wait(10000));
        // Found, kept aside, and the entry before it taken back.
        const QString told = journal.problem().text();
        QVERIFY2(told.contains(u"رقم 2"_s), qPrintable(told));
        QVERIFY2(told.contains(u"لا تزال ناقصة: 2–6"_s), qPrintable(told));
        QCOMPARE(journal.lastNumber(), 1);
        // The owner's verification, of the journal as it now stands.
        QSignalSpy verified(&journal, &Journal::verified);
        journal.verifyChain();
        QVERIFY(verified.wait(10000));
        const auto report = verified.first().first().value<ChainReport>();
        QVERIFY(report.ok());
        QCOMPARE(report.entries, 1);
    }

    // A journal of the first schema is chained at its first open, in the
    // transaction that takes it to the new schema.
    void oldJournalIsChainedOnce() {
        QVERIFY(QDir().mkpath(m_dir));
        {
            SqliteDb db(QDir(m_dir).filePath(Journal::fileName), SqliteDb::Mode::Create);
            db.exec("PRAGMA journal_mode=WAL");
            db.exec("CREATE TABLE entries (number INTEGER PRIMARY KEY, time TEXT NOT NULL,"
                    " type TEXT NOT NULL, device TEXT NOT NULL DEFAULT '',"
                    " kind TEXT NOT NULL DEFAULT '', json TEXT NOT NULL);"
                    "CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
                    "PRAGMA user_version=1;");
            for (qint64 k = 1; k <= 3; ++k) {
                JournalEntry e = teaSale(k);
                e.number = k;
                e.time = LocalDateTime(2025, 3, 14, 18, int(k));
                SqliteDb::Statement s(db, "INSERT INTO entries(number, time, type, json) "
                                          "VALUES(?, ?, 'sale', ?)");
                s.bind(1, k).bind(2, e.time.toString()).bind(3, e.toText()).step();
            }
        }
        Journal journal(m_dir);
        QVERIFY(journal.load());
        QCOMPARE(journal.database()->integer("PRAGMA user_version"), Journal::schemaVersion);
        QCOMPARE(journal.database()->integer("SELECT count(*) FROM entries WHERE hash IS NULL"), 0);
        QVERIFY(journal.lastVerification()->ok());
        QVERIFY(journal.problem().isEmpty());
        QCOMPARE(JournalHeadFile::read(journal.headPath())->number, 3);
        QVERIFY(journal.append(teaSale(4)));
        journal.close();
        Journal again(m_dir);
        QVERIFY(again.load());
        QVERIFY(again.lastVerification()->ok());
        QCOMPARE(again.lastVerification()->entries, 4);
    }
};

QTEST_GUILESS_MAIN(TestJournalChain)
#include "tst_journal_chain.moc"
