#include "core/journal/journal_backups.h"

#include "core/common/log.h"
#include "core/common/private_folder.h"
#include "core/journal/journal.h"
#include "core/journal/journal_chain.h"
#include "core/journal/sqlite_db.h"
#include "core/storage/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

void removeWithCompanions(const QString& path) {
    QFile::remove(path);
    QFile::remove(path + u"-wal"_s);
    QFile::remove(path + u"-shm"_s);
    QFile::remove(path + u"-journal"_s);
}

// Renamed over the target in one step, so the last copy stays until the new
// one is whole; the folder is flushed after (on Windows the rename writes
// through), or a power cut could bring back the previous copy under the name.
void replaceFile(const QString& from, const QString& to) {
    QString why;
    if (!atomicfile::renameOver(from, to, &why))
        throw SqliteError(SQLITE_CANTOPEN, why);
    if (!atomicfile::flushFolder(QFileInfo(to).absolutePath(), &why))
        throw SqliteError(SQLITE_IOERR, why);
}

// The copies' folder, made when missing; a new folder's own name is flushed
// into its parent, or the first copies would go with it in a power cut.
bool makeCopyFolder(const QString& folder) {
    const bool existed = QFileInfo(folder).isDir();
    if (!privatefolder::make(folder))
        return false;
    return existed || atomicfile::flushFolder(QFileInfo(folder).absolutePath());
}

} // namespace

QList<JournalCopy> JournalBackups::list(const QString& folder) {
    QList<JournalCopy> copies;
    const auto files = QDir(folder).entryInfoList({closePrefix + u'*' + extension, hourlyName},
                                                  QDir::Files | QDir::NoSymLinks, QDir::Unsorted);
    for (const QFileInfo& fi : files) {
        JournalCopy c;
        c.path = fi.absoluteFilePath();
        c.name = fi.fileName();
        c.taken = fi.lastModified();
        c.size = fi.size();
        c.hourly = c.name == hourlyName;
        copies.append(c);
    }
    std::sort(copies.begin(), copies.end(), [](const JournalCopy& a, const JournalCopy& b) {
        if (a.taken != b.taken)
            return a.taken > b.taken;
        return a.name > b.name;
    });
    return copies;
}

void JournalBackups::copy(SqliteDb& from, const QString& target) {
    const QString temp = target + u".part"_s;
    removeWithCompanions(temp);
    try {
        {
            SqliteDb to(temp, SqliteDb::Mode::Create);
            // The copy is one file: no -wal beside it.
            to.exec("PRAGMA journal_mode=DELETE");
            sqlite3_backup* backup =
                sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
            if (!backup)
                to.fail(sqlite3_errcode(to.handle()));
            const int step = sqlite3_backup_step(backup, -1);
            const int finish = sqlite3_backup_finish(backup);
            if (step != SQLITE_DONE)
                throw SqliteError(step, QString::fromUtf8(sqlite3_errstr(step)));
            if (finish != SQLITE_OK)
                to.fail(finish);
            // The copy takes the journal's WAL mode with its pages; a copy is
            // one self-contained file.
            to.exec("PRAGMA journal_mode=DELETE");
        }
        replaceFile(temp, target);
        QFile::remove(target + u"-wal"_s);
        QFile::remove(target + u"-shm"_s);
    } catch (...) {
        removeWithCompanions(temp);
        throw;
    }
}

void JournalBackups::copyFile(const QString& from, const QString& target) {
    SqliteDb source(from, SqliteDb::Mode::OpenExisting);
    copy(source, target);
}

QString JournalBackups::writeCloseCopy(Journal& journal, qint64 closeNumber) {
    if (!journal.database())
        throw SqliteError(SQLITE_MISUSE, u"the journal is not open"_s);
    return writeCloseCopy(*journal.database(), journal.backupFolder(), closeNumber);
}

QString JournalBackups::writeCloseCopy(SqliteDb& from, const QString& folder, qint64 closeNumber) {
    if (!makeCopyFolder(folder))
        throw SqliteError(SQLITE_CANTOPEN, u"cannot create the folder "_s + folder);
    const QString name = closePrefix +
                         LocalDateTime::now().toQDateTime().toString(u"yyyyMMdd-HHmmss"_s) + u'-' +
                         QString::number(closeNumber) + extension;
    const QString target = QDir(folder).filePath(name);
    copy(from, target);
    qCInfo(lcJournal).noquote() << QString(u"💾 نسخة سجل المبيعات بعد الإغلاق: "_s + target);
    QList<JournalCopy> closeCopies;
    for (const JournalCopy& c : list(folder))
        if (!c.hourly)
            closeCopies.append(c);
    for (qsizetype i = keptCloseCopies; i < closeCopies.size(); ++i) {
        if (closeCopies.at(i).path == target)
            continue;
        if (QFile::remove(closeCopies.at(i).path))
            qCInfo(lcJournal).noquote()
                << QString(u"🗑️ حذف نسخة قديمة لسجل المبيعات: "_s +
                           closeCopies.at(i).name);
    }
    return target;
}

QString JournalBackups::writeHourlyCopy(Journal& journal) {
    if (!journal.database())
        throw SqliteError(SQLITE_MISUSE, u"the journal is not open"_s);
    return writeHourlyCopy(*journal.database(), journal.backupFolder());
}

QString JournalBackups::writeHourlyCopy(SqliteDb& from, const QString& folder) {
    if (!makeCopyFolder(folder))
        throw SqliteError(SQLITE_CANTOPEN, u"cannot create the folder "_s + folder);
    const QString target = QDir(folder).filePath(hourlyName);
    // Only a journal that reaches at least as far along the same chain
    // replaces the copy: a journal started again or cut short never does.
    if (QFileInfo(target).isFile()) {
        qint64 copyLast = 0;
        QString copyHash;
        try {
            SqliteDb old(target, SqliteDb::Mode::OpenExisting);
            copyLast = old.integer("SELECT coalesce(max(number), 0) FROM entries");
            copyHash = JournalChain::hashAt(old, copyLast);
        } catch (const SqliteError&) {
            copyLast = 0; // a copy that does not read is no better than any
        }
        if (copyLast > 0) {
            const qint64 last = from.integer("SELECT coalesce(max(number), 0) FROM entries");
            if (last < copyLast ||
                (!copyHash.isEmpty() && JournalChain::hashAt(from, copyLast) != copyHash))
                throw SqliteError(SQLITE_CONSTRAINT,
                                  u"النسخة الساعية أبعد على سلسلة القيود من السجل (حتى القيد "_s +
                                      QString::number(copyLast) + u"): لم تُستبدل"_s);
        }
    }
    copy(from, target);
    qCInfo(lcJournal).noquote() << QString(u"💾 النسخة الساعية لسجل المبيعات: "_s + target);
    return target;
}
