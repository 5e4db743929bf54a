#include "core/journal/journal_import.h"

#include "core/common/log.h"
#include "core/common/private_folder.h"
#include "core/journal/journal.h"
#include "core/journal/journal_chain.h"
#include "core/journal/sqlite_db.h"
#include "core/storage/box/box.h"
#include "core/storage/box/box_error.h"
#include "core/storage/box/box_frame_codec.h"
#include "core/storage/box/box_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <map>

using namespace Qt::StringLiterals;

namespace {

// Longer frames are not looked for when reading on past a damaged one; a
// journal entry is a few kilobytes.
constexpr quint32 kLongestFrame = 16u << 20;

bool wholeFrameAt(const char* data, qint64 size, qint64 p, quint32 limit) {
    if (size - p < BoxFrameCodec::kMinFrameLength)
        return false;
    const quint32 length = qFromLittleEndian<quint32>(data + p);
    if (length < BoxFrameCodec::kMinFrameLength || qint64(length) > size - p || length > limit)
        return false;
    return qFromLittleEndian<quint32>(data + p + length - 4) ==
           BoxFrameCodec::crc32(data + p, length - 4);
}

// The box's live values by integer key, as the box itself would hold them
// (a later frame replaces an earlier one, a deletion removes it).
std::map<qint64, QString> readBox(const QByteArray& bytes, qint64* skipped) {
    std::map<qint64, QString> values;
    const char* data = bytes.constData();
    const qint64 size = bytes.size();
    qint64 p = 0;
    while (size - p >= BoxFrameCodec::kMinFrameLength) {
        if (!wholeFrameAt(data, size, p, 0xffffffffu)) {
            // A damaged frame: go on at the next whole one.
            ++*skipped;
            qint64 q = p + 1;
            while (q < size && !wholeFrameAt(data, size, q, kLongestFrame))
                ++q;
            qCWarning(lcJournal).noquote() << QString(
                u"⚠️ إطار تالف في صندوق السجل القديم عند البايت "_s +
                QString::number(p) + u"، تُكمل القراءة عند "_s + QString::number(q));
            p = q;
            continue;
        }
        const quint32 length = qFromLittleEndian<quint32>(data + p);
        try {
            const BoxFrameCodec::ScanResult one = BoxFrameCodec::scan(data + p, length);
            const BoxFrameCodec::Frame& f = one.frames.at(0);
            if (f.key.isIndex()) {
                const qint64 number = f.key.index();
                if (f.deleted) {
                    values.erase(number);
                } else {
                    const BoxValue v = BoxFrameCodec::decodeValue(
                        data + p + f.valueOffset, qint64(length) - 4 - f.valueOffset);
                    if (v.isText())
                        values[number] = v.toText();
                    else
                        ++*skipped;
                }
            }
        } catch (const std::exception& e) {
            ++*skipped;
            qCWarning(lcJournal).noquote() << QString(
                u"⚠️ إطار غير مقروء في صندوق السجل القديم: "_s +
                QString::fromUtf8(e.what()));
        }
        p += length;
    }
    return values;
}

} // namespace

QString JournalImport::boxPath(const QString& boxFolder) {
    return QDir(boxFolder).filePath(BoxStore::normalizedName(boxName) + Box::logExtension());
}

JournalImport::Outcome JournalImport::run(Journal& journal, const QString& boxFolder,
                                          const QString& keepFolder) {
    Outcome out;
    const QString box = boxPath(boxFolder);
    if (boxFolder.isEmpty() || !QFileInfo(box).isFile())
        return out;
    out.found = true;
    SqliteDb* db = journal.database();
    if (!db) {
        out.error = journal.openError();
        return out;
    }
    try {
        if (journal.meta(doneKey)) {
            out.imported = true;
        } else {
            QFile file(box);
            if (!file.open(QIODevice::ReadOnly))
                throw SqliteError(14, box + u": "_s + file.errorString());
            const QByteArray bytes = file.readAll();
            if (file.error() != QFileDevice::NoError)
                throw SqliteError(10, box + u": "_s + file.errorString());
            file.close();
            const std::map<qint64, QString> values = readBox(bytes, &out.skipped);

            db->exec("BEGIN IMMEDIATE");
            try {
                SqliteDb::Statement insert(
                    *db, "INSERT INTO entries(number, time, type, device, kind, json) "
                         "VALUES(?, ?, ?, ?, ?, ?)");
                for (const auto& [number, text] : values) {
                    JournalEntry e;
                    try {
                        e = JournalEntry::fromText(text);
                        if (e.number != number)
                            throw std::runtime_error("\"number\" differs from its key");
                    } catch (const std::exception& why) {
                        ++out.skipped;
                        qCWarning(lcJournal).noquote() << QString(
                            u"❌ قيد غير مقروء في صندوق السجل القديم: "_s + QString::number(number) +
                            u": "_s + QString::fromUtf8(why.what()));
                        continue;
                    }
                    insert.reset();
                    insert.bind(1, number)
                        .bind(2, e.time.toString())
                        .bind(3, JournalEntry::typeText(e.type))
                        .bind(4, e.device)
                        .bind(5, e.kind)
                        .bind(6, text);
                    insert.step();
                    ++out.entries;
                }
                // The taken rows join the chain, in the same transaction.
                JournalChain::chainAll(*db);
                SqliteDb::Statement mark(*db,
                                         "INSERT OR REPLACE INTO meta(key, value) VALUES(?, ?)");
                mark.bind(1, doneKey)
                    .bind(2, QString::number(out.entries) + u" entries from "_s + box)
                    .step();
                db->exec("COMMIT");
            } catch (...) {
                try {
                    db->exec("ROLLBACK");
                } catch (const SqliteError&) {
                }
                throw;
            }
            out.imported = true;
            journal.reloadLastNumber();
            qCInfo(lcJournal).noquote() << QString(
                u"✅ نُقل سجل المبيعات القديم: "_s + QString::number(out.entries) + u" قيد"_s +
                (out.skipped ? u"، وتعذرت قراءة "_s + QString::number(out.skipped) : QString()));
        }
    } catch (const SqliteError& e) {
        out.error = e.reason();
        qCCritical(lcJournal).noquote()
            << QString(u"❌ تعذر نقل سجل المبيعات القديم: "_s + box + u": "_s + e.message());
        return out;
    }

    // Done: the box leaves the box folders, kept beside the data.
    privatefolder::make(keepFolder);
    const QString stamp = LocalDateTime::now().toQDateTime().toString(u"yyyyMMdd-HHmmss-zzz"_s);
    QString target = QDir(keepFolder).filePath(keptPrefix + stamp + Box::logExtension());
    for (int n = 2; QFileInfo::exists(target); ++n)
        target =
            QDir(keepFolder)
                .filePath(keptPrefix + stamp + u'-' + QString::number(n) + Box::logExtension());
    if (QDir().rename(box, target)) {
        out.keptPath = target;
        qCInfo(lcJournal).noquote() << QString(u"📦 صندوق السجل القديم محفوظ في: "_s + target);
    } else {
        out.error = u"تعذر نقل الصندوق القديم إلى "_s + target;
        qCWarning(lcJournal).noquote() << out.error;
    }
    return out;
}
