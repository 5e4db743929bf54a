#include "core/journal/journal_file.h"

#include "core/common/local_date_time.h"
#include "core/common/log.h"
#include "core/journal/journal_backups.h"
#include "core/journal/journal_chain.h"
#include "core/journal/journal_entry.h"
#include "core/journal/sqlite_db.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace {

// The first version of the store. Each later version adds one step here;
// a database is taken from its version to the newest, one step at a time,
// each in the transaction that sets the new version.
const char* const kMigrations[] = {
    // 0 -> 1
    "CREATE TABLE entries ("
    " number INTEGER PRIMARY KEY,"
    " time TEXT NOT NULL,"
    " type TEXT NOT NULL,"
    " device TEXT NOT NULL DEFAULT '',"
    " kind TEXT NOT NULL DEFAULT '',"
    " json TEXT NOT NULL);"
    "CREATE INDEX entries_time ON entries(time);"
    "CREATE INDEX entries_type ON entries(type, number);"
    "CREATE INDEX entries_device ON entries(type, device, number);"
    "CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);",
    // 1 -> 2: the chain (see journal_chain.h); the rows already there are
    // chained in the same transaction.
    "ALTER TABLE entries ADD COLUMN hash TEXT;",
    // 2 -> 3: each session's money in whole dinars, for sums in SQL (see
    // session_sums.h); filled as periods are summed.
    "CREATE TABLE session_sums ("
    " number INTEGER PRIMARY KEY,"
    " time TEXT NOT NULL,"
    " device TEXT NOT NULL,"
    " kind TEXT NOT NULL,"
    " seconds INTEGER NOT NULL,"
    " play REAL, orders REAL, note REAL, total REAL,"
    " discounted INTEGER NOT NULL,"
    " discount REAL, rounding REAL);"
    "CREATE INDEX session_sums_time ON session_sums(time);"
    "CREATE INDEX entries_session_time ON entries(time) WHERE type = 'session';",
    // 3 -> 4: time paid up front counts with the sessions; the sums are
    // worked out again (they are derived) with its columns.
    "DELETE FROM session_sums;"
    "ALTER TABLE session_sums ADD COLUMN prepaid INTEGER NOT NULL DEFAULT 0;"
    "ALTER TABLE session_sums ADD COLUMN prepaid_seconds INTEGER NOT NULL DEFAULT 0;"
    "DROP INDEX entries_session_time;"
    "CREATE INDEX entries_play_time ON entries(time) WHERE type IN ('session', 'prepaid');",
};
static_assert(std::size(kMigrations) == JournalFile::schemaVersion);

} // namespace

QString JournalProblem::text() const {
    if (damagedPath.isEmpty())
        return u"❌ سجل المبيعات لا يطابق سلسلة قيوده: "_s + chain;
    const QString tail = chain.isEmpty() ? QString() : u"؛ "_s + chain;
    return replacementText() + tail;
}

QString JournalProblem::replacementText() const {
    if (copyPath.isEmpty())
        return u"❌ سجل المبيعات تالف ("_s + why + u"): حُفظ الملف جانباً كما هو في "_s +
               QDir::toNativeSeparators(damagedPath) +
               u"، ولا توجد نسخة احتياطية منه، فبدأ سجل مبيعات جديد فارغ"_s;
    return u"❌ سجل المبيعات تالف ("_s + why + u"): حُفظ الملف جانباً كما هو في "_s +
           QDir::toNativeSeparators(damagedPath) + u"، وفُتحت مكانه النسخة الاحتياطية "_s +
           QDir::toNativeSeparators(copyPath) + u" المأخوذة في "_s + copyTime;
}

QString JournalProblem::toStored() const {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["damagedPath"] = damagedPath.toStdString();
    j["why"] = why.toStdString();
    j["copyPath"] = copyPath.toStdString();
    j["copyTime"] = copyTime.toStdString();
    j["chain"] = chain.toStdString();
    return QString::fromStdString(j.dump());
}

JournalProblem JournalProblem::fromStored(const QString& text) {
    JournalProblem p;
    const auto j = nlohmann::ordered_json::parse(text.toStdString(), nullptr, false);
    if (!j.is_object())
        return p;
    const auto field = [&j](const char* key) {
        const auto it = j.find(key);
        return it != j.end() && it->is_string() ? QString::fromStdString(it->get<std::string>())
                                                : QString();
    };
    p.damagedPath = field("damagedPath");
    p.why = field("why");
    p.copyPath = field("copyPath");
    p.copyTime = field("copyTime");
    p.chain = field("chain");
    return p;
}

const QStringList& JournalFile::companions() {
    static const QStringList list{QString(), u"-wal"_s, u"-shm"_s};
    return list;
}

// Result codes that say nothing about the file itself: it is not kept aside
// for them, the open is tried again later. A full disk is one of them, in
// whichever of SQLite's words it comes (the first read after opening on a
// full disk fails growing the shared-memory file, not as "full").
bool JournalFile::isPassing(const SqliteError& e) {
    const int primary = e.code() & 0xff;
    return primary == 5 /* BUSY */ || primary == 6 /* LOCKED */ || primary == 7 /* NOMEM */ ||
           e.code() == (10 | (12 << 8)) /* IOERR_NOMEM */ || e.isNoRoom();
}

QString JournalFile::stamp() {
    return LocalDateTime::now().toQDateTime().toString(u"yyyyMMdd-HHmmss-zzz"_s);
}

JournalFile::JournalFile(const QString& folder)
    : m_folder(QDir(folder).absolutePath()),
      m_backupFolder(QDir(m_folder).filePath(backupFolderName)) {}

QString JournalFile::path() const {
    return QDir(m_folder).filePath(fileName);
}

void JournalFile::setBackupFolder(const QString& folder) {
    m_backupFolder =
        folder.isEmpty() ? QDir(m_folder).filePath(backupFolderName) : QDir(folder).absolutePath();
}

void JournalFile::prepare(SqliteDb& db) {
    // Already WAL for every journal this program made; the answer is the mode
    // in force, which is checked rather than trusted.
    const QString mode = db.text("PRAGMA journal_mode=WAL");
    if (mode.compare(u"wal"_s, Qt::CaseInsensitive) != 0)
        throw SqliteError(1, u"journal_mode is "_s + mode);
    db.exec("PRAGMA synchronous=FULL");
    db.allowCheckpointOnClose(true);
    for (qint64 v = db.integer("PRAGMA user_version"); v < schemaVersion; ++v) {
        db.exec("BEGIN IMMEDIATE");
        try {
            db.exec(kMigrations[v]);
            if (v == 1)
                JournalChain::chainAll(db);
            db.exec(QByteArray("PRAGMA user_version=" + QByteArray::number(v + 1)).constData());
            db.exec("COMMIT");
        } catch (...) {
            try {
                db.exec("ROLLBACK");
            } catch (const SqliteError&) {
            }
            throw;
        }
    }
}

std::unique_ptr<SqliteDb> JournalFile::openChecked(const QString& file, QString* why, bool quick,
                                                   bool* readOnly) const {
    std::unique_ptr<SqliteDb> db;
    if (const QFileInfo info(file); info.isFile() && info.size() == 0) {
        // Nothing a journal could be: an empty file is no empty journal.
        *why = u"الملف فارغ (0 بايت)"_s;
        return nullptr;
    }
    try {
        db = std::make_unique<SqliteDb>(file, SqliteDb::Mode::OpenExisting);
        if (db->isReadOnly()) {
            // Not damage: read as it is, nothing written, nothing moved.
            if (readOnly) {
                *readOnly = true;
                db->integer("SELECT count(*) FROM sqlite_schema");
                return db;
            }
            *why = u"الملف للقراءة فقط"_s;
            return nullptr;
        }
        const qint64 version = db->integer("PRAGMA user_version");
        if (version > schemaVersion) {
            *why = u"الملف من إصدار أحدث من البرنامج (نسخة المخطط "_s + QString::number(version) +
                   u')';
            return nullptr;
        }
        if (quick) {
            const QString check = db->text("PRAGMA quick_check");
            if (check != u"ok"_s) {
                *why = u"فحص السلامة: "_s + check.left(200);
                return nullptr;
            }
        } else {
            // The header and the schema must read, whatever the rest holds.
            db->integer("SELECT count(*) FROM sqlite_schema");
        }
    } catch (const SqliteError& e) {
        if (isPassing(e))
            throw;
        *why = e.reason();
        return nullptr;
    }
    try {
        // A database of another program's tables is not this journal: seen
        // before anything is written to it.
        const qint64 version = db->integer("PRAGMA user_version");
        if (version == 0 && db->integer("SELECT count(*) FROM sqlite_schema") > 0)
            throw SqliteError(1, u"tables of no journal"_s);
        if (version >= 1)
            db->exec("SELECT number, time, type, device, kind, json FROM entries LIMIT 0;"
                     "SELECT key, value FROM meta LIMIT 0;");
        if (version >= 2)
            db->exec("SELECT hash FROM entries LIMIT 0");
        prepare(*db);
        db->exec("SELECT number, time, type, device, kind, json, hash FROM entries LIMIT 0");
        db->exec("SELECT key, value FROM meta LIMIT 0");
    } catch (const SqliteError& e) {
        if (isPassing(e))
            throw; // the disk's, not the file's
        db->allowCheckpointOnClose(false);
        *why = u"مخطط غير معروف: "_s + e.message();
        return nullptr;
    }
    return db;
}

JournalFile::TakeBack JournalFile::takeBack(SqliteDb& into, const QString& damaged,
                                            qint64 reach) const {
    TakeBack out;
    const qint64 from = into.integer("SELECT coalesce(max(number), 0) FROM entries") + 1;
    out.first = from;
    QString previous = from > 1 ? JournalChain::hashAt(into, from - 1)
                                : QString::fromLatin1(journalchain::genesis().toHex());
    qint64 next = from;
    qint64 upper = reach;
    qint64 fileMax = 0; // the damaged file's highest number, when it says
    // Read from a scratch copy: the file kept aside stays as it was found.
    QTemporaryDir scratch(QDir(m_folder).filePath(u"journal-takeback-XXXXXX"_s));
    const QString copy = scratch.filePath(fileName);
    bool readable = scratch.isValid() && QFileInfo(damaged).isFile() && QFile::copy(damaged, copy);
    if (readable && QFileInfo(damaged + u"-wal"_s).isFile())
        readable = QFile::copy(damaged + u"-wal"_s, copy + u"-wal"_s);
    if (readable) {
        try {
            SqliteDb db(copy, SqliteDb::Mode::OpenExisting);
            try {
                fileMax = db.integer("SELECT coalesce(max(number), 0) FROM entries");
                upper = std::max(upper, fileMax);
            } catch (const SqliteError&) {
                // A broken page: the rows are asked for one by one.
                upper = std::max(upper, from + 100000);
            }
            bool chained = true;
            try {
                db.exec("SELECT hash FROM entries LIMIT 0");
            } catch (const SqliteError&) {
                chained = false; // a journal of the first schema: no chain to hold
            }
            SqliteDb::Statement read(
                db, chained ? "SELECT time, type, device, kind, json, hash FROM entries "
                              "WHERE number = ?"
                            : "SELECT time, type, device, kind, json, '' FROM entries "
                              "WHERE number = ?");
            SqliteDb::Statement insert(
                into, "INSERT INTO entries(number, time, type, device, kind, json, hash) "
                      "VALUES(?, ?, ?, ?, ?, ?, ?)");
            into.exec("BEGIN IMMEDIATE");
            try {
                for (; next <= upper; ++next) {
                    read.reset();
                    read.bind(1, next);
                    bool found = false;
                    try {
                        found = read.step();
                    } catch (const SqliteError& e) {
                        if (isPassing(e))
                            throw;
                    }
                    if (!found)
                        break;
                    const QString text = read.text(4);
                    const QString hash = journalchain::hashOf(previous, next, text);
                    // Each row only as its chain vouches for it.
                    if (chained ? hash != read.text(5) : !readsAsEntry(text, next))
                        break;
                    insert.reset();
                    insert.bind(1, next)
                        .bind(2, read.text(0))
                        .bind(3, read.text(1))
                        .bind(4, read.text(2))
                        .bind(5, read.text(3))
                        .bind(6, text)
                        .bind(7, hash);
                    insert.step();
                    previous = hash;
                    ++out.taken;
                }
                into.exec("COMMIT");
            } catch (...) {
                try {
                    into.exec("ROLLBACK");
                } catch (const SqliteError&) {
                }
                throw;
            }
        } catch (const SqliteError& e) {
            if (isPassing(e))
                throw;
            qCWarning(lcJournal).noquote()
                << QString(u"⚠️ تعذرت قراءة الملف التالف: "_s + damaged +
                           u": "_s + e.message());
        }
    }
    const qint64 last = std::max(reach, fileMax);
    if (next <= last)
        out.missing.append({next, last});
    return out;
}

bool JournalFile::readsAsEntry(const QString& text, qint64 number) {
    try {
        return JournalEntry::fromText(text).number == number;
    } catch (const std::exception&) {
        return false;
    }
}

QString JournalFile::TakeBack::text() const {
    QString t;
    if (taken > 0)
        t = u"واستُعيد من الملف التالف "_s + QString::number(taken) + u" قيداً (الأرقام "_s +
            QString::number(first) + u"–"_s + QString::number(first + taken - 1) + u")"_s;
    else
        t = u"ولم يُستعد من الملف التالف أي قيد"_s;
    if (missing.isEmpty())
        return t + u"، ولا ينقص أي قيد"_s;
    return t + u"؛ لا تزال ناقصة: "_s + ChainReport::rangesText(missing);
}

bool JournalFile::keepAside(QString* aside, QString* error, const QString& prefix) const {
    const QString p = path();
    const QString when = stamp();
    QString target = QDir(m_folder).filePath(prefix + when + u".sqlite3"_s);
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = QDir(m_folder).filePath(prefix + when + u'-' + QString::number(n) + u".sqlite3"_s);
    // The -wal holds committed entries the main file may not: all three move.
    for (const QString& suffix : companions()) {
        const QFileInfo from(p + suffix);
        if (!from.exists() && !from.isSymLink())
            continue;
        if (!QDir().rename(p + suffix, target + suffix)) {
            *error = u"تعذر نقل "_s + QDir::toNativeSeparators(p + suffix) + u" جانباً"_s;
            return false;
        }
    }
    *aside = target;
    return true;
}

std::unique_ptr<SqliteDb> JournalFile::restoreNewestCopy(const QString& why, const QString& aside,
                                                         JournalProblem* problem) const {
    const QString p = path();
    for (const JournalCopy& copy : JournalBackups::list(m_backupFolder)) {
        try {
            JournalBackups::copyFile(copy.path, p);
            QString bad;
            if (std::unique_ptr<SqliteDb> db = openChecked(p, &bad)) {
                *problem = {aside, why, copy.path, copy.taken.toString(u"yyyy/MM/dd - HH:mm"_s),
                            QString()};
                return db;
            }
            qCWarning(lcJournal).noquote() << QString(
                u"⚠️ نسخة احتياطية غير صالحة لسجل المبيعات: "_s +
                copy.path + u": "_s + bad);
        } catch (const SqliteError& e) {
            if (e.isNoRoom())
                throw;
            qCWarning(lcJournal).noquote()
                << QString(u"⚠️ تعذر استرجاع نسخة سجل المبيعات: "_s +
                           copy.path + u": "_s + e.message());
        }
        for (const QString& suffix : companions())
            QFile::remove(p + suffix);
    }
    return nullptr;
}

QString JournalFile::check(const QString& file) {
    try {
        SqliteDb db(file, SqliteDb::Mode::OpenExisting);
        const QString check = db.text("PRAGMA quick_check");
        if (check != u"ok"_s)
            return u"فحص السلامة: "_s + check.left(200);
    } catch (const SqliteError& e) {
        // A lock, a full memory or a full disk says nothing about the file.
        if (!isPassing(e))
            return e.reason();
    }
    return {};
}

QString JournalFile::checkCopy(const QString& copyPath) {
    try {
        SqliteDb copy(copyPath, SqliteDb::Mode::OpenExisting);
        const QString check = copy.text("PRAGMA quick_check");
        if (check != u"ok"_s)
            return u"فحص السلامة: "_s + check.left(200);
        if (copy.integer("PRAGMA user_version") > schemaVersion)
            return u"النسخة من إصدار أحدث من البرنامج"_s;
    } catch (const SqliteError& e) {
        return e.reason();
    }
    return {};
}
