#include "core/journal/journal.h"

#include "core/common/log.h"
#include "core/state/json_format_error.h"
#include "core/storage/box/box_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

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
    makeFinite(e.expenses, "expenses", spoiled);
    makeFinite(e.expectedCash, "expectedCash", spoiled);
    makeFinite(e.countedCash, "countedCash", spoiled);
    for (JournalLine& l : e.lines)
        makeFinite(l.price, "price", spoiled);
    if (!spoiled.isEmpty())
        qCWarning(lcJournal).noquote() << QString(
            u"⚠️ مبلغ غير صالح في السجل سُجّل صفراً: "_s +
            JournalEntry::typeText(e.type) + u" "_s + e.device + u" ("_s + spoiled.join(u", "_s) +
            u")"_s);
}

} // namespace

Journal::Journal(BoxStore& boxes, QObject* parent) : QObject(parent), m_boxes(boxes) {}

Journal::~Journal() = default;

std::shared_ptr<Box> Journal::openBox() {
    // Without a home the box would land in whatever folder is current.
    if (m_boxes.homeDirectory().isEmpty())
        throw std::runtime_error("the box store has no folder yet");
    if (auto open = m_boxes.box(boxName); open && open->isOpen())
        return open;
    return openOrKeepAside();
}

std::shared_ptr<Box> Journal::openOrKeepAside() {
    try {
        return m_boxes.openBox(boxName);
    } catch (const BoxError& e) {
        if (e.kind() != BoxError::Kind::Corrupt)
            throw;
        // A frame that passed its checksum but cannot be read: the box would
        // never open again. Keep its bytes beside the box folder (the folder
        // goes once this process has ended) and start a new journal.
        const QString log = QDir(m_boxes.homeDirectory())
                                .filePath(BoxStore::normalizedName(boxName) + Box::logExtension());
        const QDir parent = QFileInfo(m_boxes.homeDirectory()).absoluteDir();
        const QString stamp = LocalDateTime::now().toQDateTime().toString(u"yyyyMMdd-HHmmss-zzz"_s);
        QString aside = parent.filePath(asidePrefix + stamp + Box::logExtension());
        for (int n = 2; QFileInfo::exists(aside); ++n)
            aside = parent.filePath(asidePrefix + stamp + u'-' + QString::number(n) +
                                    Box::logExtension());
        if (!QFile::rename(log, aside)) {
            qCWarning(lcJournal).noquote()
                << QString(u"❌ تعذر نقل السجل التالف جانباً: "_s + e.message());
            throw;
        }
        m_asidePath = aside;
        qCWarning(lcJournal).noquote()
            << QString(u"⚠️ السجل التالف محفوظ جانباً: "_s + aside +
                       u": "_s + e.message());
        return m_boxes.openBox(boxName);
    }
}

bool Journal::load() {
    std::shared_ptr<Box> box;
    try {
        box = openBox();
    } catch (const std::exception& e) {
        qCWarning(lcJournal).noquote()
            << QString(u"❌ خطأ في فتح سجل المبيعات: "_s + QString::fromUtf8(e.what()));
        return false;
    }
    QList<JournalEntry> entries;
    qint64 last = 0;
    qsizetype unreadable = 0;
    for (const BoxKey& key : box->keys()) {
        if (!key.isIndex())
            continue;
        const qint64 number = key.index();
        last = std::max(last, number);
        const std::optional<BoxValue> value = box->get(key);
        try {
            if (!value || !value->isText())
                throw JsonFormatError("the stored value is not text");
            JournalEntry entry = JournalEntry::fromText(value->toText());
            if (entry.number != number)
                throw JsonFormatError("\"number\" differs from its key");
            entries.append(std::move(entry));
        } catch (const std::exception& e) {
            ++unreadable;
            qCWarning(lcJournal).noquote()
                << QString(u"❌ قيد غير مقروء في سجل المبيعات: "_s + QString::number(number) +
                           u": "_s + QString::fromUtf8(e.what()));
        }
    }
    m_entries = std::move(entries);
    m_lastNumber = last;
    m_unreadable = unreadable;
    m_loaded = true;
    qCInfo(lcJournal).noquote() << QString(u"✅ تم تحميل سجل المبيعات: "_s +
                                           QString::number(m_entries.size()));
    return true;
}

std::optional<JournalEntry> Journal::append(JournalEntry entry) {
    if (!m_loaded && !load())
        return std::nullopt;
    if (m_lastNumber >= std::numeric_limits<quint32>::max()) {
        qCWarning(lcJournal).noquote() << u"❌ سجل المبيعات ممتلئ"_s;
        return std::nullopt;
    }
    makeAmountsFinite(entry);
    entry.number = m_lastNumber + 1;
    entry.time = LocalDateTime::now();
    try {
        openBox()->put(BoxKey(static_cast<quint32>(entry.number)),
                       BoxValue::fromText(entry.toText()));
    } catch (const std::exception& e) {
        qCWarning(lcJournal).noquote()
            << QString(u"❌ خطأ في حفظ قيد سجل المبيعات: "_s + JournalEntry::typeText(entry.type) +
                       u": "_s + QString::fromUtf8(e.what()));
        return std::nullopt;
    }
    m_lastNumber = entry.number;
    m_entries.append(entry);
    Q_EMIT appended(entry);
    return entry;
}

std::optional<JournalEntry> Journal::lastClose() const {
    for (auto it = m_entries.crbegin(); it != m_entries.crend(); ++it)
        if (it->type == JournalEntry::Type::Close)
            return *it;
    return std::nullopt;
}

QList<JournalEntry> Journal::closes() const {
    QList<JournalEntry> list;
    for (const JournalEntry& e : m_entries)
        if (e.type == JournalEntry::Type::Close)
            list.append(e);
    return list;
}

QList<JournalEntry> Journal::between(qint64 afterNumber, qint64 beforeNumber) const {
    QList<JournalEntry> list;
    for (const JournalEntry& e : m_entries)
        if (e.number > afterNumber && e.number < beforeNumber)
            list.append(e);
    return list;
}

QList<JournalEntry> Journal::openDay() const {
    const std::optional<JournalEntry> close = lastClose();
    return between(close ? close->number : 0, std::numeric_limits<qint64>::max());
}

QList<JournalEntry> Journal::dayClosedBy(const JournalEntry& close) const {
    return between(close.previousClose, close.number);
}

std::optional<JournalEntry> Journal::lastSession(const QString& device) const {
    for (auto it = m_entries.crbegin(); it != m_entries.crend(); ++it)
        if (it->type == JournalEntry::Type::Session && it->device == device)
            return *it;
    return std::nullopt;
}

std::optional<JournalEntry> Journal::lastSale() const {
    for (auto it = m_entries.crbegin(); it != m_entries.crend(); ++it)
        if (it->type == JournalEntry::Type::Sale)
            return *it;
    return std::nullopt;
}
