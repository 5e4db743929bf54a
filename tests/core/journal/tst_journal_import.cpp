#include "core/journal/journal.h"
#include "core/journal/journal_import.h"
#include "core/journal/sqlite_db.h"
#include "core/storage/box/box_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <map>

using namespace Qt::StringLiterals;

namespace {

// An entry's text as earlier versions stored it under its number.
QString entryText(qint64 number, qint64 k, const QString& time) {
    JournalEntry e;
    e.number = number;
    e.time = *LocalDateTime::parse(time);
    if (k % 3 == 0) {
        e.type = JournalEntry::Type::Session;
        e.device = u"Pc "_s + QString::number(k % 40 + 1);
        e.kind = u"Pc"_s;
        e.mode = u"single"_s;
        e.customerCount = 1;
        e.playSeconds = 60 * k;
        e.playPrice = 25.0 * static_cast<double>(k);
        e.note = u"ملاحظة «"_s + QString::number(k) + u"»"_s;
        e.total = e.playPrice;
    } else {
        e.type = JournalEntry::Type::Sale;
        e.lines = {{u"شاي بالحليب"_s, u"مشروبات"_s, 750.0, k, std::nullopt}};
        e.total = 750.0 * static_cast<double>(k);
    }
    return e.toText();
}

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Everything the database holds, by number: (time column, JSON text).
std::map<qint64, std::pair<QString, QString>> rowsOf(const QString& dataDir) {
    std::map<qint64, std::pair<QString, QString>> rows;
    const QString path = QDir(dataDir).filePath(Journal::fileName);
    if (!QFileInfo::exists(path))
        return rows;
    SqliteDb db(path, SqliteDb::Mode::OpenExisting);
    SqliteDb::Statement s(db, "SELECT number, time, json FROM entries ORDER BY number");
    while (s.step())
        rows[s.integer(0)] = {s.text(1), s.text(2)};
    return rows;
}

struct OldBox {
    std::map<qint64, QString> live; // what the import must bring over
    QByteArray bytes;               // the box file as it was
};

// An old journal box: entries with gaps, one entry written twice (the later
// wins), one written and then removed, one removed and written anew, a stray
// text key, and, when asked, one frame damaged in the middle.
OldBox makeOldBox(const QString& boxFolder, int count, bool damageOne) {
    OldBox out;
    {
        BoxStore store;
        store.init(boxFolder);
        auto box = store.openBox(JournalImport::boxName);
        for (qint64 n = 1; n <= count; ++n) {
            if (n % 7 == 4)
                continue; // a gap: an entry earlier versions skipped
            const QString time = u"2025-%1-%2T%3:%4:05.%5"_s.arg(n % 12 + 1, 2, 10, QChar(u'0'))
                                     .arg(n % 28 + 1, 2, 10, QChar(u'0'))
                                     .arg(n % 24, 2, 10, QChar(u'0'))
                                     .arg(n % 60, 2, 10, QChar(u'0'))
                                     .arg(n % 2 ? u"250"_s : u"250125"_s);
            const QString text = entryText(n, n, time);
            box->put(BoxKey(quint32(n)), BoxValue::fromText(text));
            out.live[n] = text;
        }
        const QString again = entryText(2, 99, u"2025-01-01T09:00:00.000"_s);
        box->put(BoxKey(quint32(2)), BoxValue::fromText(again));
        out.live[2] = again;
        box->put(u"stray"_s, BoxValue::fromText(u"not an entry"_s));
        if (count >= 12) {
            box->remove(BoxKey(quint32(10)));
            out.live.erase(10);
            box->remove(BoxKey(quint32(12)));
            const QString anew = entryText(12, 98, u"2025-01-02T10:00:00.000"_s);
            box->put(BoxKey(quint32(12)), BoxValue::fromText(anew));
            out.live[12] = anew;
        }
    }
    const QString path = JournalImport::boxPath(boxFolder);
    if (damageOne) {
        // One bit of entry 5's text flipped: its frame fails its checksum.
        QByteArray b = bytesOf(path);
        const qsizetype at = b.indexOf(QString(u"{\"number\":5,"_s).toUtf8());
        b[at + 20] = char(b.at(at + 20) ^ 0x04);
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(b);
        out.live.erase(5);
    }
    out.bytes = bytesOf(path);
    return out;
}

QString childPath() {
    return QCoreApplication::applicationDirPath() + u"/veltra_journal_child"_s;
}

} // namespace

// The carry-over of the old journal box: exact, once, and safe against a kill.
class TestJournalImport final : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    int m_case = 0;
    QString m_data;
    QString m_boxes;

    void verifyImported(const OldBox& old,
                        const std::map<qint64, std::pair<QString, QString>>& rows) {
        QCOMPARE(rows.size(), old.live.size());
        for (const auto& [number, text] : old.live) {
            const auto row = rows.find(number);
            QVERIFY2(row != rows.end(), qPrintable(QString::number(number)));
            QCOMPARE(row->second.second, text); // the JSON exactly as stored
            const JournalEntry e = JournalEntry::fromText(text);
            QCOMPARE(row->second.first, e.time.toString()); // its time
        }
    }

private Q_SLOTS:
    void init() {
        QVERIFY(m_tmp.isValid());
        const QString root = m_tmp.filePath(QString::number(++m_case));
        m_data = root;
        m_boxes = QDir(root).filePath(u"safe_data_77"_s);
        QVERIFY(QDir().mkpath(m_boxes));
    }

    void importsExactlyAndKeepsTheBox() {
        const OldBox old = makeOldBox(m_boxes, 60, true);
        Journal journal(m_data);
        QVERIFY(journal.load());
        const JournalImport::Outcome out = JournalImport::run(journal, m_boxes, m_data);
        QVERIFY(out.found);
        QVERIFY(out.imported);
        QVERIFY(out.error.isEmpty());
        QCOMPARE(out.entries, qint64(old.live.size()));
        QCOMPARE(out.skipped, 1); // the damaged frame; the ones after it came over
        // The removed entry's text is still in the log, before its deletion.
        QVERIFY(old.bytes.contains(QString(u"{\"number\":10,"_s).toUtf8()));
        QVERIFY(!old.live.count(10));
        verifyImported(old, rowsOf(m_data));
        QVERIFY(old.live.count(59)); // after the damaged frame
        // Numbers go on from the highest imported.
        const qint64 last = old.live.rbegin()->first;
        QCOMPARE(journal.lastNumber(), last);
        JournalEntry next;
        next.type = JournalEntry::Type::Transfer;
        next.device = u"Pc 1"_s;
        next.target = u"Pc 2"_s;
        QCOMPARE(journal.append(next)->number, last + 1);

        // The box left the box folder and is kept, byte for byte, beside the data.
        QVERIFY(!QFileInfo::exists(JournalImport::boxPath(m_boxes)));
        QCOMPARE(QFileInfo(out.keptPath).absolutePath(), QDir(m_data).absolutePath());
        QVERIFY(QFileInfo(out.keptPath).fileName().startsWith(JournalImport::keptPrefix));
        QCOMPARE(bytesOf(out.keptPath), old.bytes);

        // Nothing to do the next time.
        const JournalImport::Outcome again = JournalImport::run(journal, m_boxes, m_data);
        QVERIFY(!again.found);
        QCOMPARE(journal.count(), qint64(old.live.size()) + 1);
    }

    // An insert refused half-way: the error is returned, nothing of the box is
    // in the journal, and the box stays where it was, byte for byte, for the
    // next start, which brings it over whole.
    void aFailedImportLeavesTheBoxInPlace() {
        const OldBox old = makeOldBox(m_boxes, 30, false);
        Journal journal(m_data);
        QVERIFY(journal.load());
        journal.database()->exec("CREATE TEMP TRIGGER refuse BEFORE INSERT ON main.entries "
                                 "WHEN NEW.number = 20 BEGIN SELECT RAISE(ABORT, 'refused'); END");
        const JournalImport::Outcome out = JournalImport::run(journal, m_boxes, m_data);
        QVERIFY(out.found);
        QVERIFY(!out.imported);
        QVERIFY2(out.error.contains(u"refused"_s), qPrintable(out.error));
        QVERIFY(out.keptPath.isEmpty());
        QCOMPARE(journal.count(), 0);
        QCOMPARE(journal.lastNumber(), 0);
        QVERIFY(!journal.meta(JournalImport::doneKey));
        QCOMPARE(bytesOf(JournalImport::boxPath(m_boxes)), old.bytes);
        QCOMPARE(QDir(m_data).entryList({JournalImport::keptPrefix + u'*'}), QStringList());

        journal.database()->exec("DROP TRIGGER temp.refuse");
        const JournalImport::Outcome next = JournalImport::run(journal, m_boxes, m_data);
        QVERIFY(next.imported);
        verifyImported(old, rowsOf(m_data));
        QCOMPARE(bytesOf(next.keptPath), old.bytes);
    }

    // A kill after the commit and before the move: the box comes back with
    // the next start's copy; it is moved aside, not imported twice.
    void aBoxAlreadyImportedIsOnlyMoved() {
        const OldBox old = makeOldBox(m_boxes, 20, false);
        Journal journal(m_data);
        QVERIFY(journal.load());
        const JournalImport::Outcome first = JournalImport::run(journal, m_boxes, m_data);
        QVERIFY(first.imported);
        QVERIFY(QFile::copy(first.keptPath, JournalImport::boxPath(m_boxes)));
        const JournalImport::Outcome second = JournalImport::run(journal, m_boxes, m_data);
        QVERIFY(second.found);
        QVERIFY(second.imported);
        QCOMPARE(second.entries, 0);
        QVERIFY(!QFileInfo::exists(JournalImport::boxPath(m_boxes)));
        QVERIFY(second.keptPath != first.keptPath);
        QCOMPARE(bytesOf(second.keptPath), old.bytes);
        verifyImported(old, rowsOf(m_data));
    }

    // Killed at random moments of the import (fixed seed): the journal holds
    // either nothing of the box, with the box still in place, or all of it;
    // the next run finishes the work exactly once.
    void aKillDuringTheImportLosesNothing() {
        QVERIFY2(QFileInfo::exists(childPath()), qPrintable(childPath()));
        const OldBox old = makeOldBox(m_boxes, 20000, false);
        const QString pristine = m_tmp.filePath(u"pristine.box"_s);
        QFile::remove(pristine);
        QVERIFY(QFile::copy(JournalImport::boxPath(m_boxes), pristine));

        // How long an import takes here, to spread the kills over it.
        qint64 importMs = 0;
        {
            const QString data = m_tmp.filePath(u"timing"_s);
            const QString boxes = QDir(data).filePath(u"safe_data_1"_s);
            QVERIFY(QDir().mkpath(boxes));
            QVERIFY(QFile::copy(pristine, JournalImport::boxPath(boxes)));
            QProcess child;
            child.start(childPath(), {u"import"_s, data, boxes});
            QVERIFY(child.waitForStarted());
            QVERIFY(child.waitForReadyRead(10000));
            QElapsedTimer t;
            t.start();
            QVERIFY(child.waitForFinished(60000));
            importMs = std::max<qint64>(t.elapsed(), 5);
            QCOMPARE(child.exitCode(), 0);
            verifyImported(old, rowsOf(data));
        }

        const quint32 seed = 20251216;
        qInfo() << "seed" << seed << "import ms" << importMs;
        QRandomGenerator random(seed);
        int killedBefore = 0;
        int killedAfter = 0;
        for (int round = 0; round < 10; ++round) {
            const QString data = m_tmp.filePath(u"kill%1"_s.arg(round));
            const QString boxes = QDir(data).filePath(u"safe_data_2"_s);
            QVERIFY(QDir().mkpath(boxes));
            QVERIFY(QFile::copy(pristine, JournalImport::boxPath(boxes)));
            QProcess child;
            child.start(childPath(), {u"import"_s, data, boxes});
            QVERIFY(child.waitForStarted());
            QVERIFY(child.waitForReadyRead(10000)); // "opened"
            const auto delay = static_cast<unsigned long>(random.bounded(importMs * 12 / 10 + 1));
            QThread::msleep(delay);
            ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
            QVERIFY(child.waitForFinished(5000));

            const auto rows = rowsOf(data);
            const bool boxInPlace = QFileInfo::exists(JournalImport::boxPath(boxes));
            if (rows.empty()) {
                ++killedBefore;
                QVERIFY2(boxInPlace,
                         qPrintable(u"round %1: nothing imported, box gone"_s.arg(round)));
            } else {
                ++killedAfter;
                verifyImported(old, rows);
            }
            // The next start.
            Journal journal(data);
            QVERIFY(journal.load());
            QVERIFY(journal.problem().isEmpty());
            const JournalImport::Outcome out = JournalImport::run(journal, boxes, data);
            QVERIFY(out.error.isEmpty());
            verifyImported(old, rowsOf(data));
            QVERIFY(!QFileInfo::exists(JournalImport::boxPath(boxes)));
            const QStringList kept = QDir(data).entryList({JournalImport::keptPrefix + u'*'});
            QCOMPARE(kept.size(), 1);
            QCOMPARE(bytesOf(QDir(data).filePath(kept.first())), old.bytes);
        }
        qInfo() << "killed before the commit" << killedBefore << "after" << killedAfter;
        QVERIFY(killedBefore > 0);
    }
};

QTEST_GUILESS_MAIN(TestJournalImport)
#include "tst_journal_import.moc"
