#pragma once

#include "core/common/local_date_time.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

class Journal;
class SqliteDb;
struct JournalEntry;

// Keeps the journal's second copies (see journal_backups.h) as the lounge
// works: after every day close, a full integrity check and then the close's
// copy; while a day is open, the hourly copy refreshed at most once an hour
// when something was recorded since the last one. A copy that fails is kept
// as lastError() (shown on the backup screen) until one succeeds.
//
// A copy reads the whole journal: in the program it runs in a worker thread
// on a connection of its own (setInBackground), so neither the close nor the
// hourly copy holds up the cashier; appends go on meanwhile (the copy is of
// the journal as it was when the copy began).
class JournalBackupService final : public QObject {
    Q_OBJECT
public:
    // The folder the owner chose is kept as prefkeys::journalBackupFolder
    // ("" or absent: the default "journal-backups" in the data folder).
    static constexpr int hourMs = 60 * 60 * 1000;

    explicit JournalBackupService(Journal& journal, QObject* parent = nullptr);
    ~JournalBackupService() override;

    void setInBackground(bool background) { m_background = background; }
    // The hourly copy is looked at every checkMs (default a minute).
    void start(int checkMs = 60 * 1000);

    // The close's copy. Done when this returns unless in background; false
    // with lastError() set when it failed.
    bool copyAfterClose(const JournalEntry& close);
    // The hourly copy now, whatever its age.
    bool copyHourly();
    // The hourly copy if it is due: the journal changed since the last copy
    // and that copy is an hour old (or there is none).
    void refreshIfDue();

    bool isBusy() const { return m_busy; }
    const QString& lastError() const { return m_lastError; }
    std::optional<LocalDateTime> lastCopyTime() const { return m_lastCopy; }

Q_SIGNALS:
    // lastError() changed (a copy failed, or one succeeded after a failure).
    void statusChanged();
    // A copy finished, well or not.
    void copyFinished(bool ok);

private:
    bool run(qint64 closeNumber); // 0: the hourly copy
    void finished(const QString& error, qint64 copiedNumber);
    // The work itself, on any thread; the error text or empty.
    static QString work(SqliteDb& from, const QString& folder, qint64 closeNumber);

    Journal& m_journal;
    QTimer m_timer;
    std::optional<LocalDateTime> m_lastCopy;
    qint64 m_copiedNumber = -1;
    QString m_lastError;
    bool m_background = false;
    bool m_busy = false;
    qint64 m_pendingClose = 0;
};
