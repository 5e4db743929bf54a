#pragma once

#include "core/journal/journal_chain.h"
#include "core/journal/journal_entry.h"
#include "core/journal/journal_file.h"
#include "core/journal/journal_totals.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <limits>
#include <memory>
#include <optional>

class Preferences;
class SqliteDb;

// Who an entry is by: the account at the counter and the owner who approved
// it there (either empty when not known).
struct JournalAuthor {
    QString by;
    QString approvedBy;
};

// Writes what belongs with an entry (the café's stock moves of a sale) into
// the journal's file in the entry's own transaction: both are stored, or
// neither. storing() runs after the entry's row went in, before the commit;
// a reason refuses the entry, and a thrown SqliteError fails it.
class JournalCompanion {
public:
    virtual ~JournalCompanion() = default;
    virtual QString storing(SqliteDb& db, const JournalEntry& entry) = 0;
};

// An entry as it is stored: its number, its exact text and its hash, as the
// head office keeps it and gives it back.
struct StoredEntry {
    qint64 number = 0;
    QString text;
    QString hash;
};

// What append() gave back: the entry as stored (numbered and timed), or the
// reason it was not stored, for the cashier ("القرص ممتلئ (...)").
class AppendResult {
public:
    AppendResult(JournalEntry stored) : m_entry(std::move(stored)) {}
    static AppendResult failure(QString reason) {
        AppendResult r;
        r.m_error = std::move(reason);
        return r;
    }
    explicit operator bool() const { return m_entry.has_value(); }
    bool has_value() const { return m_entry.has_value(); }
    const JournalEntry& operator*() const { return *m_entry; }
    const JournalEntry* operator->() const { return &*m_entry; }
    const std::optional<JournalEntry>& entry() const { return m_entry; }
    const QString& error() const { return m_error; }

private:
    AppendResult() = default;
    std::optional<JournalEntry> m_entry;
    QString m_error;
};

// The sales journal: an append-only list of money events (see
// journal_entry.h), kept in one SQLite database in the data folder,
// "sales-journal.sqlite3". Opened once with WAL and synchronous=FULL: an
// append is one transaction and is on disk when it returns. Each entry is a
// row under its running number, with the columns the day close and the
// statistics filter on (time, type, device, kind) indexed, beside the
// entry's JSON text, which is what is read back. Nothing is held in memory
// but the last number; every question is an indexed query.
//
// The business day runs from one "close" entry to the next, by number:
// openDay() is everything after the last close, whatever the dates.
//
// Opening checks the file (quick_check) and its chain against the head kept
// beside it (journal_chain.h); a damaged or unopenable file, an empty one, or
// one of a newer or an unknown schema, or one whose chain does not hold, is
// never written to: it is kept aside ("journal-damaged-<time>.sqlite3", with
// its -wal and -shm), the newest usable second copy of the backup folder is
// opened in its place, or a new journal is started, what the damaged file
// still yields after it is taken back by its chain, and problem() says so. A
// read-only file is read where it is and every append refused. The file's
// side of this is JournalFile (journal_file.h); here is when it happens, the appends and
// the questions.
//
//   Journal journal(dataFolder);
//   journal.load();
//   JournalEntry sale;
//   sale.type = JournalEntry::Type::Sale;
//   sale.lines = {...};
//   sale.total = sale.linesAmount();
//   if (AppendResult r = journal.append(sale); !r) show(r.error());
class Journal final : public QObject {
    Q_OBJECT
public:
    static inline const QString& fileName = JournalFile::fileName;
    static inline const QString& asidePrefix = JournalFile::asidePrefix;
    static inline const QString& backupFolderName = JournalFile::backupFolderName;
    static constexpr int schemaVersion = JournalFile::schemaVersion;
    // The -wal found at start, copied before the first open.
    static inline const QString walAsidePrefix = QStringLiteral("journal-wal-");

    // folder: the data folder the database lives in.
    explicit Journal(const QString& folder, QObject* parent = nullptr);
    ~Journal() override;

    QString folder() const { return m_file.folder(); }
    QString path() const;
    // Where the second copies go; default "journal-backups" in the data folder.
    QString backupFolder() const { return m_file.backupFolder(); }
    void setBackupFolder(const QString& folder);

    // Opens the database (creating it when there is none), with the checks
    // above. False (logged, and the reason in openError()) when no journal
    // could be opened; appends then fail with that reason and the next
    // append tries again.
    //
    // The check reads the whole file; with Check::InBackground it runs two
    // seconds later on a connection of its own in a worker thread, so a year
    // of entries costs the start nothing, and damage it finds is handled as
    // at opening (the file kept aside, the newest copy opened) as soon as it
    // reports.
    enum class Check { Now, InBackground };
    bool load(Check check = Check::Now);
    // The background check is done (at once after a load with Check::Now).
    bool isChecked() const { return m_checked; }
    bool isLoaded() const { return m_db != nullptr; }
    // Opened for reading only (the file may not be written): its entries
    // read, every append refused with the reason.
    bool isReadOnly() const { return m_readOnly; }
    QString openError() const { return m_openError; }
    // Closes the database (a later call opens it again).
    void close();

    // Replaces the journal with a second copy after keeping the current
    // database aside as "journal-before-restore-<time>.sqlite3" (with its
    // companions). Empty on success; else why, and the journal is as it was.
    QString restore(const QString& copyPath, QString* keptPath = nullptr);

    const JournalProblem& problem() const { return m_problem; }
    // The owner has seen the notice: it is no longer shown.
    void acknowledgeProblem();

    // The highest number stored, 0 for an empty journal.
    qint64 lastNumber() const { return m_lastNumber; }
    qint64 count() const;

    // Stores the entry under the next number with the current local time and
    // returns it as stored, or the reason it was not stored (logged).
    // Amounts that are not finite numbers have no stored form: they are
    // recorded as 0 with a warning, so the rest of the event is kept.
    // An entry without "by" takes the author source's account, and its
    // approver when it has none of its own.
    AppendResult append(JournalEntry entry);
    // Who is at the counter when an entry is made (the login's service);
    // none: entries carry no author.
    void setAuthorSource(std::function<JournalAuthor()> source) { m_author = std::move(source); }
    // Stores the entries under the next numbers in one transaction: all of
    // them, or none. Empty on success, else the reason.
    QString appendTogether(QList<JournalEntry> entries);

    // The one companion asked about every entry stored (not owned; null: none).
    void setCompanion(JournalCompanion* companion) { m_companion = companion; }
    JournalCompanion* companion() const { return m_companion; }

    // ---- the business day ----------------------------------------------
    std::optional<JournalEntry> lastClose() const;
    // Every close, oldest first.
    QList<JournalEntry> closes() const;
    // Every month closing, oldest first.
    QList<JournalEntry> monthCloses() const;
    // Up to limit closes numbered below beforeNumber, newest first.
    QList<JournalEntry>
    recentCloses(int limit, qint64 beforeNumber = std::numeric_limits<qint64>::max()) const;
    // The entries after the last close (no close entry among them).
    QList<JournalEntry> openDay() const;
    // The entries the given close closed: after its previous close, before it.
    QList<JournalEntry> dayClosedBy(const JournalEntry& close) const;
    // The entries recorded at or after from and before to, by number.
    QList<JournalEntry> between(const LocalDateTime& from, const LocalDateTime& to) const;
    // The closed sessions recorded at or after from and before to, summed
    // per local date, device and kind in whole dinars (as JournalTotals sums
    // them), from the journal's session_sums in SQL; a read-only journal's
    // are summed from its entries.
    QList<DeviceDayTotals> sessionsPerDevicePerDay(const LocalDateTime& from,
                                                   const LocalDateTime& to) const;
    // Up to limit entries numbered above number, in number order (for
    // sending the journal on in batches).
    QList<JournalEntry> entriesAfter(qint64 number, int limit) const;

    // The same rows as stored, with their hashes.
    QList<StoredEntry> storedAfter(qint64 number, int limit) const;
    // The hash of the entry numbered `number`, the chain's start (32 zero
    // bytes, hex) for 0, empty when there is none.
    QString hashAt(qint64 number) const;

    // Entries that continue the chain after the last one, from another copy
    // of the journal (the head office): each taken only when its number is
    // the next and its hash chains it to the one before and vouches for its
    // text; any other row is passed over. One transaction. The entries
    // taken (appended() is emitted for each), or the reason none could be.
    struct TakenBack {
        qint64 first = 0;
        qint64 last = -1;
        QString error;
        qint64 count() const { return last >= first ? last - first + 1 : 0; }
        // For the cashier: how many came back, from where, and their numbers.
        QString text(const QString& from) const;
    };
    TakenBack takeBack(const QList<StoredEntry>& rows, const QString& from);

    // Why the last query above read nothing, empty when it read fine.
    const QString& readError() const { return m_readError; }

    // ---- for reprints ----------------------------------------------------
    std::optional<JournalEntry> lastSession(const QString& device) const;
    std::optional<JournalEntry> lastSale() const;

    // ---- for the import and the second copies ----------------------------
    // The open database, null when none is open.
    SqliteDb* database() const { return m_db.get(); }
    std::optional<QString> meta(const QString& key) const;
    void setMeta(const QString& key, const QString& value);
    // Re-reads the last number and its hash (after rows were added behind
    // append's back) and records them as the chain's head.
    void reloadLastNumber();

    // ---- the chain (journal_chain.h) -------------------------------------
    // Where the chain's head is kept, "sales-journal.sqlite3.head" beside the journal.
    QString headPath() const;
    // A second record of the head in the preferences (key "journal.chainHead",
    // naming this journal's path), written after each append beside the
    // file; null: the file only.
    void setHeadPreferences(Preferences* prefs) { m_headPrefs = prefs; }
    // The head the journal is held against: of the file and the preferences,
    // the one that reached further (the file on a tie); none when neither reads.
    std::optional<ChainHead> recordedHead() const;
    // The whole chain verified against the recorded head, on a connection of
    // its own in a worker thread; verified() gives the result.
    void verifyChain();
    // The last whole verification (at a load with Check::Now, after the
    // background check, or verifyChain()); none before one ran.
    const std::optional<ChainReport>& lastVerification() const { return m_verification; }

Q_SIGNALS:
    void appended(const JournalEntry& entry);
    // problem() changed (a notice raised or acknowledged).
    void problemChanged();
    // The check of the last load has finished (see Check::InBackground).
    void checked();
    // The whole journal was replaced (restored from a copy).
    void replaced();
    // A whole verification of the chain finished.
    void verified(const ChainReport& report);
    // Entries came back from another copy (takeBack); `text` says which.
    void tookBack(const QString& text);

private:
    // A file found damaged: kept aside, the newest copy or a new journal
    // opened in its place. False with m_openError when that failed.
    // reach: the number the chain's head had reached (0: unknown); what the
    // damaged file still holds up to there and beyond is taken back.
    bool replaceDamaged(const QString& why, qint64 reach);
    void checkInBackground();
    void startCheck();
    template <typename Bind> QList<JournalEntry> select(const char* sql, Bind&& bind) const;
    // Numbers, times, chains and inserts the entry (inside or outside a
    // transaction); its hash.
    QString insert(JournalEntry& entry, qint64 number, const QString& previousHash);
    void writeHead();
    QString readOnlyReason() const;
    void keepWalAside();

    // Inserts the entries under the next numbers in one transaction, the
    // companion asked about each; empty, or the reason (a thrown SqliteError
    // passes out).
    QString storeTogether(QList<JournalEntry>& entries, QString& hash);

    JournalFile m_file;
    Preferences* m_headPrefs = nullptr;
    std::unique_ptr<SqliteDb> m_db;
    JournalCompanion* m_companion = nullptr;
    qint64 m_lastNumber = 0;
    std::function<JournalAuthor()> m_author;
    QString m_lastHash; // the last entry's, empty for an empty journal
    std::optional<ChainReport> m_verification;
    bool m_replacedNow = false; // this load kept a damaged file aside
    bool m_readOnly = false;
    bool m_walKept = false;
    QString m_openError;
    mutable QString m_readError;
    JournalProblem m_problem;
    bool m_checked = false;
    quint64 m_generation = 0; // which load a background check belongs to
};
