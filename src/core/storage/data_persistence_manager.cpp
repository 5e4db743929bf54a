/*
 * Keeps one JSON document in three kinds of place (the preferences store, a main file and periodic
 * emergency files) and finds the newest readable one at load. A save runs beginSave, writeSave and
 * endSave in that order: the first prepares the text and the batch, the second does the disk work,
 * the third records the outcome and thins the emergency files. Each save takes a rising counter,
 * kept in an order file and in the preferences, so that copies rank correctly even after the clock
 * is set back. loadCandidates collects the copies from these places and sorts them by that
 * counter, or by timestamp where none is known. The counters (m_orders, m_lastOrder) are read
 * lazily by loadOrder, which must run before they are used. Data that cannot be decoded is kept
 * under a "rejected" name where possible.
 */
#include "core/storage/data_persistence_manager.h"

#include "core/common/log.h"
#include "core/preferences/preference_keys.h"
#include "core/storage/atomic_file.h"
#include "core/storage/preferences.h"
#include "core/storage/stored_json.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <stdexcept>

using namespace Qt::StringLiterals;

using nlohmann::ordered_json;

namespace {

// Used both to build the names of emergency files and to recognise them. emergencyTimestamp spells
// the same prefix out in its own pattern, so the two must change together.
const QString emergencyPrefix = QStringLiteral("emergency_backup_");

// The messages thrown here are built with toStdString, which gives UTF-8, so decoding as UTF-8
// brings Arabic text and paths back intact.
QString errorText(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

// Captures the file's current error text, so it must be called before another operation on the
// same file changes it.
std::runtime_error fileError(const QFile& file) {
    return std::runtime_error(
        QString(file.fileName() + QStringLiteral(": ") + file.errorString()).toStdString());
}

// A stored file larger than any real document is refused unread.
class OversizeFile : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Every failure is thrown, so an empty result means a file that really holds nothing. Callers use
// that difference: with no bytes in hand there is nothing to copy, and the file itself has to be
// moved.
QByteArray readWholeFile(const QString& path) {
    // A pipe in a copy's place would hold the start; a folder reads as nothing.
    if (!QFileInfo(path).isFile())
        throw std::runtime_error(
            QString(path + QStringLiteral(": not a regular file")).toStdString());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw fileError(file);
    // Tested before readAll, so that a huge file is not pulled into memory. The separate exception
    // type tells loadCandidates to rename the file instead of saving its bytes.
    if (file.size() > storedjson::maxDocumentBytes)
        throw OversizeFile(QString(path + QStringLiteral(": ") + QString::number(file.size()) +
                                   QStringLiteral(" bytes, larger than any stored document"))
                               .toStdString());
    QByteArray bytes = file.readAll();
    // readAll returns whatever it got before an error, so its result alone cannot show that the
    // file was cut short; the error state has to be asked for.
    if (file.error() != QFileDevice::NoError)
        throw fileError(file);
    return bytes;
}

// Reads "timestamp" as a whole number of milliseconds after the epoch; a
// missing key, a value that is not a number (a truth value would read as 0
// or 1) or one that is no save time is a decoding error, so the copy is
// kept aside rather than passed over and then replaced.
qint64 wrapperTimestamp(const ordered_json& wrapper) {
    if (!wrapper.is_object())
        throw std::runtime_error("the stored copy is not a JSON object");
    // at() throws when the key is missing, and the library's exceptions derive from
    // std::exception, so the handlers in loadCandidates treat this like any other damaged copy.
    const ordered_json& ts = wrapper.at("timestamp");
    qint64 ms = 0;
    if (ts.is_number_float()) {
        const double v = ts.get<double>();
        // Written as a negated range so that NaN, for which each comparison is false, is refused
        // too. The upper bound keeps the cast below within 64 bits. A fraction is cut off:
        // 1700000000000.9 becomes 1700000000000, and 0.5 becomes 0, which the last check refuses.
        if (!(v > 0 && v < 9.0e15))
            throw std::runtime_error("\"timestamp\" is no save time");
        ms = static_cast<qint64>(v);
    } else if (ts.is_number_unsigned()) {
        // The unsigned case must be tested before the general integer one, since is_number_integer
        // is true for both. A value above 9223372036854775807 would turn negative in the cast.
        if (ts.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max()))
            throw std::runtime_error("\"timestamp\" is no save time");
        ms = static_cast<qint64>(ts.get<std::uint64_t>());
    } else if (ts.is_number_integer()) {
        ms = ts.get<qint64>();
    } else {
        throw std::runtime_error("\"timestamp\" must be a number");
    }
    // Catches zero and negative values from whichever branch set ms, so callers can rely on a
    // result of at least 1.
    if (ms <= 0)
        throw std::runtime_error("\"timestamp\" is no save time");
    return ms;
}

// A wrapper without "data" yields JSON null, not an error, so such a copy still becomes a
// candidate. The value is returned as a copy because the wrapper is a local of the caller.
ordered_json wrapperData(const ordered_json& wrapper) {
    const auto it = wrapper.find("data");
    return it == wrapper.end() ? ordered_json() : *it;
}

QString localDateTimeText(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

// Divides by 1048576 (1024 * 1024) and gives text with two decimals: 1572864 bytes becomes "1.50".
QString megabytes(qint64 bytes) {
    return QString::number(static_cast<double>(bytes) / 1048576.0, 'f', 2);
}

} // namespace

// An empty folder name means the current directory, taken once here. A null prefs or an empty
// clock is accepted: prefs() and now() then fall back to the shared store and the system time.
DataPersistenceManager::DataPersistenceManager(QString workingDir, Preferences* prefs, Clock clock)
    : m_dir(workingDir.isEmpty() ? QDir::currentPath() : std::move(workingDir)), m_prefs(prefs),
      m_clock(std::move(clock)) {
    // Paths are built as m_dir + '/' + name, so trailing slashes go: "/data//" becomes "/data".
    // The size test leaves a lone "/" as it is, since an empty string would no longer name the
    // root.
    while (m_dir.size() > 1 && m_dir.endsWith(u'/'))
        m_dir.chop(1);
}

// Built on the first call, with the language guarding against two first calls at once. That guard
// covers the construction only, not later calls to the methods.
DataPersistenceManager& DataPersistenceManager::instance() {
    static DataPersistenceManager manager;
    return manager;
}

Preferences& DataPersistenceManager::prefs() const {
    return m_prefs ? *m_prefs : Preferences::instance();
}

qint64 DataPersistenceManager::now() const {
    return m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
}

QString DataPersistenceManager::mainFilePath() const {
    return QString(m_dir + u'/' + mainFileName);
}

// The pattern is not anchored, in line with emergencyFiles, which also accepts the prefix anywhere
// in the name. "emergency_backup_1700000000000.json" gives 1700000000000; a name with no digits in
// that place, or with more than 64 bits can hold, gives 0 and so ranks last among the uncounted
// files.
qint64 DataPersistenceManager::emergencyTimestamp(const QString& fileName) {
    static const QRegularExpression pattern(QStringLiteral("emergency_backup_(\\d+)\\.json"));
    const auto match = pattern.match(fileName);
    if (!match.hasMatch())
        return 0;
    bool ok = false;
    const qint64 ts = match.captured(1).toLongLong(&ok);
    return ok ? ts : 0;
}

// Throws when the folder cannot be listed, so that callers do not mistake an unreachable folder
// for one without backups.
QList<QFileInfo> DataPersistenceManager::emergencyFiles() const {
    const QFileInfo dirInfo(m_dir);
    if (!dirInfo.isDir() || !dirInfo.isReadable())
        throw std::runtime_error(
            QString(QStringLiteral("cannot list the folder ") + m_dir).toStdString());
    // The name alone decides, not the whole path: a working folder whose own
    // path contains the prefix must not turn the main file into a backup.
    QList<QFileInfo> files;
    // Hidden and system entries are asked for as well, which on Unix brings in pipes and sockets;
    // readWholeFile refuses those, and loading then moves them aside. No sorting is requested
    // because callers that need an order rank the files themselves.
    const auto entries =
        QDir(m_dir).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QFileInfo& fi : entries) {
        const QString name = fi.fileName();
        // A refused copy moved aside keeps its name after the marker.
        if (name.contains(emergencyPrefix) && name.endsWith(QLatin1String(".json")) &&
            !name.contains(QLatin1String(atomicfile::tempMarker)) &&
            !name.startsWith(QLatin1String("veltra_gaming_backup_rejected_")))
            files.append(fi);
    }
    return files;
}

void DataPersistenceManager::saveAllData(const ordered_json& document) {
    std::string text;
    try {
        // With the replace handler a string holding invalid UTF-8 is written with U+FFFD in place
        // of the bad bytes; the default handler would throw and the whole save would be lost to
        // one bad string.
        text = document.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    } catch (const std::exception& e) {
        qCWarning(lcStorage).noquote() << u"❌ خطأ في حفظ البيانات: "_s + errorText(e);
        return;
    }
    saveAllDataText(text);
}

// Runs the three stages one after the other in the calling thread. The text is placed in the
// wrapper without being parsed, so it must already be one complete JSON value. A null from
// beginSave means the failure has been logged and recorded, and nothing is left to finish.
void DataPersistenceManager::saveAllDataText(const std::string& documentText) {
    std::unique_ptr<PendingSave> save = beginSave(documentText);
    if (!save)
        return;
    writeSave(*save);
    endSave(std::move(save));
}

// Does the part of a save that needs the manager and the preferences, and leaves the commit to
// writeSave. m_lastSaveError is cleared first, so that it speaks of this save; a null result means
// it has been filled in.
std::unique_ptr<DataPersistenceManager::PendingSave>
DataPersistenceManager::beginSave(const std::string& documentText) {
    m_lastSaveError.clear();
    auto save = std::make_unique<PendingSave>();
    try {
        // One clock reading serves the wrapper, the counter entry and the emergency file's name. A
        // second reading could differ, and orderOf, which looks counters up by timestamp, would
        // then miss the copy.
        const qint64 t = now();
        save->timestamp = t;
        // {"timestamp": t, "data": document}, as a compact dump would give it.
        const std::string head = "{\"timestamp\":" + std::to_string(t) + ",\"data\":";
        QByteArray& text = save->text;
        // Exact size: the head, the document and the closing brace. For t = 1700000000000 and the
        // document {} the result is {"timestamp":1700000000000,"data":{}}.
        text.reserve(static_cast<qsizetype>(head.size() + documentText.size() + 1));
        text.append(head.data(), static_cast<qsizetype>(head.size()));
        text.append(documentText.data(), static_cast<qsizetype>(documentText.size()));
        text.append('}');

        // Without the load the numbering would start again from 1 and new saves would rank below
        // older ones. With m_lastOrder at 41 this save gets 42, but m_lastOrder itself moves only
        // in endSave, so one save must be ended before the next is begun, or both get 42.
        loadOrder();
        save->order = m_lastOrder + 1;
        Preferences& p = prefs();
        prefkeys::stateCopy.writeUtf8(p,
                                      std::string_view(text.constData(), std::size_t(text.size())));
        prefkeys::stateCopyTime.write(p, t);
        prefkeys::stateCopyOrder.write(p, save->order);
        // Names the folder this copy belongs to. The preferences can be shared by runs with
        // different data folders, and loadCandidates and loadOrder compare this value before using
        // the copy or its counter.
        prefkeys::stateCopyFolder.write(p, canonicalFolder());
        // The hourly copy is named in the preferences written with this save;
        // put back if it is not made.
        const qint64 last = prefkeys::lastEmergencyCopy.read(p);
        // A clock set back leaves the last copy's time ahead of now: a new
        // copy is made at once rather than after the clock catches up.
        if (t - last > emergencyIntervalMs || t < last) {
            // A path that is not empty is also the mark, for writeSave and endSave, that an
            // emergency copy is due with this save. The timestamp in the name is what
            // emergencyTimestamp reads back for ranking.
            save->emergencyPath = QString(m_dir + u'/' + emergencyPrefix + QString::number(t) +
                                          QStringLiteral(".json"));
            save->emergencyBefore = last;
            prefkeys::lastEmergencyCopy.write(p, t);
        }
#ifndef Q_OS_WIN
        save->calls = m_calls;
        save->batch = m_calls ? std::make_unique<atomicfile::Batch>(*m_calls)
                              : std::make_unique<atomicfile::Batch>();
#else
        save->batch = std::make_unique<atomicfile::Batch>();
#endif
        // In order with the preferences' own commits, whichever thread writes.
        save->batch->keepOrder();
        // The callbacks below hold their results back until endSave calls tell(), so the fields
        // they fill are not to be read before that.
        save->batch->tellLater();
        // The files are replaced together, so that the save waits for the
        // disk once for all of them. The order file goes first and the main
        // file only with it: a main file whose counter is not on disk would
        // rank below older copies. A preferences file that cannot be written
        // must not keep the document from reaching the main file as well.
        PendingSave* s = save.get();
        // The callbacks keep a plain pointer to the PendingSave. It stays valid when the
        // unique_ptr is handed on, since only the pointer moves and not the object.
        const bool orderAdded = save->batch->add(
            QString(m_dir + u'/' + orderFileName), orderText(t, save->order),
            [s](bool written, const QString& why) {
                s->orderWritten = written;
                if (!written)
                    s->error = why;
            },
            /*required=*/true);
        p.commitWith(*save->batch, [](bool written) {
            if (!written)
                qCWarning(lcStorage).noquote()
                    << "⚠️ تعذر حفظ مخزن التفضيلات على القرص";
        });
        if (orderAdded)
            save->batch->add(mainFilePath(), save->text, [s](bool written, const QString& why) {
                // A reason already left by the order file is kept: the main file depends on that
                // file, so the earlier failure is the one that explains this one.
                s->mainWritten = written;
                if (!written && s->error.isEmpty())
                    s->error = why;
            });
    } catch (const std::exception& e) {
        m_lastSaveError = errorText(e);
        qCWarning(lcStorage).noquote() << u"❌ خطأ في حفظ البيانات: "_s + errorText(e);
        return nullptr;
    }
    return save;
}

// Works on the PendingSave alone and reads no member of the manager, which is what lets the slow
// disk work run apart from the other two stages. When it returns early, emergencyWritten is left
// as it was, and endSave takes the copy as not made.
void DataPersistenceManager::writeSave(PendingSave& save) {
    // The hourly copy only after a save that reached the disk.
    if (!save.batch->commit() || save.emergencyPath.isEmpty())
        return;
#ifndef Q_OS_WIN
    // The emergency file goes through the same set of calls as the batch, so a manager given its
    // own calls uses them for this write too.
    if (save.calls) {
        save.emergencyWritten =
            atomicfile::writeFile(save.emergencyPath, save.text, &save.emergencyError, *save.calls);
        return;
    }
#endif
    save.emergencyWritten =
        atomicfile::writeFile(save.emergencyPath, save.text, &save.emergencyError);
}

// Brings the manager's state in line with what reached the disk. It must follow writeSave and run
// where the manager and the preferences may be used. A null save is accepted and ignored.
void DataPersistenceManager::endSave(std::unique_ptr<PendingSave> save) {
    if (!save)
        return;
    // Delivers the results to the callbacks, which set orderWritten, mainWritten and error;
    // everything below reads those fields, so this has to come first.
    save->batch->tell();
    save->batch.reset();
    Preferences& p = prefs();
    // The number counts as used once either place holds it. If the order file failed but the
    // preferences hold 42, the next save must take 43, or two different documents would share one
    // rank.
    if (save->orderWritten || prefkeys::stateCopyOrder.stored(p) == save->order)
        m_lastOrder = save->order;
    if (save->orderWritten) {
        // Timestamps still on disk keep their counters: the emergency
        // files and the last save's (a main file that failed keeps it).
        m_orders[save->timestamp] = save->order;
        // orderText reads this at the next save to keep this save's counter in the order file,
        // beside that of the new one.
        m_lastSavedTimestamp = save->timestamp;
    }
    const bool copyDue = !save->emergencyPath.isEmpty();
    // With the earlier time back in place the next save finds the copy still due. This stands
    // before the main file's check, because a failed commit also means that writeSave made no
    // emergency file.
    if (copyDue && !save->emergencyWritten)
        prefkeys::lastEmergencyCopy.write(p, save->emergencyBefore);
    // Returns before autoCleanup, so no emergency file is deleted by a save whose main file was
    // not renewed.
    if (!save->mainWritten) {
        m_lastSaveError = save->error.isEmpty() ? u"the main file was not written"_s : save->error;
        qCWarning(lcStorage).noquote() << u"❌ خطأ في حفظ البيانات: "_s + m_lastSaveError;
        return;
    }
    if (copyDue && save->emergencyWritten)
        qCInfo(lcStorage).noquote() << "📁 تم إنشاء نسخة احتياطية طارئة جديدة";
    else if (copyDue)
        qCWarning(lcStorage).noquote()
            << u"تحذير: لم يتم إنشاء النسخة الاحتياطية الطارئة: "_s + save->emergencyError;

    autoCleanup();
    qCInfo(lcStorage).noquote() << "✅ تم حفظ البيانات في مصادر متعددة مع تنظيف تلقائي";
}

// Links are resolved, so two routes to one folder compare as equal. canonicalFilePath is empty for
// a folder that does not exist, hence the fallback to the cleaned absolute path.
QString DataPersistenceManager::canonicalFolder() const {
    const QString canonical = QFileInfo(m_dir).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QDir(m_dir).absolutePath()) : canonical;
}

// Fills m_orders and m_lastOrder once per manager; later calls return at once, so each user of the
// counters can call it freely.
void DataPersistenceManager::loadOrder() {
    if (m_orderLoaded)
        return;
    // Set before the work, so a failed read is not tried again and a later call cannot overwrite
    // counters that saves have since advanced.
    m_orderLoaded = true;
    const QString path = QString(m_dir + u'/' + orderFileName);
    if (QFileInfo::exists(path)) {
        try {
            const QByteArray bytes = readWholeFile(path);
            const ordered_json order = storedjson::parse(bytes);
            // Expects the form orderText writes, such as
            // {"last":42,"copies":{"1700000000000":42}}. A missing key, a value of the wrong type
            // or a key that does not start with a number throws into the handler below.
            m_lastOrder = order.at("last").get<qint64>();
            for (const auto& [ts, n] : order.at("copies").items())
                m_orders[std::stoll(ts)] = n.get<qint64>();
        } catch (const std::exception& e) {
            // Without it the copies rank by their timestamps, as before the
            // counter existed; the next save writes it anew.
            qCWarning(lcStorage).noquote()
                << u"⚠️ ترتيب النسخ المحفوظة غير مقروء: "_s +
                       errorText(e);
            // The loop may have stored some entries before it met the bad one; a half-read table
            // would rank some copies as counted and others not.
            m_orders.clear();
            m_lastOrder = 0;
            moveAside(path, u"unreadable"_s);
        }
    }
    // The preferences copy of this folder may be newer than the order file.
    const auto folder = prefkeys::stateCopyFolder.stored(prefs());
    // Example: the order file says 41 and the preferences say 42 because only they were written
    // last time. The larger is taken, and the next save becomes 43. Another folder's counter is
    // left out, since its numbering is unrelated.
    if (folder && *folder == canonicalFolder())
        m_lastOrder = std::max(m_lastOrder, prefkeys::stateCopyOrder.read(prefs()));
}

// An empty result means that no counter is known for this timestamp, which the ranking treats
// differently from a low counter.
std::optional<qint64> DataPersistenceManager::orderOf(qint64 timestamp) {
    loadOrder();
    const auto it = m_orders.find(timestamp);
    if (it == m_orders.end())
        return std::nullopt;
    return it->second;
}

// Builds the new order file from the entries still needed: this save, the last counted one and the
// emergency files present. Dropping the rest keeps the file from growing with each save.
QByteArray DataPersistenceManager::orderText(qint64 t, qint64 n) {
    std::map<qint64, qint64> keep;
    // Entered first because map::insert leaves an existing key alone: if an older entry has the
    // same timestamp, the new counter wins.
    keep[t] = n;
    if (m_lastSavedTimestamp >= 0)
        if (const auto it = m_orders.find(m_lastSavedTimestamp); it != m_orders.end())
            keep.insert(*it);
    // The main file may still hold an older save than the last counted one.
    try {
        for (const QFileInfo& fi : emergencyFiles())
            if (const auto it = m_orders.find(emergencyTimestamp(fi.fileName()));
                it != m_orders.end())
                keep.insert(*it);
    } catch (const std::exception&) {
        // An unlisted folder has no emergency files to rank.
    }
    // Put together by hand because it holds only whole numbers, which need no escaping. The keys
    // are quoted, as JSON requires, and loadOrder turns them back into numbers.
    std::string out = "{\"last\":" + std::to_string(n) + ",\"copies\":{";
    bool first = true;
    for (const auto& [ts, order] : keep) {
        if (!first)
            out += ',';
        first = false;
        out += '"' + std::to_string(ts) + "\":" + std::to_string(order);
    }
    out += "}}\n";
    return QByteArray::fromStdString(out);
}

void DataPersistenceManager::sortNewestFirst(QList<QFileInfo>& files) {
    loadOrder();
    // The pair puts any counted file ahead of any uncounted one: (1, 5) beats (0, 1700000000000).
    // Within each group the larger counter or timestamp comes first. loadCandidates ranks by the
    // same rule, so cleanup and loading agree on what is newest. Only the file name is used; no
    // file is opened.
    auto rank = [this](const QFileInfo& fi) {
        const qint64 ts = emergencyTimestamp(fi.fileName());
        const auto order = orderOf(ts);
        return std::pair<int, qint64>(order ? 1 : 0, order ? *order : ts);
    };
    std::stable_sort(files.begin(), files.end(),
                     [&](const QFileInfo& a, const QFileInfo& b) { return rank(a) > rank(b); });
}

// Renames instead of copying, so it also works for what cannot be read as a file, such as a folder
// or a pipe. The result is named like veltra_gaming_backup_rejected_1700000000000-name.json, a
// prefix emergencyFiles skips. If the rename fails, the entry stays where it was and only a
// warning is logged.
void DataPersistenceManager::moveAside(const QString& path, const QString& why) {
    qint64 stamp = now();
    QString aside;
    // Each try raises the stamp by one until a name is free, so earlier rejected data is not
    // replaced.
    do {
        aside = QString(m_dir + QStringLiteral("/veltra_gaming_backup_rejected_") +
                        QString::number(stamp++) + u'-' + QFileInfo(path).fileName());
    } while (QFileInfo::exists(aside));
    if (QFile::rename(path, aside)) {
        m_keptAside << aside;
        qCWarning(lcStorage).noquote()
            << u"⚠️ تم الاحتفاظ بالبيانات المرفوضة في: "_s +
                   aside + u" ("_s + why + u')';
    } else
        qCWarning(lcStorage).noquote() << u"❌ تعذر نقل الملف المرفوض جانباً: "_s + path;
}

// Keeps the three newest emergency files. Errors are logged and go no further, because by now the
// save itself has succeeded.
void DataPersistenceManager::autoCleanup() {
    try {
        QList<QFileInfo> files = emergencyFiles();
        if (files.size() < 4)
            return;
        sortNewestFirst(files);
        int deleted = 0;
        // The list is sorted newest first, so index 3 is the fourth newest: of five files, those
        // at 3 and 4 are deleted. A file that cannot be removed does not stop the others.
        for (qsizetype i = 3; i < files.size(); ++i) {
            QFile file(files.at(i).absoluteFilePath());
            if (file.remove())
                ++deleted;
            else
                qCWarning(lcStorage).noquote() << u"تحذير عند حذف ملف قديم: "_s + file.fileName() +
                                                      QStringLiteral(": ") + file.errorString();
        }
        if (deleted > 0)
            qCInfo(lcStorage).noquote() << u"🗑️ تم حذف "_s + QString::number(deleted) +
                                               u" ملف احتياطي قديم تلقائياً"_s;
    } catch (const std::exception& e) {
        qCWarning(lcStorage).noquote() << u"خطأ في التنظيف التلقائي: "_s + errorText(e);
    }
}

// Returns every copy that could be decoded, best first, so that a caller who finds the first
// unusable can go on to the next. It also changes the disk: damaged files are copied or moved
// aside on the way.
std::vector<DataPersistenceManager::StoredCopy> DataPersistenceManager::loadCandidates() {
    using Place = StoredCopy::Place;
    std::vector<StoredCopy> copies;
    // Both results describe this search alone. They are reset before loadOrder, which may itself
    // move a damaged order file aside and add it to m_keptAside.
    m_latestCopyRefused = false;
    m_keptAside.clear();
    loadOrder();
    const QString folder = canonicalFolder();
    // A damaged copy is skipped and the search goes on: stopping at it could
    // leave a readable newer copy unused, and the default state saved at
    // start would then replace it.
    try {
        const auto text = prefkeys::stateCopy.stored(prefs());
        const auto writer = prefkeys::stateCopyFolder.stored(prefs());
        if (text && writer && *writer != folder) {
            // Another data folder's copy: that folder's own files hold it.
            qCInfo(lcStorage).noquote()
                << u"ℹ️ نسخة التفضيلات تخص مجلداً آخر ولم تُقرأ: "_s +
                       *writer;
        } else if (text) {
            try {
                const ordered_json wrapper = storedjson::parse(*text);
                const qint64 ts = wrapperTimestamp(wrapper);
                if (ts > 0) {
                    StoredCopy copy;
                    copy.place = Place::Preferences;
                    copy.timestamp = ts;
                    // A counter has meaning only within one folder's numbering. A copy with no
                    // folder recorded is still used, but ranks by its timestamp.
                    if (writer)
                        copy.order = prefkeys::stateCopyOrder.stored(prefs());
                    copy.data = wrapperData(wrapper);
                    copies.push_back(std::move(copy));
                }
            } catch (const std::exception& e) {
                qCWarning(lcStorage).noquote() << u"❌ خطأ في استرداد البيانات: "_s + errorText(e);
                m_latestCopyRefused = true;
                // The next save replaces this copy: what it holds is kept aside first.
                keepRejectedBytes(text->toUtf8());
            }
        }

        const QString mainPath = mainFilePath();
        if (QFileInfo::exists(mainPath)) {
            // Declared outside the try so that the handler can tell a file that was read but not
            // decoded from one that gave no bytes.
            QByteArray bytes;
            try {
                bytes = readWholeFile(mainPath);
                const ordered_json wrapper = storedjson::parse(bytes);
                StoredCopy copy;
                copy.place = Place::MainFile;
                copy.path = mainPath;
                copy.timestamp = wrapperTimestamp(wrapper);
                copy.order = orderOf(copy.timestamp);
                copy.data = wrapperData(wrapper);
                copies.push_back(std::move(copy));
            } catch (const OversizeFile& e) {
                qCWarning(lcStorage).noquote() << u"❌ خطأ في استرداد البيانات: "_s + errorText(e);
                m_latestCopyRefused = true;
                moveAside(mainPath, u"too large"_s);
            } catch (const std::exception& e) {
                qCWarning(lcStorage).noquote() << u"❌ خطأ في استرداد البيانات: "_s + errorText(e);
                // When the bytes are saved under a rejected name, the main file itself stays in
                // place and the next save replaces it. If saving them fails, the file is renamed
                // instead, which needs no second write of its contents.
                m_latestCopyRefused = true;
                // Nothing read (a folder, a pipe, an unreadable or empty
                // file): moved aside as it is, or the next save replaces it.
                if (bytes.isEmpty() || keepRejectedBytes(bytes).isEmpty())
                    moveAside(mainPath, u"unreadable"_s);
            }
        }

        // If the folder cannot be listed this throws to the outer handler, and the copies already
        // found in the preferences and the main file are still returned.
        for (const QFileInfo& fi : emergencyFiles()) {
            QByteArray bytes;
            try {
                bytes = readWholeFile(fi.absoluteFilePath());
                const ordered_json wrapper = storedjson::parse(bytes);
                StoredCopy copy;
                copy.place = Place::EmergencyFile;
                copy.path = fi.absoluteFilePath();
                copy.timestamp = wrapperTimestamp(wrapper);
                copy.order = orderOf(copy.timestamp);
                copy.data = wrapperData(wrapper);
                copies.push_back(std::move(copy));
            } catch (const OversizeFile& e) {
                qCWarning(lcStorage).noquote() << u"تحذير عند قراءة ملف طوارئ: "_s + errorText(e);
                m_latestCopyRefused = true;
                moveAside(fi.absoluteFilePath(), u"too large"_s);
            } catch (const std::exception& e) {
                qCWarning(lcStorage).noquote() << u"تحذير عند قراءة ملف طوارئ: "_s + errorText(e);
                // The original is deleted only once its bytes have been written elsewhere; in the
                // other cases it is renamed, so neither path discards the data.
                m_latestCopyRefused = true;
                // Thinning would delete it in time; kept aside, it is never
                // lost nor examined again.
                if (!bytes.isEmpty() && !keepRejectedBytes(bytes).isEmpty())
                    QFile::remove(fi.absoluteFilePath());
                else
                    moveAside(fi.absoluteFilePath(), u"unreadable"_s);
            }
        }
    } catch (const std::exception& e) {
        qCWarning(lcStorage).noquote() << u"❌ خطأ في استرداد البيانات: "_s + errorText(e);
    }
    // Counted copies first, by counter; then the others by timestamp. Ties
    // keep the earlier place: preferences, main file, emergency files.
    auto rank = [](const StoredCopy& c) {
        // Example: counters 42 and 41 give (1, 42) and (1, 41), and an uncounted copy gives (0,
        // 1700000000000). The order is then 42, 41, uncounted, whatever the timestamps of the
        // counted copies say.
        return std::pair<int, qint64>(c.order ? 1 : 0, c.order ? *c.order : c.timestamp);
    };
    std::stable_sort(copies.begin(), copies.end(),
                     [&](const StoredCopy& a, const StoredCopy& b) { return rank(a) > rank(b); });
    // A copy without a timestamp was never a save.
    std::erase_if(copies, [](const StoredCopy& c) { return !c.order && c.timestamp <= 0; });
    return copies;
}

// An empty result means that no copy could be decoded, which covers a first start as well as
// damage; m_latestCopyRefused tells the two apart. The document is moved out of the list, which is
// discarded here.
std::optional<ordered_json> DataPersistenceManager::loadAllData() {
    std::vector<StoredCopy> copies = loadCandidates();
    if (copies.empty())
        return std::nullopt;
    StoredCopy& best = copies.front();
    reportLoaded(best);
    return std::move(best.data);
}

void DataPersistenceManager::reportLoaded(const StoredCopy& best) {
    switch (best.place) {
    case StoredCopy::Place::Preferences:
        qCInfo(lcStorage).noquote() << u"✅ تم استرداد البيانات من مخزن التفضيلات"_s;
        break;
    case StoredCopy::Place::MainFile:
        qCInfo(lcStorage).noquote() << u"✅ تم استرداد البيانات من الملف الرئيسي"_s;
        break;
    case StoredCopy::Place::EmergencyFile:
        qCInfo(lcStorage).noquote() << u"✅ تم استرداد البيانات من ملف الطوارئ: "_s + best.path;
        break;
    }
    qCInfo(lcStorage).noquote() << u"📅 تم استرداد البيانات المحفوظة في: "_s +
                                       localDateTimeText(best.timestamp);
}

// For a copy that decoded well but whose document the caller refuses. An emergency file is removed
// only after its document has been kept. The main file and the preferences copy are left alone,
// since the next save overwrites them.
void DataPersistenceManager::rejectCopy(const StoredCopy& copy) {
    if (keepRejectedDocument(copy.data).isEmpty())
        return;
    if (copy.place == StoredCopy::Place::EmergencyFile)
        QFile::remove(copy.path);
}

// Keeps the document alone, without the timestamp wrapper, written out again from its parsed form.
// An empty result means it was not kept.
QString DataPersistenceManager::keepRejectedDocument(const ordered_json& document) {
    std::string dumped;
    try {
        dumped = document.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    } catch (const std::exception& e) {
        qCWarning(lcStorage).noquote() << u"❌ خطأ في حفظ البيانات: "_s + errorText(e);
        return {};
    }
    return keepRejectedBytes(QByteArray(dumped.data(), static_cast<qsizetype>(dumped.size())));
}

// Returns the path of the new file, or an empty string when the write failed. Callers depend on
// this: they delete or leave behind the original only when the result is not empty.
QString DataPersistenceManager::keepRejectedBytes(const QByteArray& bytes) {
    try {
        // Two rejections in one millisecond get two files.
        qint64 stamp = now();
        QString path;
        do {
            path = QString(m_dir + QStringLiteral("/veltra_gaming_backup_rejected_") +
                           QString::number(stamp++) + QStringLiteral(".json"));
        } while (QFileInfo::exists(path));
        QString error;
        if (!atomicfile::writeFile(path, bytes, &error))
            throw std::runtime_error(error.toStdString());
        qCWarning(lcStorage).noquote()
            << u"⚠️ تم الاحتفاظ بالبيانات المرفوضة في: "_s + path;
        m_keptAside << path;
        return path;
    } catch (const std::exception& e) {
        qCWarning(lcStorage).noquote() << u"❌ خطأ في حفظ البيانات: "_s + errorText(e);
        return {};
    }
}

QVariantMap DataPersistenceManager::getBackupFilesInfo() {
    try {
        const QList<QFileInfo> files = emergencyFiles();
        QVariantList entries;
        qint64 totalBytes = 0;
        for (const QFileInfo& listed : files) {
            // A new QFileInfo asks the disk again, since the listed one may hold older details; a
            // file removed after the listing is skipped with a warning.
            QFileInfo fi(listed.absoluteFilePath());
            if (!fi.exists()) {
                qCWarning(lcStorage).noquote()
                    << u"تحذير عند قراءة معلومات الملف: "_s + fi.absoluteFilePath();
                continue;
            }
            const QDateTime modified = fi.lastModified();
            QVariantMap entry;
            entry.insert(QStringLiteral("name"), fi.fileName());
            entry.insert(QStringLiteral("size_mb"), megabytes(fi.size()));
            entry.insert(QStringLiteral("modified"),
                         modified.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
            entries.append(entry);
            // Summed in bytes and turned into megabytes once. Two files of 5000 bytes each show as
            // "0.00", while their total shows as "0.01".
            totalBytes += fi.size();
        }
        QVariantMap info;
        info.insert(QStringLiteral("total_files"), static_cast<int>(files.size()));
        info.insert(QStringLiteral("total_size_mb"), megabytes(totalBytes));
        info.insert(QStringLiteral("files"), entries);
        return info;
    } catch (const std::exception& e) {
        qCWarning(lcStorage).noquote() << u"❌ خطأ في الحصول على معلومات الملفات: "_s + errorText(e);
        // The same keys as on success, so whoever displays the result needs no separate case for a
        // failure.
        QVariantMap empty;
        empty.insert(QStringLiteral("total_files"), 0);
        empty.insert(QStringLiteral("total_size_mb"), QStringLiteral("0.00"));
        empty.insert(QStringLiteral("files"), QVariantList());
        return empty;
    }
}

// The deletion on request, with a chosen number to keep. Files that resist deletion are listed in
// failed, while error is set only when the run itself broke off.
DataPersistenceManager::Deletion DataPersistenceManager::cleanupOldBackups(int keep) {
    Deletion result;
    try {
        QList<QFileInfo> files = emergencyFiles();
        if (files.size() <= keep) {
            qCInfo(lcStorage).noquote() << u"📁 عدد الملفات الاحتياطية: "_s +
                                               QString::number(files.size()) +
                                               u" (لا حاجة للتنظيف)"_s;
            return result;
        }
        sortNewestFirst(files);
        // With five files and keep = 2, those at 2, 3 and 4 are deleted. A negative keep is raised
        // to 0, so it deletes them all instead of indexing before the start of the list.
        for (qsizetype i = std::max(keep, 0); i < files.size(); ++i) {
            QFile file(files.at(i).absoluteFilePath());
            if (file.remove()) {
                result.deleted.append(files.at(i).fileName());
                qCInfo(lcStorage).noquote() << u"🗑️ تم حذف: "_s + files.at(i).fileName();
            } else {
                result.failed.append(files.at(i).fileName());
                qCWarning(lcStorage).noquote() << u"❌ فشل حذف الملف: "_s + file.fileName() +
                                                      QStringLiteral(": ") + file.errorString();
            }
        }
        qCInfo(lcStorage).noquote() << u"✅ تم حذف "_s + QString::number(result.deleted.size()) +
                                           u" ملف احتياطي قديم (محتفظ بـ "_s +
                                           QString::number(keep) + u" ملفات)"_s;
    } catch (const std::exception& e) {
        result.error = errorText(e);
        qCWarning(lcStorage).noquote() << u"❌ خطأ في تنظيف الملفات القديمة: "_s + result.error;
    }
    return result;
}

// No ranking is needed, as every listed file is to go. The files are tried one by one, and one
// that fails is noted without stopping the rest.
DataPersistenceManager::Deletion DataPersistenceManager::deleteAllEmergencyBackups() {
    Deletion result;
    try {
        const QList<QFileInfo> files = emergencyFiles();
        for (const QFileInfo& fi : files) {
            QFile file(fi.absoluteFilePath());
            if (file.remove()) {
                result.deleted.append(fi.fileName());
                qCInfo(lcStorage).noquote() << u"🗑️ تم حذف: "_s + fi.fileName();
            } else {
                result.failed.append(fi.fileName());
                qCWarning(lcStorage).noquote() << u"❌ فشل حذف الملف: "_s + file.fileName() +
                                                      QStringLiteral(": ") + file.errorString();
            }
        }
        qCInfo(lcStorage).noquote() << u"🚨 تم حذف جميع الملفات الاحتياطية الطارئة ("_s +
                                           QString::number(result.deleted.size()) + u" ملف)"_s;
    } catch (const std::exception& e) {
        result.error = errorText(e);
        qCWarning(lcStorage).noquote() << u"❌ خطأ في حذف الملفات الاحتياطية: "_s + result.error;
    }
    // Without the newest emergency file the hour is counted from nothing, or
    // no copy would be made for up to an hour.
    try {
        prefkeys::lastEmergencyCopy.remove(prefs());
        prefs().commit();
    } catch (const std::exception& e) {
        // Only logged and not put in result.error, which reports on the files; their deletion is
        // already settled at this point.
        qCWarning(lcStorage).noquote() << u"❌ خطأ في حذف الملفات الاحتياطية: "_s + errorText(e);
    }
    return result;
}
