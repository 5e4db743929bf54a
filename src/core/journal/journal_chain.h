#pragma once

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QString>

#include <optional>

class SqliteDb;

// The journal's chain: every entry carries a hash over its number, its
// stored text and the hash of the entry before it (libsodium's generic hash,
// BLAKE2b of 32 bytes; the first entry's "before" is 32 zero bytes). A digit
// changed inside an entry, an entry gone or a journal cut short no longer
// matches the chain, nor the head (number and hash of the last entry) that
// is also kept outside the journal's files.
namespace journalchain {

QByteArray genesis();
// What the entry's row holds in its "hash" column (hex).
QString hashOf(const QString& previousHash, qint64 number, const QString& text);

} // namespace journalchain

// The chain's head: the last entry's number and hash (number 0: empty).
struct ChainHead {
    qint64 number = 0;
    QString hash;

    friend bool operator==(const ChainHead&, const ChainHead&) = default;
};

// The head kept beside the journal, "sales-journal.sqlite3.head" (JSON
// {"number", "hash"}), written whole or not at all (a temporary file renamed
// over it) right after each append. It is never moved with a damaged
// journal: it is what the journal had reached.
class JournalHeadFile {
public:
    static inline const QString fileName = QStringLiteral("sales-journal.sqlite3.head");

    static QString pathIn(const QString& folder);
    // None when there is no head file or it does not read (logged).
    static std::optional<ChainHead> read(const QString& path);
    // Empty on success, else why.
    static QString write(const QString& path, const ChainHead& head);
};

// What a verification of the chain found.
struct ChainReport {
    struct Changed {
        qint64 number = 0;
        std::optional<double> total; // as stored; none when the text does not read
    };
    qint64 entries = 0;                   // rows read
    qint64 lastNumber = 0;                // highest number in the journal
    QList<Changed> changed;               // rows whose content does not match the chain
    QList<QPair<qint64, qint64>> missing; // numbers absent, as ranges (first, last)
    std::optional<ChainHead> head;        // the head it was held against
    bool headDiffers = false; // the journal's entry at the head's number has another hash
    QString readError;        // the journal could not be read to the end

    bool ok() const {
        return changed.isEmpty() && missing.isEmpty() && !headDiffers && readError.isEmpty();
    }
    qint64 missingCount() const;
    // For the cashier: which numbers, which amounts ("" when ok).
    QString text() const;
    // "12، 15–20" for the missing numbers.
    static QString rangesText(const QList<QPair<qint64, qint64>>& ranges);
};

class JournalChain {
public:
    // Reads every row in number order and checks each against the chain,
    // then the last against the head (none: no head to hold it against).
    // What the library says of the file is in readError; a failure that
    // says nothing about it (busy, locked, no memory, no room) is thrown.
    static ChainReport verify(SqliteDb& db, const std::optional<ChainHead>& head);
    // Only the ends: the head against the journal's own row, and entries the
    // head reached that the journal lacks (one indexed read).
    static ChainReport verifyHead(SqliteDb& db, const std::optional<ChainHead>& head);
    // The hash of the row numbered `number`, empty when none.
    static QString hashAt(SqliteDb& db, qint64 number);
    // Fills the hash of every row that has none, in number order, chained
    // to the row before (the schema step that brings the chain to journals
    // made before it, and rows taken in from an old journal).
    static void chainAll(SqliteDb& db);
};
Q_DECLARE_METATYPE(ChainReport)
