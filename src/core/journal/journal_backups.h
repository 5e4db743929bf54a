#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

class Journal;
class SqliteDb;

// One second copy of the journal in the backup folder.
struct JournalCopy {
    QString path;
    QString name;
    QDateTime taken; // the file's modification time: when the copy was finished
    qint64 size = 0;
    bool hourly = false;
};

// The journal's second copies, written with SQLite's online backup API (a
// consistent copy while the journal stays open): one after every day close,
// "journal-close-<yyyyMMdd-HHmmss>-<close number>.sqlite3", of which the
// newest 30 stay, and one refreshed at most hourly while a day is open,
// "journal-hourly.sqlite3". Each is written under a temporary name and
// renamed over its place, so a copy is whole or absent. Copies are
// owner-only files.
class JournalBackups {
public:
    static inline const QString closePrefix = QStringLiteral("journal-close-");
    static inline const QString hourlyName = QStringLiteral("journal-hourly.sqlite3");
    static inline const QString extension = QStringLiteral(".sqlite3");
    static constexpr int keptCloseCopies = 30;

    // The copies in the folder, newest first.
    static QList<JournalCopy> list(const QString& folder);

    // The whole of an open database into target (replaced whole). Throws
    // SqliteError; target is untouched then.
    static void copy(SqliteDb& from, const QString& target);
    // The same from a database file, opened read-only.
    static void copyFile(const QString& from, const QString& target);

    // After a close: the copy named after it, then the oldest close copies
    // beyond the newest 30 are deleted. Returns the copy's path; throws
    // SqliteError.
    static QString writeCloseCopy(Journal& journal, qint64 closeNumber);
    static QString writeCloseCopy(SqliteDb& from, const QString& folder, qint64 closeNumber);
    // The hourly copy. Throws SqliteError.
    static QString writeHourlyCopy(Journal& journal);
    static QString writeHourlyCopy(SqliteDb& from, const QString& folder);
};
