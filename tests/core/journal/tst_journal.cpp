/*
 * Exercises the journal from append to reading back, mostly against real database files in a
 * temporary folder. Entries built by the small helpers go through append, which gives each its
 * number and time, and are then compared with what the same or a second Journal on that folder
 * returns. The text form of an entry is also tested alone, for what the reader must refuse and
 * which keys the writer leaves out. Time comes from a shared variable that the tests move by hand,
 * so stored times and date queries are exact. Each test run gets its own folder path, so none sees
 * the rows of another.
 */
#include "core/journal/journal.h"
#include "core/journal/sqlite_db.h"
#include "core/state/json_format_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// A session with its main fields filled, so that one lost on the way to disk shows in a
// comparison. The total agrees with its parts: 8000 play + 5000 + 2 * 750 + 1000 for the note =
// 15500.
JournalEntry session(const QString& device = u"Arabia 3"_s) {
    JournalEntry e;
    e.type = JournalEntry::Type::Session;
    e.device = device;
    // The kind is the part of the name before the first space: "Arabia 3" gives "Arabia".
    e.kind = device.section(u' ', 0, 0);
    e.mode = u"multi"_s;
    e.customerCount = 4;
    e.playSeconds = 7200;
    e.playPrice = 8000.0;
    // One line leaves the last, optional value out and the other has it, so both forms are stored.
    // The quotation marks inside the second category make the JSON writer escape them.
    e.lines = {{u"نرگيلة (تفاحتين)"_s, u"نرگيلة"_s, 5000.0, 1, std::nullopt},
               {u"شاي بالحليب"_s, u"مشروبات \"ساخنة\""_s, 750.0, 2, u"بدون سكر"_s}};
    e.note = u"2*500 بيبسي، كيك"_s;
    e.notePrice = 1000.0;
    e.total = 15500.0;
    return e;
}

// Three pieces at a third of the total each, so the default 2250 gives a price of 750. The total
// is set directly and not summed from the line.
JournalEntry sale(double total = 2250.0) {
    JournalEntry e;
    e.type = JournalEntry::Type::Sale;
    e.lines = {{u"شاي بالحليب"_s, u"مشروبات ساخنة"_s, total / 3, 3, std::nullopt}};
    e.total = total;
    return e;
}

// The argument is the number of the close before this one, 0 when there is none. It must match the
// numbers really given out, as the tests of closed days expect the entries between the two closes.
JournalEntry closeEntry(qint64 previous) {
    JournalEntry e;
    e.type = JournalEntry::Type::Close;
    e.previousClose = previous;
    e.expectedCash = 1000.0;
    e.countedCash = 900.0;
    return e;
}

// Keeps the order of the list, so comparing the result checks which rows came back and in what
// sequence.
QList<qint64> numbers(const QList<JournalEntry>& list) {
    QList<qint64> n;
    for (const JournalEntry& e : list)
        n.append(e.number);
    return n;
}

// The current time as the journal sees it. It lives at file scope because the clock function set
// in init() captures nothing and reads it on each call, so assigning here moves the clock.
LocalDateTime g_now;

} // namespace

// The journal's database: what one process appends the next one reads, entry
// for entry, and every question is answered from the right rows.
class TestJournal final : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    // Only a path: init() does not create the folder. Some tests depend on that, as they first put
    // a plain file there or make the folder themselves.
    QString m_dir;
    // Raised before each test function and each data row, since Qt Test calls init() for both.
    int m_case = 0;

private Q_SLOTS:
    void init() {
        QVERIFY(m_tmp.isValid());
        m_dir = m_tmp.filePath(QString::number(++m_case));
        // The 250 milliseconds and 125 microseconds are there to show that stored times keep the
        // full fraction, .250125.
        g_now = LocalDateTime(2025, 3, 14, 23, 58, 1, 250, 125);
        LocalDateTime::setNowSourceForTesting([] { return g_now; });
    }
    // Qt Test calls this after a failed test too, so a fixed clock does not outlive the test that
    // set it.
    void cleanup() { LocalDateTime::setNowSourceForTesting({}); }

    void everyTypeReadsBackAsWritten() {
        JournalEntry voided;
        voided.type = JournalEntry::Type::Void;
        voided.device = u"البيع المباشر"_s;
        voided.lines = {{u"كيك"_s, QString(), 1250.0, 2, std::nullopt}};
        voided.total = 2500.0;
        JournalEntry transfer;
        transfer.type = JournalEntry::Type::Transfer;
        transfer.device = u"Arabia 2"_s;
        transfer.target = u"Arabia 3"_s;
        // Two closes that differ only in dayStart, present in one and absent in the other, to show
        // that a missing value stays missing. The amount 1e15 is a whole number a double holds
        // exactly, so it must come back unchanged.
        JournalEntry closed = closeEntry(0);
        closed.dayStart = LocalDateTime(2025, 3, 13, 23, 0);
        closed.expectedCash = 1e15;
        JournalEntry firstClose = closed;
        firstClose.dayStart.reset();

        QList<JournalEntry> written;
        {
            // The inner scope destroys this journal before the next one opens, so what is read
            // later comes from the file and not from memory.
            Journal journal(m_dir);
            QVERIFY(journal.load());
            QSignalSpy appended(&journal, &Journal::appended);
            for (const JournalEntry& e :
                 {session(), sale(), sale(), voided, transfer, closed, firstClose}) {
                const AppendResult stored = journal.append(e);
                QVERIFY(stored);
                QVERIFY(stored.error().isEmpty());
                // The returned entry is kept, not the one passed in, because only it carries the
                // number and time given by append.
                written.append(*stored);
            }
            QCOMPARE(appended.count(), 7);
            QCOMPARE(appended.at(6).at(0).value<JournalEntry>(), written.last());
            QCOMPARE(written.at(1).number, 2);
            QCOMPARE(written.at(2).number, 3); // the same sale twice is two entries
            QCOMPARE(written.last().time, LocalDateTime(2025, 3, 14, 23, 58, 1, 250, 125));
        }
        Journal journal(m_dir);
        QVERIFY(journal.load());
        // Asking for what follows 0 starts at entry 1, and the limit of 100 is well above the
        // seven written.
        QCOMPARE(journal.entriesAfter(0, 100), written);
        QCOMPARE(journal.lastNumber(), 7);
        QCOMPARE(journal.count(), 7);
        QVERIFY(journal.problem().isEmpty());

        // One row per entry: the indexed columns beside the entry's own text.
        SqliteDb db(journal.path(), SqliteDb::Mode::OpenExisting);
        // Columns count from 0 in the order of the SELECT, so text(1) is the time and text(5) the
        // JSON. This is a second connection, opened beside the journal's own.
        SqliteDb::Statement row(db, "SELECT number, time, type, device, kind, json FROM entries "
                                    "WHERE number = 1");
        QVERIFY(row.step());
        QCOMPARE(row.text(1), u"2025-03-14T23:58:01.250125"_s);
        QCOMPARE(row.text(2), u"session"_s);
        QCOMPARE(row.text(3), u"Arabia 3"_s);
        QCOMPARE(row.text(4), u"Arabia"_s);
        // Pins the order of the keys as well as their values.
        QVERIFY(row.text(5).startsWith(u"{\"number\":1,\"time\":\"2025-03-14T23:58:01.250125\","
                                       u"\"type\":\"session\",\"device\":\"Arabia 3\""_s));
        // The amount keeps its decimal point even when whole; the strict reader refuses an amount
        // written as an integer.
        QVERIFY(row.text(5).contains(u"\"playPrice\":8000.0"_s));
        QCOMPARE(db.integer("PRAGMA user_version"), Journal::schemaVersion);
        QCOMPARE(db.text("PRAGMA journal_mode"), u"wal"_s);
    }

    // The store's settings: on disk when append returns, owner-only files.
    void storedDurablyAndPrivately() {
        Journal journal(m_dir);
        QVERIFY(journal.load());
        QVERIFY(journal.append(sale()));
        QCOMPARE(journal.database()->text("PRAGMA journal_mode"), u"wal"_s);
        // SQLite keeps this setting per connection and not in the file, so it has to be asked of
        // the journal's own connection. A fresh one would answer with its own default.
        QCOMPARE(journal.database()->integer("PRAGMA synchronous"), 2); // FULL
        QCOMPARE(QFileInfo(journal.path()).absolutePath(), QDir(m_dir).absolutePath());
#ifndef Q_OS_WIN
        // The journal must still be open here: SQLite normally removes the -wal and -shm files
        // when the last connection closes.
        for (const QString& suffix : {u""_s, u"-wal"_s, u"-shm"_s}) {
            const QFileInfo f(journal.path() + suffix);
            QVERIFY2(f.exists(), qPrintable(f.filePath()));
            // Masks out the group and other bits and expects none left; the owner's bits are not
            // looked at.
            QCOMPARE(f.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther |
                                        QFile::WriteOther),
                     QFile::Permissions());
        }
#endif
    }

    void strictReaderRefusesBadEntries_data() {
        QTest::addColumn<QString>("text");
        // A valid sale from which most rows are made by changing one thing. The replaced pieces
        // must match this text exactly: a replacement that finds nothing leaves a valid entry, and
        // the row fails because nothing is thrown.
        const QString ok = u"{\"number\":1,\"time\":\"2025-03-14T10:00:00.000\",\"type\":\"sale\","
                           u"\"lines\":[{\"name\":\"شاي\",\"category\":\"\",\"price\":750.0,"
                           u"\"quantity\":1}],\"total\":750.0}"_s;
        QTest::newRow("not json") << u"{\"number\":1,"_s;
        QTest::newRow("array") << u"[]"_s;
        QTest::newRow("unknown type") << QString(ok).replace(u"\"sale\""_s, u"\"refund\""_s);
        QTest::newRow("missing total") << QString(ok).replace(u",\"total\":750.0"_s, QString());
        // Valid JSON, yet refused: an amount must be written with a decimal point.
        QTest::newRow("integer amount")
            << QString(ok).replace(u"\"total\":750.0"_s, u"\"total\":750"_s);
        QTest::newRow("null price")
            << QString(ok).replace(u"\"price\":750.0"_s, u"\"price\":null"_s);
        QTest::newRow("text quantity")
            << QString(ok).replace(u"\"quantity\":1"_s, u"\"quantity\":\"1\""_s);
        QTest::newRow("lines not a list") << u"{\"number\":1,\"time\":\"2025-03-14T10:00:00\","
                                             u"\"type\":\"sale\",\"lines\":{},\"total\":0.0}"_s;
        QTest::newRow("bad time") << QString(ok).replace(u"2025-03-14T10:00:00.000"_s, u"أمس"_s);
        QTest::newRow("session without device")
            << u"{\"number\":1,\"time\":\"2025-03-14T10:00:00\",\"type\":\"session\"}"_s;
        // 1e999 is beyond the range of a double, which ends near 1.8e308.
        QTest::newRow("huge amount")
            << QString(ok).replace(u"\"total\":750.0"_s, u"\"total\":1e999"_s);
        QTest::newRow("author not a text")
            << QString(ok).replace(u"\"type\":\"sale\","_s, u"\"type\":\"sale\",\"by\":7,"_s);
        QTest::newRow("change without area")
            << u"{\"number\":1,\"time\":\"2025-03-14T10:00:00\",\"type\":\"change\","
               u"\"subject\":\"Pc 1\"}"_s;
    }

    // Who made an entry and who approved it are kept with it, and only when
    // known: an entry of today's form reads and writes as it did.
    void authorsKeptWithTheEntry() {
        JournalEntry change;
        change.type = JournalEntry::Type::Change;
        // No journal is involved here, so number and time are set by hand instead of by append.
        change.number = 4;
        change.time = LocalDateTime(2025, 3, 14, 10, 0, 0);
        change.by = u"نور"_s;
        change.approvedBy = u"علي"_s;
        change.area = u"prices"_s;
        change.subject = u"Pc 1"_s;
        change.before = nlohmann::ordered_json(1500.0);
        change.after = nlohmann::ordered_json(2000.0);
        const QString text = change.toText();
        QVERIFY2(text.contains(u"\"type\":\"change\",\"by\":\"نور\",\"approvedBy\":\"علي\","_s),
                 qPrintable(text));
        QCOMPARE(JournalEntry::fromText(text), change);
        JournalEntry plain = sale();
        plain.time = change.time;
        QVERIFY(!plain.toText().contains(u"\"by\""_s));
        QCOMPARE(JournalEntry::fromText(plain.toText()), plain);
    }
    void strictReaderRefusesBadEntries() {
        QFETCH(QString, text);
        // The type counts: an error of an unrelated type from the JSON library would fail the row
        // just as no error would.
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, JournalEntry::fromText(text));
    }

    // Numbers go on from the highest stored, also after a restart.
    void numbersContinueAfterRestart() {
        {
            Journal journal(m_dir);
            // Without load() first, append has to open the database itself.
            for (int i = 0; i < 3; ++i)
                QVERIFY(journal.append(sale())); // opens on first use
        }
        Journal journal(m_dir);
        QVERIFY(journal.load());
        QCOMPARE(journal.lastNumber(), 3);
        QCOMPARE(journal.append(sale())->number, 4);
    }

    // The questions of the day close, the reprints and the statistics, each
    // answered from its rows only. Three days: entries 1-3, close 4; 5-6,
    // close 7; the open day 8-10.
    void queriesPickTheirRows() {
        Journal journal(m_dir);
        QVERIFY(journal.load());
        // Moves the clock; append stamps the entries that follow with this time until the next
        // call.
        const auto at = [](int day, int hour) { g_now = LocalDateTime(2025, 3, day, hour, 0); };
        at(1, 10);
        QVERIFY(journal.append(session(u"Pc 1"_s)));     // 1
        QVERIFY(journal.append(sale(1000)));             // 2
        QVERIFY(journal.append(session(u"Arabia 2"_s))); // 3
        at(1, 23);
        QVERIFY(journal.append(closeEntry(0))); // 4
        at(2, 0);
        QVERIFY(journal.append(session(u"Pc 1"_s))); // 5, midnight exactly
        at(2, 12);
        QVERIFY(journal.append(sale(2000))); // 6
        at(2, 23);
        QVERIFY(journal.append(closeEntry(4))); // 7
        at(3, 9);
        QVERIFY(journal.append(session(u"Pc 10"_s))); // 8
        QVERIFY(journal.append(sale(3000)));          // 9
        at(3, 10);
        QVERIFY(journal.append(session(u"Pc 1"_s))); // 10

        // The open day is what follows the last close, number 7.
        QCOMPARE(numbers(journal.openDay()), (QList<qint64>{8, 9, 10}));
        QCOMPARE(journal.lastClose()->number, 7);
        QCOMPARE(numbers(journal.closes()), (QList<qint64>{4, 7}));
        QCOMPARE(numbers(journal.recentCloses(1)), (QList<qint64>{7}));
        // The second argument is a limit that is itself left out: closes below 7 leave 4, and
        // closes below 4 leave none.
        QCOMPARE(numbers(journal.recentCloses(5, 7)), (QList<qint64>{4}));
        QCOMPARE(numbers(journal.recentCloses(5, 4)), QList<qint64>());
        // Close 7 names 4 as the one before it, so its day is 5 and 6; neither close is part of
        // it.
        QCOMPARE(numbers(journal.dayClosedBy(*journal.lastClose())), (QList<qint64>{5, 6}));
        QCOMPARE(numbers(journal.dayClosedBy(journal.closes().first())), (QList<qint64>{1, 2, 3}));
        // From included, to excluded.
        QCOMPARE(numbers(journal.between(LocalDateTime(2025, 3, 2), LocalDateTime(2025, 3, 3))),
                 (QList<qint64>{5, 6, 7}));
        // Entry 5 lies exactly on the end, midnight of the 2nd, and is left out, while entry 1
        // lies exactly on the start and is included.
        QCOMPARE(
            numbers(journal.between(LocalDateTime(2025, 3, 1, 10), LocalDateTime(2025, 3, 2, 0))),
            (QList<qint64>{1, 2, 3, 4}));
        QCOMPARE(numbers(journal.entriesAfter(3, 2)), (QList<qint64>{4, 5}));
        QCOMPARE(numbers(journal.entriesAfter(9, 100)), (QList<qint64>{10}));
        QCOMPARE(numbers(journal.entriesAfter(10, 100)), QList<qint64>());
        // The whole device name has to match: Pc 1 and Pc 10 each find their own session, and Pc
        // 2, which has none, finds nothing.
        QCOMPARE(journal.lastSession(u"Pc 1"_s)->number, 10);
        QCOMPARE(journal.lastSession(u"Pc 10"_s)->number, 8);
        QCOMPARE(journal.lastSession(u"Arabia 2"_s)->number, 3);
        QVERIFY(!journal.lastSession(u"Pc 2"_s));
        QCOMPARE(journal.lastSale()->total, 3000.0);
        // Shows that the empty answers above mean no rows and not a failed read.
        QVERIFY(journal.readError().isEmpty());
    }

    void emptyJournalAnswersNothing() {
        Journal journal(m_dir);
        QVERIFY(journal.load());
        QVERIFY(journal.openDay().isEmpty());
        QVERIFY(!journal.lastClose());
        QVERIFY(!journal.lastSale());
        QVERIFY(journal.closes().isEmpty());
        QCOMPARE(journal.lastNumber(), 0);
    }

    // Amounts with no stored form are kept as 0; the rest of the event stays.
    void nonFiniteAmountsAreRecordedAsZero() {
        Journal journal(m_dir);
        JournalEntry e = session();
        e.playPrice = std::numeric_limits<double>::infinity();
        e.total = std::numeric_limits<double>::quiet_NaN();
        e.lines[1].price = -std::numeric_limits<double>::infinity();
        const AppendResult stored = journal.append(e);
        QVERIFY(stored);
        // The returned entry already holds the zeros, so the caller sees what is on disk; the
        // second journal below confirms it.
        QCOMPARE(stored->playPrice, 0.0);
        QCOMPARE(stored->total, 0.0);
        QCOMPARE(stored->lines.at(1).price, 0.0);
        QCOMPARE(stored->playSeconds, 7200);
        Journal again(m_dir);
        QVERIFY(again.load());
        QCOMPARE(again.entriesAfter(0, 10), QList<JournalEntry>{*stored});
    }

    // A folder where no journal can be made: the append says why, nothing
    // is numbered, and once the folder is usable the next append stores.
    void appendWithoutFolderFailsWithReason() {
        QFile blocker(m_dir);
        QVERIFY(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
        blocker.close();
        Journal journal(m_dir);
        // Load and append both fail while the file is in the way, and lastNumber stays 0, so the
        // failed attempt uses up no number.
        QVERIFY(!journal.load());
        const AppendResult r = journal.append(sale());
        QVERIFY(!r);
        QVERIFY(!r.error().isEmpty());
        QCOMPARE(journal.lastNumber(), 0);
        QVERIFY(QFile::remove(m_dir));
        // The same journal object opens the database on this try; an earlier failure does not bar
        // it for good. The entry gets number 1.
        const AppendResult again = journal.append(sale());
        QVERIFY(again);
        QCOMPARE(again->number, 1);
    }

    // A version written by an older build is taken forward, keeping its rows.
    // An empty file is no empty journal: it is kept aside and said, and a new
    // journal starts (there is no copy to open).
    void emptyFileIsANewJournal() {
        QVERIFY(QDir().mkpath(m_dir));
        QFile f(QDir(m_dir).filePath(Journal::fileName));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        Journal journal(m_dir);
        // Load succeeds even though a problem is reported, so callers have to look at problem() as
        // well as the result.
        QVERIFY(journal.load());
        QVERIFY(journal.problem().why.contains(u"فارغ"_s));
        QVERIFY(QFileInfo(journal.problem().damagedPath).isFile());
        QCOMPARE(journal.database()->integer("PRAGMA user_version"), Journal::schemaVersion);
        QVERIFY(journal.append(sale()));
    }
};

// Runs with a QCoreApplication, so no display is needed. The moc output is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestJournal)
#include "tst_journal.moc"
