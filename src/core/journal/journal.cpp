#include "core/journal/journal.h"

#include "core/common/log.h"
#include "core/common/private_folder.h"
#include "core/journal/journal_backups.h"
#include "core/journal/journal_chain.h"
#include "core/journal/session_sums.h"
#include "core/journal/sqlite_db.h"
#include "core/preferences/preference_keys.h"
#include "core/preferences/preferences.h"

#include <sqlite3.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <cmath>

#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace {

bool makeFinite(double& amount, const char* what, QStringList& spoiled) {
    if (std::isfinite(amount))
        return true;
    spoiled.append(QString::fromLatin1(what));
    amount = 0.0;
    return false;
}

// Non-finite amounts would be written as JSON null, which no reader takes.
void makeAmountsFinite(JournalEntry& e) {
    QStringList spoiled;
    makeFinite(e.playPrice, "playPrice", spoiled);
    makeFinite(e.notePrice, "notePrice", spoiled);
    makeFinite(e.total, "total", spoiled);
    makeFinite(e.discount, "discount", spoiled);
    makeFinite(e.rounding, "rounding", spoiled);
    if (e.discountPercent)
        makeFinite(*e.discountPercent, "discountPercent", spoiled);
    makeFinite(e.expenses, "expenses", spoiled);
    makeFinite(e.expectedCash, "expectedCash", spoiled);
    makeFinite(e.countedCash, "countedCash", spoiled);
    makeFinite(e.revenues, "revenues", spoiled);
    makeFinite(e.net, "net", spoiled);
    if (e.monthTakings)
        makeFinite(*e.monthTakings, "takings", spoiled);
    for (std::optional<JournalLine>* l : {&e.lineBefore, &e.lineAfter})
        if (*l)
            makeFinite((*l)->price, "price", spoiled);
    for (JournalLine& l : e.lines)
        makeFinite(l.price, "price", spoiled);
    for (PricedSegment& s : e.segments)
        makeFinite(s.price, "segments", spoiled);
    if (!spoiled.isEmpty())
        qCWarning(lcJournal).noquote() << QString(
            u"⚠️ مبلغ غير صالح في السجل سُجّل صفراً: "_s +
            JournalEntry::typeText(e.type) + u" "_s + e.device + u" ("_s + spoiled.join(u", "_s) +
            u")"_s);
}

} // namespace

Journal::Journal(const QString& folder, QObject* parent) : QObject(parent), m_file(folder) {}

Journal::~Journal() = default;

QString Journal::path() const {
    return m_file.path();
}

void Journal::setBackupFolder(const QString& folder) {
    m_file.setBackupFolder(folder);
}

bool Journal::replaceDamaged(const QString& why, qint64 reach) {
    const QString p = path();
    qCCritical(lcJournal).noquote()
        << QString(u"❌ سجل المبيعات تالف أو لا يُفتح: "_s + p + u": "_s + why);
    if (m_db) {
        // Not one byte more into a damaged file.
        m_db->allowCheckpointOnClose(false);
        m_db.reset();
    }
    QString aside, error;
    if (!m_file.keepAside(&aside, &error, asidePrefix)) {
        m_openError = why + u"؛ "_s + error;
        qCCritical(lcJournal).noquote() << m_openError;
        return false;
    }
    qCWarning(lcJournal).noquote()
        << QString(u"⚠️ السجل التالف محفوظ جانباً: "_s + aside);
    try {
        m_db = m_file.restoreNewestCopy(why, aside, &m_problem);
        if (!m_db) {
            m_db = std::make_unique<SqliteDb>(p, SqliteDb::Mode::Create);
            JournalFile::prepare(*m_db);
            m_problem = {aside, why, QString(), QString(), QString()};
        }
        // What the damaged file still holds after what was opened comes back.
        m_problem.chain = m_file.takeBack(*m_db, aside, reach).text();
        setMeta(u"problem"_s, m_problem.toStored());
    } catch (const SqliteError& e) {
        if (!e.isNoRoom())
            throw;
        // No room for the replacement: the damaged file goes back in its
        // place, so the next start finds it and says so, rather than opening
        // an empty journal without a word.
        m_db.reset();
        m_problem = {};
        for (const QString& suffix : JournalFile::companions()) {
            QFile::remove(p + suffix);
            if (QFileInfo::exists(aside + suffix) || QFileInfo(aside + suffix).isSymLink())
                QDir().rename(aside + suffix, p + suffix);
        }
        throw;
    }
    m_replacedNow = true;
    qCWarning(lcJournal).noquote() << m_problem.text();
    Q_EMIT problemChanged();
    return true;
}

bool Journal::load(Check check) {
    ++m_generation;
    m_db.reset();
    m_openError.clear();
    m_checked = false;
    m_replacedNow = false;
    m_readOnly = false;
    const QString p = path();
    const bool now = check == Check::Now;
    try {
        if (!privatefolder::make(folder()))
            throw SqliteError(14, u"cannot create the folder "_s + folder());
        for (const QString& suffix : {u"-wal"_s, u"-shm"_s})
            if (QFileInfo(p + suffix).isDir()) {
                // Nothing is wrong with the journal itself: nothing is moved.
                m_openError = u"يوجد مجلد في مكان الملف "_s + QDir::toNativeSeparators(p + suffix) +
                              u"، فلا يُفتح سجل المبيعات ولا تُسجَّل عمليات مالية حتى يُزال"_s;
                qCCritical(lcJournal).noquote() << m_openError;
                return false;
            }
        keepWalAside();
        const std::optional<ChainHead> head = recordedHead();
        const qint64 reach = head ? head->number : 0;
        const QFileInfo info(p);
        if (info.exists() || info.isSymLink()) {
            QString why;
            m_db = m_file.openChecked(p, &why, now, &m_readOnly);
            if (!m_db && !replaceDamaged(why, reach))
                return false;
        } else {
            m_db = std::make_unique<SqliteDb>(p, SqliteDb::Mode::Create);
            JournalFile::prepare(*m_db);
        }
        if (m_readOnly) {
            // Read as it is: no chain to hold it to (it may be of the first
            // schema), no head written, money refused.
            m_lastNumber = m_db->integer("SELECT coalesce(max(number), 0) FROM entries");
            m_openError = readOnlyReason();
            qCCritical(lcJournal).noquote() << m_openError;
            m_checked = true;
            Q_EMIT checked();
            return true;
        }
        if (const std::optional<QString> stored = meta(u"problem"_s))
            m_problem = JournalProblem::fromStored(*stored);
        // At once only the chain's ends (the head against the journal); the
        // whole chain with the whole-file check.
        if (!m_replacedNow) {
            const ChainReport report =
                now ? JournalChain::verify(*m_db, head) : JournalChain::verifyHead(*m_db, head);
            if (now)
                m_verification = report;
            if (!report.ok() && !replaceDamaged(u"سلسلة القيود: "_s + report.text(), reach))
                return false;
        }
        reloadLastNumber();
    } catch (const SqliteError& e) {
        m_db.reset();
        m_openError = e.reason();
        qCCritical(lcJournal).noquote()
            << QString(u"❌ خطأ في فتح سجل المبيعات: "_s + p + u": "_s + m_openError);
        return false;
    }
    qCInfo(lcJournal).noquote() << QString(u"✅ تم فتح سجل المبيعات: "_s + p + u" ("_s +
                                           QString::number(m_lastNumber) + u")"_s);
    if (now) {
        m_checked = true;
        Q_EMIT checked();
    } else {
        checkInBackground();
    }
    return true;
}

void Journal::checkInBackground() {
    // Begun once the program's first frames are out: on a two-core counter
    // PC, reading a long history at once would take a core from the start.
    // At the ordinary priority, so a busy machine cannot put it off for ever.
    constexpr int startAfterMs = 2000;
    QTimer::singleShot(startAfterMs, this, [this] { startCheck(); });
}

void Journal::startCheck() {
    const QString file = path();
    const quint64 generation = m_generation;
    QPointer<Journal> self(this);
    const std::optional<ChainHead> head = recordedHead();
    QThread* worker = QThread::create([file, generation, self, head] {
        const QString why = JournalFile::check(file);
        ChainReport report;
        bool verifiedWhole = false;
        if (why.isEmpty()) {
            try {
                SqliteDb db(file, SqliteDb::Mode::OpenExisting);
                report = JournalChain::verify(db, head);
                verifiedWhole = true;
            } catch (const SqliteError& e) {
                // Busy, locked or no room: it says nothing about the file.
                if (!JournalFile::isPassing(e)) {
                    report.readError = e.reason();
                    verifiedWhole = true;
                }
            }
        }
        QMetaObject::invokeMethod(
            qApp,
            [self, generation, why, report, verifiedWhole] {
                if (!self || self->m_generation != generation)
                    return;
                if (why.isEmpty() && verifiedWhole && self->m_db) {
                    self->m_verification = report;
                    Q_EMIT self->verified(report);
                    if (!report.ok()) {
                        try {
                            self->replaceDamaged(u"سلسلة القيود: "_s + report.text(),
                                                 report.head ? report.head->number : 0);
                            if (self->m_db)
                                self->reloadLastNumber();
                            Q_EMIT self->replaced();
                        } catch (const SqliteError& e) {
                            self->m_db.reset();
                            self->m_openError = e.reason();
                        }
                    }
                }
                if (!why.isEmpty() && self->m_db) {
                    try {
                        const std::optional<ChainHead> head = self->recordedHead();
                        self->replaceDamaged(why, head ? head->number : 0);
                        if (self->m_db)
                            self->reloadLastNumber();
                        else
                            self->m_lastNumber = 0;
                        Q_EMIT self->replaced();
                    } catch (const SqliteError& e) {
                        self->m_db.reset();
                        self->m_openError = e.reason();
                    }
                }
                self->m_checked = true;
                Q_EMIT self->checked();
            },
            Qt::QueuedConnection);
    });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start(QThread::LowPriority);
}

void Journal::close() {
    m_db.reset();
}

QString Journal::restore(const QString& copyPath, QString* keptPath) {
    // The copy must open and pass its check before the journal is touched.
    if (const QString bad = JournalFile::checkCopy(copyPath); !bad.isEmpty())
        return bad;
    // Closing folds the -wal into the file, so the kept file is whole.
    m_db.reset();
    QString aside, error;
    if (QFileInfo::exists(path()) &&
        !m_file.keepAside(&aside, &error, u"journal-before-restore-"_s)) {
        load();
        return error;
    }
    try {
        JournalBackups::copyFile(copyPath, path());
        // The owner chose the copy: the chain's head is the copy's from now on.
        QFile::remove(headPath());
        if (m_headPrefs) {
            prefkeys::journalChainHead.write(*m_headPrefs, QString());
            m_headPrefs->commit();
        }
    } catch (const SqliteError& e) {
        // Put the journal back as it was.
        for (const QString& suffix : JournalFile::companions()) {
            QFile::remove(path() + suffix);
            if (!aside.isEmpty() && QFileInfo::exists(aside + suffix))
                QDir().rename(aside + suffix, path() + suffix);
        }
        load();
        return e.reason();
    }
    if (!load())
        return m_openError;
    if (keptPath)
        *keptPath = aside;
    qCWarning(lcJournal).noquote()
        << QString(u"♻️ استُرجع سجل المبيعات من النسخة: "_s +
                   copyPath + u"، والسابق محفوظ في: "_s + aside);
    Q_EMIT replaced();
    return {};
}

QString Journal::readOnlyReason() const {
    return u"سجل المبيعات للقراءة فقط ("_s + QDir::toNativeSeparators(path()) +
           u"): تُعرض قيوده ولا تُسجَّل عمليات مالية حتى يُسمح بالكتابة فيه"_s;
}

void Journal::keepWalAside() {
    // Once per program: before the first open, a -wal left by a crash is
    // copied byte for byte, whatever the opening then makes of it.
    if (m_walKept)
        return;
    m_walKept = true;
    const QString wal = path() + u"-wal"_s;
    const QFileInfo info(wal);
    if (!info.isFile() || info.size() == 0)
        return;
    const QString target =
        QDir(folder()).filePath(walAsidePrefix + JournalFile::stamp() + u".sqlite3-wal"_s);
    if (QFile::copy(wal, target))
        qCWarning(lcJournal).noquote() << QString(
            u"⚠️ نُسخ ملف -wal لسجل المبيعات جانباً قبل الفتح: "_s +
            target);
    else
        qCWarning(lcJournal).noquote() << QString(
            u"⚠️ تعذر نسخ ملف -wal لسجل المبيعات جانباً: "_s + wal);
}

void Journal::verifyChain() {
    if (!m_db) {
        ChainReport r;
        r.readError = m_openError.isEmpty() ? u"السجل غير مفتوح"_s : m_openError;
        Q_EMIT verified(r);
        return;
    }
    const QString file = path();
    const std::optional<ChainHead> head = recordedHead();
    QPointer<Journal> self(this);
    QThread* worker = QThread::create([file, head, self] {
        ChainReport report;
        try {
            SqliteDb db(file, SqliteDb::Mode::OpenExisting);
            report = JournalChain::verify(db, head);
        } catch (const SqliteError& e) {
            report.readError = e.reason();
        }
        QMetaObject::invokeMethod(
            qApp,
            [self, report] {
                if (!self)
                    return;
                self->m_verification = report;
                Q_EMIT self->verified(report);
            },
            Qt::QueuedConnection);
    });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

void Journal::acknowledgeProblem() {
    if (m_problem.isEmpty())
        return;
    if (m_db) {
        try {
            SqliteDb::Statement(*m_db, "DELETE FROM meta WHERE key = 'problem'").step();
        } catch (const SqliteError& e) {
            qCWarning(lcJournal).noquote() << e.message();
        }
    }
    m_problem = {};
    Q_EMIT problemChanged();
}

std::optional<QString> Journal::meta(const QString& key) const {
    if (!m_db)
        return std::nullopt;
    SqliteDb::Statement s(*m_db, "SELECT value FROM meta WHERE key = ?");
    s.bind(1, key);
    if (!s.step())
        return std::nullopt;
    return s.text(0);
}

void Journal::setMeta(const QString& key, const QString& value) {
    if (!m_db)
        throw SqliteError(21, u"the journal is not open"_s);
    SqliteDb::Statement s(*m_db, "INSERT OR REPLACE INTO meta(key, value) VALUES(?, ?)");
    s.bind(1, key).bind(2, value).step();
}

void Journal::reloadLastNumber() {
    if (!m_db)
        return;
    m_lastNumber = m_db->integer("SELECT coalesce(max(number), 0) FROM entries");
    m_lastHash = JournalChain::hashAt(*m_db, m_lastNumber);
    writeHead();
}

qint64 Journal::count() const {
    return m_db ? m_db->integer("SELECT count(*) FROM entries") : 0;
}

QString Journal::insert(JournalEntry& entry, qint64 number, const QString& previousHash) {
    makeAmountsFinite(entry);
    if (m_author && entry.by.isEmpty()) {
        const JournalAuthor who = m_author();
        entry.by = who.by;
        if (entry.approvedBy.isEmpty())
            entry.approvedBy = who.approvedBy;
    }
    entry.number = number;
    entry.time = LocalDateTime::now();
    const QString text = entry.toText();
    // Chained in the same row, so the entry and its hash are stored together.
    const QString hash = journalchain::hashOf(previousHash, number, text);
    const auto write = [&] {
        SqliteDb::Statement s(*m_db,
                              "INSERT INTO entries(number, time, type, device, kind, json, hash) "
                              "VALUES(?, ?, ?, ?, ?, ?, ?)");
        s.bind(1, entry.number)
            .bind(2, entry.time.toString())
            .bind(3, JournalEntry::typeText(entry.type))
            .bind(4, entry.device)
            .bind(5, entry.kind)
            .bind(6, text)
            .bind(7, hash);
        s.step();
    };
    if (entry.type != JournalEntry::Type::Session && entry.type != JournalEntry::Type::Prepaid) {
        write();
        return hash;
    }
    if (!sqlite3_get_autocommit(m_db->handle())) {
        // Inside the caller's transaction already.
        write();
        sessionsums::record(*m_db, entry);
        return hash;
    }
    // A session's sums go in with it, in one commit.
    m_db->exec("BEGIN IMMEDIATE");
    try {
        write();
        sessionsums::record(*m_db, entry);
        m_db->exec("COMMIT");
    } catch (...) {
        try {
            m_db->exec("ROLLBACK");
        } catch (const SqliteError&) {
        }
        throw;
    }
    return hash;
}

QString Journal::headPath() const {
    return JournalHeadFile::pathIn(folder());
}

std::optional<ChainHead> Journal::recordedHead() const {
    const std::optional<ChainHead> file = JournalHeadFile::read(headPath());
    std::optional<ChainHead> kept;
    if (m_headPrefs) {
        const auto j = nlohmann::json::parse(
            prefkeys::journalChainHead.read(*m_headPrefs).toStdString(), nullptr, false);
        if (j.is_object() && j.value("journal", std::string()) == path().toStdString() &&
            j.contains("number") && j["number"].is_number_integer() && j.contains("hash") &&
            j["hash"].is_string())
            kept = ChainHead{j["number"].get<qint64>(),
                             QString::fromStdString(j["hash"].get<std::string>())};
    }
    if (!kept)
        return file;
    if (!file || kept->number > file->number) {
        if (!file || kept->hash != file->hash)
            qCWarning(lcJournal).noquote() << QString(
                u"⚠️ رأس سلسلة السجل في الإعدادات أبعد من ملف الرأس، ويُتحقق بما في الإعدادات: "_s +
                QString::number(kept->number));
        return kept;
    }
    return file;
}

void Journal::writeHead() {
    // Outside the journal's files, so a journal cut short or replaced is
    // seen at the next start.
    if (const QString error = JournalHeadFile::write(headPath(), {m_lastNumber, m_lastHash});
        !error.isEmpty())
        qCWarning(lcJournal).noquote()
            << QString(u"⚠️ تعذر حفظ رأس سلسلة سجل المبيعات: "_s +
                       headPath() + u": "_s + error);
    if (m_headPrefs) {
        nlohmann::ordered_json j;
        j["journal"] = path().toStdString();
        j["number"] = m_lastNumber;
        j["hash"] = m_lastHash.toStdString();
        prefkeys::journalChainHead.write(*m_headPrefs, QString::fromStdString(j.dump()));
        if (!m_headPrefs->commit())
            qCWarning(lcJournal).noquote()
                << u"⚠️ تعذر حفظ رأس سلسلة سجل المبيعات في الإعدادات"_s;
    }
}

QString Journal::storeTogether(QList<JournalEntry>& entries, QString& hash) {
    // Inside a caller's transaction (a batch of appends) a savepoint, so a
    // refusal still takes back only these entries.
    const bool nested = m_db->inTransaction();
    const char* begin = nested ? "SAVEPOINT journal_append" : "BEGIN IMMEDIATE";
    const char* commit = nested ? "RELEASE journal_append" : "COMMIT";
    const char* rollback =
        nested ? "ROLLBACK TO journal_append; RELEASE journal_append" : "ROLLBACK";
    m_db->exec(begin);
    try {
        for (qsizetype i = 0; i < entries.size(); ++i) {
            hash = insert(entries[i], m_lastNumber + 1 + i, hash);
            if (m_companion) {
                if (QString refused = m_companion->storing(*m_db, entries[i]); !refused.isEmpty()) {
                    m_db->exec(rollback);
                    return refused;
                }
            }
        }
        m_db->exec(commit);
    } catch (const SqliteError&) {
        try {
            m_db->exec(rollback);
        } catch (const SqliteError&) {
        }
        throw;
    }
    return {};
}

AppendResult Journal::append(JournalEntry entry) {
    if (m_readOnly)
        return AppendResult::failure(readOnlyReason());
    if (!m_db && !load())
        return AppendResult::failure(m_openError);
    QString hash = m_lastHash;
    QList<JournalEntry> one{std::move(entry)};
    try {
        if (QString refused = storeTogether(one, hash); !refused.isEmpty())
            return AppendResult::failure(refused);
    } catch (const SqliteError& e) {
        qCWarning(lcJournal).noquote()
            << QString(u"❌ خطأ في حفظ قيد سجل المبيعات: "_s + JournalEntry::typeText(one[0].type) +
                       u": "_s + e.message());
        return AppendResult::failure(e.reason());
    }
    m_lastNumber = one[0].number;
    m_lastHash = hash;
    writeHead();
    Q_EMIT appended(one[0]);
    return one[0];
}

QString Journal::appendTogether(QList<JournalEntry> entries) {
    if (m_readOnly)
        return readOnlyReason();
    if (!m_db && !load())
        return m_openError;
    const QString types = [&entries] {
        QStringList t;
        for (const JournalEntry& e : entries)
            t.append(JournalEntry::typeText(e.type));
        return t.join(u"+"_s);
    }();
    QString hash = m_lastHash;
    try {
        if (QString refused = storeTogether(entries, hash); !refused.isEmpty())
            return refused;
    } catch (const SqliteError& e) {
        qCWarning(lcJournal).noquote()
            << QString(u"❌ خطأ في حفظ قيد سجل المبيعات: "_s + types + u": "_s + e.message());
        return e.reason();
    }
    m_lastNumber += entries.size();
    m_lastHash = hash;
    writeHead();
    for (const JournalEntry& e : std::as_const(entries))
        Q_EMIT appended(e);
    return {};
}

namespace {

QList<JournalEntry> rows(SqliteDb::Statement& s) {
    QList<JournalEntry> list;
    while (s.step()) {
        try {
            list.append(JournalEntry::fromText(s.text(0)));
        } catch (const std::exception& e) {
            qCWarning(lcJournal).noquote()
                << QString(u"❌ قيد غير مقروء في سجل المبيعات: "_s + QString::fromUtf8(e.what()));
        }
    }
    return list;
}

std::optional<JournalEntry> first(const QList<JournalEntry>& list) {
    if (list.isEmpty())
        return std::nullopt;
    return list.first();
}

} // namespace

template <typename Bind> QList<JournalEntry> Journal::select(const char* sql, Bind&& bind) const {
    m_readError.clear();
    if (!m_db)
        return {};
    try {
        SqliteDb::Statement s(*m_db, sql);
        bind(s);
        return rows(s);
    } catch (const SqliteError& e) {
        m_readError = e.reason();
        qCWarning(lcJournal).noquote() << QString(u"❌ خطأ في قراءة سجل المبيعات: "_s + e.message());
        return {};
    }
}

std::optional<JournalEntry> Journal::lastClose() const {
    return first(
        select("SELECT json FROM entries WHERE type = 'close' ORDER BY number DESC LIMIT 1",
               [](SqliteDb::Statement&) {}));
}

QList<JournalEntry> Journal::closes() const {
    return select("SELECT json FROM entries WHERE type = 'close' ORDER BY number",
                  [](SqliteDb::Statement&) {});
}

QList<JournalEntry> Journal::monthCloses() const {
    return select("SELECT json FROM entries WHERE type = 'month' ORDER BY number",
                  [](SqliteDb::Statement&) {});
}

QList<JournalEntry> Journal::recentCloses(int limit, qint64 beforeNumber) const {
    return select("SELECT json FROM entries WHERE type = 'close' AND number < ? "
                  "ORDER BY number DESC LIMIT ?",
                  [&](SqliteDb::Statement& s) { s.bind(1, beforeNumber).bind(2, qint64(limit)); });
}

QList<JournalEntry> Journal::openDay() const {
    m_readError.clear();
    if (!m_db)
        return {};
    qint64 last = 0;
    try {
        last = m_db->integer("SELECT coalesce(max(number), 0) FROM entries WHERE type = 'close'");
    } catch (const SqliteError& e) {
        m_readError = e.reason();
        return {};
    }
    return select("SELECT json FROM entries WHERE number > ? ORDER BY number",
                  [&](SqliteDb::Statement& s) { s.bind(1, last); });
}

QList<JournalEntry> Journal::dayClosedBy(const JournalEntry& close) const {
    return select(
        "SELECT json FROM entries WHERE number > ? AND number < ? ORDER BY number",
        [&](SqliteDb::Statement& s) { s.bind(1, close.previousClose).bind(2, close.number); });
}

QList<JournalEntry> Journal::between(const LocalDateTime& from, const LocalDateTime& to) const {
    return select(
        "SELECT json FROM entries WHERE time >= ? AND time < ? ORDER BY number",
        [&](SqliteDb::Statement& s) { s.bind(1, from.toString()).bind(2, to.toString()); });
}

QList<DeviceDayTotals> Journal::sessionsPerDevicePerDay(const LocalDateTime& from,
                                                        const LocalDateTime& to) const {
    m_readError.clear();
    if (!m_db)
        return {};
    if (!m_readOnly) {
        try {
            sessionsums::fill(*m_db, from, to);
            return sessionsums::perDevicePerDay(*m_db, from, to);
        } catch (const SqliteError& e) {
            // Summed from the entries below; the rows are filled another time.
            qCWarning(lcJournal).noquote() << QString(
                u"⚠️ تعذر جمع الجلسات في سجل المبيعات: "_s +
                e.message());
        }
    }
    return JournalTotals::perDevicePerDay(between(from, to));
}

QList<JournalEntry> Journal::entriesAfter(qint64 number, int limit) const {
    return select("SELECT json FROM entries WHERE number > ? ORDER BY number LIMIT ?",
                  [&](SqliteDb::Statement& s) { s.bind(1, number).bind(2, qint64(limit)); });
}

QList<StoredEntry> Journal::storedAfter(qint64 number, int limit) const {
    m_readError.clear();
    QList<StoredEntry> list;
    if (!m_db)
        return list;
    try {
        SqliteDb::Statement s(
            *m_db,
            "SELECT number, json, hash FROM entries WHERE number > ? ORDER BY number LIMIT ?");
        s.bind(1, number).bind(2, qint64(limit));
        while (s.step())
            list.append({s.integer(0), s.text(1), s.text(2)});
    } catch (const SqliteError& e) {
        m_readError = e.reason();
        qCWarning(lcJournal).noquote() << QString(u"❌ خطأ في قراءة سجل المبيعات: "_s + e.message());
        return {};
    }
    return list;
}

QString Journal::hashAt(qint64 number) const {
    if (number == 0)
        return QString::fromLatin1(journalchain::genesis().toHex());
    if (!m_db)
        return {};
    if (number == m_lastNumber && !m_lastHash.isEmpty())
        return m_lastHash;
    try {
        return JournalChain::hashAt(*m_db, number);
    } catch (const SqliteError& e) {
        m_readError = e.reason();
        return {};
    }
}

QString Journal::TakenBack::text(const QString& from) const {
    if (count() == 0)
        return {};
    const QString numbers = first == last ? QString::number(first)
                                          : QString::number(first) + u"–"_s + QString::number(last);
    return u"استُعيد من "_s + from + u" "_s + QString::number(count()) +
           u" قيداً كانت ناقصة من سجل المبيعات ("_s + numbers + u")"_s;
}

Journal::TakenBack Journal::takeBack(const QList<StoredEntry>& rows, const QString& from) {
    TakenBack out;
    if (m_readOnly) {
        out.error = readOnlyReason();
        return out;
    }
    if (!m_db && !load()) {
        out.error = m_openError;
        return out;
    }
    out.first = m_lastNumber + 1;
    qint64 next = out.first;
    QString previous = hashAt(m_lastNumber);
    QList<JournalEntry> taken;
    try {
        m_db->exec("BEGIN IMMEDIATE");
        try {
            SqliteDb::Statement s(*m_db,
                                  "INSERT INTO entries(number, time, type, device, kind, json, "
                                  "hash) VALUES(?, ?, ?, ?, ?, ?, ?)");
            for (const StoredEntry& r : rows) {
                // Only the next entry of this chain; a row of another run
                // of the journal, or one already here, is passed over.
                if (r.number != next || journalchain::hashOf(previous, r.number, r.text) != r.hash)
                    continue;
                JournalEntry e;
                try {
                    e = JournalEntry::fromText(r.text);
                } catch (const std::exception&) {
                    continue;
                }
                if (e.number != r.number)
                    continue;
                s.reset();
                s.bind(1, r.number)
                    .bind(2, e.time.toString())
                    .bind(3, JournalEntry::typeText(e.type))
                    .bind(4, e.device)
                    .bind(5, e.kind)
                    .bind(6, r.text)
                    .bind(7, r.hash);
                s.step();
                sessionsums::record(*m_db, e);
                taken.append(e);
                previous = r.hash;
                ++next;
            }
            m_db->exec("COMMIT");
        } catch (const SqliteError&) {
            try {
                m_db->exec("ROLLBACK");
            } catch (const SqliteError&) {
            }
            throw;
        }
    } catch (const SqliteError& e) {
        qCWarning(lcJournal).noquote()
            << QString(u"❌ تعذر حفظ القيود المستعادة في سجل المبيعات: "_s + e.message());
        out.error = e.reason();
        return out;
    }
    out.last = next - 1;
    if (taken.isEmpty())
        return out;
    m_lastNumber = out.last;
    m_lastHash = previous;
    writeHead();
    const QString text = out.text(from);
    qCWarning(lcJournal).noquote() << QString(u"♻️ "_s + text);
    if (!m_problem.isEmpty()) {
        // The notice no longer says these are missing without saying they came back.
        m_problem.chain += (m_problem.chain.isEmpty() ? QString() : u"؛ "_s) + text;
        try {
            setMeta(u"problem"_s, m_problem.toStored());
        } catch (const SqliteError& e) {
            qCWarning(lcJournal).noquote() << e.message();
        }
        Q_EMIT problemChanged();
    }
    for (const JournalEntry& e : std::as_const(taken))
        Q_EMIT appended(e);
    Q_EMIT tookBack(text);
    return out;
}

std::optional<JournalEntry> Journal::lastSession(const QString& device) const {
    return first(select("SELECT json FROM entries WHERE type = 'session' AND device = ? "
                        "ORDER BY number DESC LIMIT 1",
                        [&](SqliteDb::Statement& s) { s.bind(1, device); }));
}

std::optional<JournalEntry> Journal::lastSale() const {
    return first(select("SELECT json FROM entries WHERE type = 'sale' ORDER BY number DESC LIMIT 1",
                        [](SqliteDb::Statement&) {}));
}
