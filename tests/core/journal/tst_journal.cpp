#include "core/journal/journal.h"
#include "core/state/json_format_error.h"
#include "core/storage/box/box_store.h"
#include "core/storage/process_alive_check.h"
#include "core/storage/startup_storage.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

JournalEntry session() {
    JournalEntry e;
    e.type = JournalEntry::Type::Session;
    e.device = u"Arabia 3"_s;
    e.kind = u"Arabia"_s;
    e.mode = u"multi"_s;
    e.customerCount = 4;
    e.playSeconds = 7200;
    e.playPrice = 8000.0;
    e.lines = {{u"نرگيلة (تفاحتين)"_s, u"نرگيلة"_s, 5000.0, 1, std::nullopt},
               {u"شاي بالحليب"_s, u"مشروبات \"ساخنة\""_s, 750.0, 2, u"بدون سكر"_s}};
    e.note = u"2*500 بيبسي، كيك"_s;
    e.notePrice = 1000.0;
    e.total = 15500.0;
    return e;
}

JournalEntry sale() {
    JournalEntry e;
    e.type = JournalEntry::Type::Sale;
    e.lines = {{u"شاي بالحليب"_s, u"مشروبات ساخنة"_s, 750.0, 3, std::nullopt}};
    e.total = 2250.0;
    return e;
}

QString logPath(const QString& home) {
    return QDir(home).filePath(BoxStore::normalizedName(Journal::boxName) + Box::logExtension());
}

struct NoneAlive : ProcessAliveCheck {
    std::optional<bool> isRunning(qint64) const override { return false; }
};

} // namespace

// The journal's box: what one process appends the next one reads, entry for
// entry, and nothing a kill or a damaged file does stops the recording.
class TestJournal final : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    QString m_home;

private Q_SLOTS:
    void init() {
        QVERIFY(m_tmp.isValid());
        m_home = m_tmp.filePath(u"safe_data_4242"_s);
        QDir(m_home).removeRecursively();
        for (const QString& f : QDir(m_tmp.path()).entryList({u"journal-*"_s}, QDir::Files))
            QFile::remove(m_tmp.filePath(f));
        LocalDateTime::setNowSourceForTesting(
            [] { return LocalDateTime(2025, 3, 14, 23, 58, 1, 250, 125); });
    }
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
        JournalEntry close;
        close.type = JournalEntry::Type::Close;
        close.dayStart = LocalDateTime(2025, 3, 13, 23, 0);
        close.previousClose = 0;
        close.expenses = 3000.0;
        close.expenseCount = 1;
        close.expectedCash = 1e15;
        close.countedCash = 0.0;
        JournalEntry firstClose = close;
        firstClose.dayStart.reset();

        QList<JournalEntry> written;
        {
            BoxStore boxes;
            boxes.init(m_home);
            Journal journal(boxes);
            QSignalSpy appended(&journal, &Journal::appended);
            for (const JournalEntry& e :
                 {session(), sale(), sale(), voided, transfer, close, firstClose}) {
                const std::optional<JournalEntry> stored = journal.append(e);
                QVERIFY(stored);
                written.append(*stored);
            }
            QCOMPARE(appended.count(), 7);
            QCOMPARE(written.at(1).number, 2);
            QCOMPARE(written.at(2).number, 3); // the same sale twice is two entries
            QCOMPARE(written.last().time, LocalDateTime(2025, 3, 14, 23, 58, 1, 250, 125));
            QCOMPARE(journal.entries(), written);
        }
        BoxStore boxes;
        boxes.init(m_home);
        Journal journal(boxes);
        QVERIFY(journal.load());
        QCOMPARE(journal.entries(), written);
        QCOMPARE(journal.unreadableCount(), 0);
        QCOMPARE(journal.lastNumber(), 7);
        // One frame per entry, under its number, as the entry's own text.
        auto box = boxes.openBox(Journal::boxName);
        QCOMPARE(box->length(), 7);
        QCOMPARE(box->staleCount(), 0);
        const QString text = box->get(BoxKey(quint32(1)))->toText();
        QVERIFY(text.startsWith(u"{\"number\":1,\"time\":\"2025-03-14T23:58:01.250125\","
                                u"\"type\":\"session\",\"device\":\"Arabia 3\""_s));
        QVERIFY(text.contains(u"\"playPrice\":8000.0"_s));
    }

    void strictReaderRefusesBadEntries_data() {
        QTest::addColumn<QString>("text");
        const QString ok = u"{\"number\":1,\"time\":\"2025-03-14T10:00:00.000\",\"type\":\"sale\","
                           u"\"lines\":[{\"name\":\"شاي\",\"category\":\"\",\"price\":750.0,"
                           u"\"quantity\":1}],\"total\":750.0}"_s;
        QTest::newRow("not json") << u"{\"number\":1,"_s;
        QTest::newRow("array") << u"[]"_s;
        QTest::newRow("unknown type") << QString(ok).replace(u"\"sale\""_s, u"\"refund\""_s);
        QTest::newRow("missing total") << QString(ok).replace(u",\"total\":750.0"_s, QString());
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
        QTest::newRow("huge amount")
            << QString(ok).replace(u"\"total\":750.0"_s, u"\"total\":1e999"_s);
    }
    void strictReaderRefusesBadEntries() {
        QFETCH(QString, text);
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, JournalEntry::fromText(text));
    }

    // A bad entry costs that entry only: the others read and its number is
    // never given again.
    void unreadableEntryIsSkippedNotReused() {
        {
            BoxStore boxes;
            boxes.init(m_home);
            Journal journal(boxes);
            QVERIFY(journal.append(sale()));
            auto box = boxes.openBox(Journal::boxName);
            box->put(BoxKey(quint32(2)), BoxValue::fromText(u"{\"number\":2}"_s));
            box->put(BoxKey(quint32(3)), BoxValue::fromBool(true));
            box->put(u"stray"_s, BoxValue::fromText(u"x"_s));
        }
        BoxStore boxes;
        boxes.init(m_home);
        Journal journal(boxes);
        QVERIFY(journal.load());
        QCOMPARE(journal.entries().size(), 1);
        QCOMPARE(journal.unreadableCount(), 2);
        const std::optional<JournalEntry> next = journal.append(sale());
        QVERIFY(next);
        QCOMPARE(next->number, 4);
    }

    // A kill in the middle of an append leaves a torn last frame: the next
    // opening drops that entry only and the journal goes on from there.
    void tornAppendLosesOnlyThatEntry_data() {
        QTest::addColumn<int>("cut");
        QTest::newRow("one byte short") << 1;
        QTest::newRow("half a frame") << -2;
        QTest::newRow("only its length field") << -1;
    }
    void tornAppendLosesOnlyThatEntry() {
        QFETCH(int, cut);
        qint64 before = 0;
        qint64 after = 0;
        {
            BoxStore boxes;
            boxes.init(m_home);
            Journal journal(boxes);
            QVERIFY(journal.append(session()));
            QVERIFY(journal.append(sale()));
            before = boxes.openBox(Journal::boxName)->logSize();
            QVERIFY(journal.append(session()));
            after = boxes.openBox(Journal::boxName)->logSize();
        }
        const qint64 frame = after - before;
        const qint64 keep = cut > 0 ? after - cut : cut == -1 ? before + 4 : before + frame / 2;
        QFile log(logPath(m_home));
        QVERIFY(log.resize(keep));

        BoxStore boxes;
        boxes.init(m_home);
        Journal journal(boxes);
        QVERIFY(journal.load());
        QCOMPARE(journal.entries().size(), 2);
        QCOMPARE(journal.entries().at(1), [] {
            JournalEntry e = sale();
            e.number = 2;
            e.time = LocalDateTime(2025, 3, 14, 23, 58, 1, 250, 125);
            return e;
        }());
        const std::optional<JournalEntry> again = journal.append(sale());
        QVERIFY(again);
        QCOMPARE(again->number, 3);
        Journal reread(boxes);
        QVERIFY(reread.load());
        QCOMPARE(reread.entries().size(), 3);
        QCOMPARE(reread.entries().last(), *again);
    }

    // A frame that passes its checksum but holds a value the store cannot
    // read would keep the box shut for good: it is moved aside whole and a
    // new journal starts.
    void damagedBoxIsKeptAsideAndRecordingGoesOn() {
        {
            BoxStore boxes;
            boxes.init(m_home);
            Journal journal(boxes);
            QVERIFY(journal.append(sale()));
        }
        QFile log(logPath(m_home));
        QVERIFY(log.open(QIODevice::ReadWrite));
        QByteArray bytes = log.readAll();
        // The value's type byte (after length, key kind and 4-byte key): 4 (text) -> 13.
        QCOMPARE(int(bytes.at(9)), 4);
        bytes[9] = 13;
        log.close();
        // A new checksum (zlib's CRC-32), so the frame passes it.
        quint32 c = 0xFFFFFFFFu;
        for (qsizetype i = 0; i < bytes.size() - 4; ++i) {
            c ^= quint8(bytes.at(i));
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        c ^= 0xFFFFFFFFu;
        for (int k = 0; k < 4; ++k)
            bytes[bytes.size() - 4 + k] = char((c >> (8 * k)) & 0xFF);
        QVERIFY(log.open(QIODevice::WriteOnly | QIODevice::Truncate));
        log.write(bytes);
        log.close();

        BoxStore boxes;
        boxes.init(m_home);
        Journal journal(boxes);
        QVERIFY(journal.load());
        QVERIFY(journal.entries().isEmpty());
        // The box keeps the damaged log aside itself, beside the box folder,
        // before it leaves the unreadable frame out.
        const QStringList kept = QDir(m_tmp.path()).entryList({u"journalbox.box.damaged-*"_s});
        QCOMPARE(kept.size(), 1);
        QFile aside(QDir(m_tmp.path()).filePath(kept.first()));
        QVERIFY(aside.open(QIODevice::ReadOnly));
        QCOMPARE(aside.readAll(), bytes);
        QVERIFY(journal.append(sale()));
    }

    // The box goes with the process's folder to the next process.
    void journalSurvivesRestartThroughCarriedFolder() {
        const QString work = m_tmp.filePath(u"work"_s);
        QDir(work).removeRecursively();
        QVERIFY(QDir().mkpath(work));
        NoneAlive alive;
        QList<JournalEntry> written;
        {
            BoxStore boxes;
            StartupStorage first(work, 1001, &alive);
            QString error;
            QVERIFY(first.prepare([&] { boxes.closeAll(); },
                                  [&](const QString& dir) { boxes.init(dir); }, &error));
            Journal journal(boxes);
            written.append(*journal.append(session()));
            written.append(*journal.append(sale()));
            boxes.closeAll(); // as the window does when the program is paused
            written.append(*journal.append(sale())); // opened again on the next use
            QCOMPARE(journal.entries(), written);
        }
        BoxStore boxes;
        StartupStorage second(work, 1002, &alive);
        QString error;
        QVERIFY(second.prepare([&] { boxes.closeAll(); },
                               [&](const QString& dir) { boxes.init(dir); }, &error));
        QVERIFY(!QDir(QDir(work).filePath(u"safe_data_1001"_s)).exists());
        Journal journal(boxes);
        QVERIFY(journal.load());
        QCOMPARE(journal.entries(), written);
        QCOMPARE(journal.append(sale())->number, 4);
    }

    // Amounts with no stored form are kept as 0; the rest of the event stays.
    void nonFiniteAmountsAreRecordedAsZero() {
        BoxStore boxes;
        boxes.init(m_home);
        Journal journal(boxes);
        JournalEntry e = session();
        e.playPrice = std::numeric_limits<double>::infinity();
        e.total = std::numeric_limits<double>::quiet_NaN();
        e.lines[1].price = -std::numeric_limits<double>::infinity();
        const std::optional<JournalEntry> stored = journal.append(e);
        QVERIFY(stored);
        QCOMPARE(stored->playPrice, 0.0);
        QCOMPARE(stored->total, 0.0);
        QCOMPARE(stored->lines.at(1).price, 0.0);
        QCOMPARE(stored->playSeconds, 7200);
        Journal again(boxes);
        QVERIFY(again.load());
        QCOMPARE(again.entries().size(), 1);
        QCOMPARE(again.entries().first(), *stored);
    }

    void withoutFolderNothingIsWrittenAndNothingBreaks() {
        BoxStore boxes; // no home
        Journal journal(boxes);
        QVERIFY(!journal.load());
        QVERIFY(!journal.append(sale()));
        QCOMPARE(journal.lastNumber(), 0);
    }
};

QTEST_GUILESS_MAIN(TestJournal)
#include "tst_journal.moc"
