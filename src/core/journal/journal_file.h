#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <memory>

class SqliteDb;
class SqliteError;

// What opening the journal found, when it was not the journal as it was
// left: a damaged or unopenable file kept aside and a second copy opened in
// its place, or a new journal started. Shown to the cashier in red until the
// owner confirms having seen it (the notice is kept in the journal until then).
struct JournalProblem {
    QString damagedPath; // where the damaged file was kept, byte for byte
    QString why;         // what was wrong with it
    QString copyPath;    // the second copy opened in its place; empty: a new journal
    QString copyTime;    // when that copy was taken (local, "yyyy/MM/dd - HH:mm")
    QString chain;       // what the chain's verification found (ChainReport::text)
    bool isEmpty() const { return damagedPath.isEmpty() && why.isEmpty() && chain.isEmpty(); }
    // The red bar's text.
    QString text() const;
    // Its part on the damaged file and the copy opened in its place.
    QString replacementText() const;
    QString toStored() const;
    static JournalProblem fromStored(const QString& text);
};

// The journal's file on disk, "sales-journal.sqlite3" in the data folder:
// opening it with its checks, taking it to the current schema, keeping a
// damaged one aside with its -wal and -shm, and putting the newest usable
// second copy in its place. Journal (journal.h) decides when; the appends
// and the questions are its own.
class JournalFile {
public:
    static inline const QString fileName = QStringLiteral("sales-journal.sqlite3");
    static inline const QString asidePrefix = QStringLiteral("journal-damaged-");
    static inline const QString backupFolderName = QStringLiteral("journal-backups");
    static constexpr int schemaVersion = 4;
    // The file itself, then the companions that hold part of it.
    static const QStringList& companions();

    explicit JournalFile(const QString& folder);

    QString folder() const { return m_folder; }
    QString path() const;
    QString backupFolder() const { return m_backupFolder; }
    // Empty: the default "journal-backups" in the data folder.
    void setBackupFolder(const QString& folder);

    // The file opened when it may be written to: not read-only, not of a
    // newer schema, its quick_check clean (with quick; else its header and
    // schema only), then taken to the current schema. Null with *why when
    // the file itself is at fault; throws SqliteError for what says nothing
    // about the file (busy, locked, out of memory, a full disk).
    // With readOnly, a file that opens only for reading is returned as it
    // is (not prepared, nothing written) and *readOnly set; without it, it
    // counts as one not to open. An empty file, a newer or an unknown schema
    // are the file's fault.
    std::unique_ptr<SqliteDb> openChecked(const QString& file, QString* why, bool quick = true,
                                          bool* readOnly = nullptr) const;
    // WAL, synchronous=FULL, and the schema steps up to the current one,
    // each in its own transaction. Throws SqliteError.
    static void prepare(SqliteDb& db);
    // Moves the file and its companions to prefix + time + ".sqlite3" in the
    // data folder, byte for byte; *aside is where.
    bool keepAside(QString* aside, QString* error, const QString& prefix) const;
    // Copies the newest second copy that opens and checks into the file's
    // place and returns it open, with *problem saying what happened; null
    // when no copy would do (nothing left in the file's place).
    std::unique_ptr<SqliteDb> restoreNewestCopy(const QString& why, const QString& aside,
                                                JournalProblem* problem) const;

    // What a damaged file still yields after the journal's last entry:
    // read row by row from a scratch copy of it (and its -wal), each row
    // taken only when its hash continues the chain, all in one transaction
    // into `into`; the first row that is absent, unreadable or does not
    // chain ends it. reach: the number the chain's head had reached (0:
    // unknown).
    struct TakeBack {
        qint64 first = 0; // the first number looked for
        qint64 taken = 0;
        QList<QPair<qint64, qint64>> missing; // numbers still missing, as ranges
        // For the cashier: how many came back, which are still missing.
        QString text() const;
    };
    TakeBack takeBack(SqliteDb& into, const QString& damaged, qint64 reach) const;

    // The whole-file check on a connection of its own (any thread): why the
    // file is damaged, empty when it is sound or the check could not say.
    static QString check(const QString& file);
    // Why the copy may not replace the journal; empty when it may.
    static QString checkCopy(const QString& copyPath);

    // A first-schema row (no hash) is taken only when it reads as the entry
    // of its number.
    static bool readsAsEntry(const QString& text, qint64 number);
    // Result codes that say nothing about the file itself.
    static bool isPassing(const SqliteError& e);
    // Local time for file names: "yyyyMMdd-HHmmss-zzz".
    static QString stamp();

private:
    QString m_folder;
    QString m_backupFolder;
};
