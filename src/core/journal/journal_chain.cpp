/*
 * Links the journal's entries into a hash chain and tests whether the stored rows still fit it. An
 * entry's hash covers the hash before it, its number and its exact text, so a row edited or
 * removed shows up as a link that no longer fits. The chain alone cannot show that rows were cut
 * off its end; for that its head, the last number and hash, is kept in a small JSON file and
 * compared with the table. Verification walks the rows in number order, then checks the head, and
 * gathers what it finds in a report that can put itself into words.
 */
#include "core/journal/journal_chain.h"

#include "core/common/log.h"
#include "core/journal/journal_file.h"
#include "core/journal/sqlite_db.h"
#include "core/storage/atomic_file.h"

#include <QDir>
#include <QFile>

#include <nlohmann/json.hpp>
#include <sodium.h>

using namespace Qt::StringLiterals;

namespace journalchain {

QByteArray genesis() {
    return QByteArray(crypto_generichash_BYTES, '\0');
}

// Hashes the previous hash as raw bytes, the number in decimal, a zero byte and the text in UTF-8,
// in that order. The hashes already stored depend on this layout, so a change to it makes existing
// journals fail verification.
QString hashOf(const QString& previousHash, qint64 number, const QString& text) {
    // sodium_init only picks the fastest code; the hash is the same without it.
    static const int ready = sodium_init();
    (void)ready;
    QByteArray previous = QByteArray::fromHex(previousHash.toLatin1());
    // An empty previous hash, as for the first entry, or one of the wrong length counts as the
    // chain's start.
    if (previous.size() != crypto_generichash_BYTES)
        previous = genesis();
    const QByteArray numberText = QByteArray::number(number);
    const QByteArray body = text.toUtf8();
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES);
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(previous.constData()),
                              static_cast<unsigned long long>(previous.size()));
    // The number and the text, each ended so that no two pairs read alike.
    crypto_generichash_update(&state,
                              reinterpret_cast<const unsigned char*>(numberText.constData()),
                              static_cast<unsigned long long>(numberText.size()));
    // Without it, number 1 with text "23" and number 12 with text "3" would both feed "123" to the
    // hash.
    const unsigned char separator = 0;
    crypto_generichash_update(&state, &separator, 1);
    crypto_generichash_update(&state, reinterpret_cast<const unsigned char*>(body.constData()),
                              static_cast<unsigned long long>(body.size()));
    unsigned char out[crypto_generichash_BYTES];
    crypto_generichash_final(&state, out, sizeof out);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(out), sizeof out).toHex());
}

} // namespace journalchain

QString JournalHeadFile::pathIn(const QString& folder) {
    return QDir(folder).filePath(fileName);
}

// A missing file gives none quietly; one that is too large, cannot be opened or has the wrong
// shape gives none with a warning.
std::optional<ChainHead> JournalHeadFile::read(const QString& path) {
    QFile f(path);
    if (!f.exists())
        return std::nullopt;
    if (f.size() > 4096 || !f.open(QIODevice::ReadOnly)) {
        qCWarning(lcJournal).noquote()
            << QString(u"⚠️ رأس سلسلة السجل لا يُقرأ: "_s + path);
        return std::nullopt;
    }
    // With exceptions turned off, broken JSON comes back as a discarded value, which the object
    // test below turns away.
    const auto j = nlohmann::json::parse(f.readAll().toStdString(), nullptr, false);
    if (!j.is_object() || !j.contains("number") || !j["number"].is_number_integer() ||
        !j.contains("hash") || !j["hash"].is_string()) {
        qCWarning(lcJournal).noquote()
            << QString(u"⚠️ رأس سلسلة السجل لا يُقرأ: "_s + path);
        return std::nullopt;
    }
    return ChainHead{j["number"].get<qint64>(),
                     QString::fromStdString(j["hash"].get<std::string>())};
}

// Empty on success, else the reason the write failed.
QString JournalHeadFile::write(const QString& path, const ChainHead& head) {
    nlohmann::ordered_json j;
    j["number"] = head.number;
    j["hash"] = head.hash.toStdString();
    const QByteArray bytes = QByteArray::fromStdString(j.dump()) + '\n';
    QString error;
    if (!atomicfile::writeFile(path, bytes, &error))
        return error;
    return {};
}

qint64 ChainReport::missingCount() const {
    qint64 n = 0;
    // Both ends belong to a range: 3–4 and 7–7 make 2 + 1 = 3.
    for (const auto& [first, last] : missing)
        n += last - first + 1;
    return n;
}

QString ChainReport::rangesText(const QList<QPair<qint64, qint64>>& ranges) {
    QStringList parts;
    for (const auto& [first, last] : ranges)
        parts.append(first == last ? QString::number(first)
                                   : QString::number(first) + u"–"_s + QString::number(last));
    return parts.join(u"، "_s);
}

// A part is added only for something found, so an empty text means the report holds no finding.
QString ChainReport::text() const {
    QStringList parts;
    if (!changed.isEmpty()) {
        QStringList items;
        for (const Changed& c : changed)
            items.append(
                u"رقم "_s + QString::number(c.number) + u" ("_s +
                (c.total ? QString::number(*c.total, 'f', 0) + u" د.ع"_s : u"غير مقروء"_s) +
                u")"_s);
        parts.append(u"قيود تغيّر محتواها: "_s + items.join(u"، "_s));
    }
    if (!missing.isEmpty())
        parts.append(u"قيود ناقصة: "_s + rangesText(missing));
    if (headDiffers)
        parts.append(u"القيد "_s + QString::number(head ? head->number : 0) +
                     u" غير الذي سُجّل رأساً للسلسلة"_s);
    if (!readError.isEmpty())
        parts.append(u"تعذرت قراءة السجل: "_s + readError);
    return parts.join(u"؛ "_s);
}

namespace {

// A range that starts right after the last one extends it: 3–4 followed by 5–6 becomes 3–6. An
// empty range, first above last, adds nothing.
void addMissing(QList<QPair<qint64, qint64>>& ranges, qint64 first, qint64 last) {
    if (first > last)
        return;
    if (!ranges.isEmpty() && ranges.last().second + 1 == first)
        ranges.last().second = last;
    else
        ranges.append({first, last});
}

// None when the text is not a JSON object, which the report words as unreadable; 0 when the object
// has no numeric total.
std::optional<double> totalOf(const QString& text) {
    const auto j = nlohmann::json::parse(text.toStdString(), nullptr, false);
    if (!j.is_object())
        return std::nullopt;
    const auto it = j.find("total");
    if (it == j.end() || !it->is_number())
        return 0.0;
    return it->get<double>();
}

// Reads r.lastNumber, so the caller must have set it before. A head numbered 0 or no head leaves
// nothing to compare.
void checkHead(SqliteDb& db, ChainReport& r, const std::optional<ChainHead>& head) {
    r.head = head;
    if (!head || head->number <= 0)
        return;
    // Rows cut from the end: with the head at 12 and the last row at 10, 11–12 are missing.
    if (head->number > r.lastNumber) {
        addMissing(r.missing, r.lastNumber + 1, head->number);
        return;
    }
    const QString stored = JournalChain::hashAt(db, head->number);
    if (stored.isEmpty())
        return; // already named as missing
    if (stored != head->hash)
        r.headDiffers = true;
}

} // namespace

// Empty both when there is no such row and when the row has no hash yet.
QString JournalChain::hashAt(SqliteDb& db, qint64 number) {
    SqliteDb::Statement s(db, "SELECT coalesce(hash, '') FROM entries WHERE number = ?");
    s.bind(1, number);
    return s.step() ? s.text(0) : QString();
}

ChainReport JournalChain::verify(SqliteDb& db, const std::optional<ChainHead>& head) {
    ChainReport r;
    try {
        SqliteDb::Statement s(
            db, "SELECT number, json, coalesce(hash, '') FROM entries ORDER BY number");
        QString previous = QString::fromLatin1(journalchain::genesis().toHex());
        qint64 expected = 1;
        while (s.step()) {
            const qint64 number = s.integer(0);
            const QString text = s.text(1);
            const QString stored = s.text(2);
            ++r.entries;
            r.lastNumber = number;
            // With rows 1, 2 and 5, expected is 3 when row 5 is read; if its hash does not follow
            // from row 2's, 3–4 are recorded as missing.
            if (journalchain::hashOf(previous, number, text) != stored) {
                // After a gap the row was chained to the rows now missing;
                // a gap the chain was made over (an old journal's unreadable
                // entries) still links.
                if (number != expected)
                    addMissing(r.missing, expected, number - 1);
                else
                    r.changed.append({number, totalOf(text)});
            }
            // Goes on from the stored hash, not the computed one, so an edited row 5 is named
            // alone and row 6 still links to it.
            previous = stored;
            expected = number + 1;
        }
        checkHead(db, r, head);
    } catch (const SqliteError& e) {
        // A passing error goes to the caller, so it is not reported as a journal that cannot be
        // read.
        if (JournalFile::isPassing(e))
            throw;
        r.readError = e.reason();
    }
    return r;
}

// Compares only the last number and the head's own row, without walking the chain, so its cost
// does not grow with a hash for each entry.
ChainReport JournalChain::verifyHead(SqliteDb& db, const std::optional<ChainHead>& head) {
    ChainReport r;
    try {
        r.lastNumber = db.integer("SELECT coalesce(max(number), 0) FROM entries");
        checkHead(db, r, head);
    } catch (const SqliteError& e) {
        if (JournalFile::isPassing(e))
            throw;
        r.readError = e.reason();
    }
    return r;
}

// Gives a hash to the rows that have none and leaves existing hashes as they are. No transaction
// is begun here; the updates stand or fall together only inside one the caller holds.
void JournalChain::chainAll(SqliteDb& db) {
    // Collected first and written once the reading statement is closed, so no row is updated while
    // the query is still walking the table.
    QList<QPair<qint64, QString>> hashes;
    {
        SqliteDb::Statement s(
            db, "SELECT number, json, coalesce(hash, '') FROM entries ORDER BY number");
        QString previous = QString::fromLatin1(journalchain::genesis().toHex());
        while (s.step()) {
            if (const QString stored = s.text(2); !stored.isEmpty()) {
                // The next row without a hash is chained to this stored one.
                previous = stored;
                continue;
            }
            previous = journalchain::hashOf(previous, s.integer(0), s.text(1));
            hashes.append({s.integer(0), previous});
        }
    }
    SqliteDb::Statement u(db, "UPDATE entries SET hash = ? WHERE number = ?");
    for (const auto& [number, hash] : std::as_const(hashes)) {
        u.bind(1, hash).bind(2, number);
        u.step();
        u.reset();
    }
}
