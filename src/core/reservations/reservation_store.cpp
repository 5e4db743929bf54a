#include "core/reservations/reservation_store.h"

#include "core/common/log.h"
#include "core/storage/atomic_file.h"
#include "core/storage/box/box_frame_codec.h"
#include "core/storage/box/box_store.h"
#include "core/storage/storage_health.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

using namespace Qt::StringLiterals;

ReservationStore::ReservationStore(BoxStore& boxes, StorageHealth* health)
    : m_boxes(boxes), m_health(health) {}

namespace {

QList<Reservation> readList(const BoxValue& stored) {
    if (!stored.isText())
        throw std::runtime_error("the stored value is not text but " +
                                 BoxValue::kindName(stored.kind()).toStdString());
    QList<Reservation> list = reservationsFromJsonText(stored.toText());
    sortByTime(list);
    return list;
}

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

} // namespace

void ReservationStore::tell(LoadResult& result, const QString& notice) {
    result.notice = result.notice.isEmpty() ? notice : result.notice + u'\n' + notice;
    qCWarning(lcReservations).noquote() << u"⚠️ "_s + notice;
    (m_health ? *m_health : StorageHealth::instance()).addNotice(notice);
}

// The whole log as it is, beside the box folder, before any later save
// appends to it.
QString ReservationStore::keepBoxAside(const Box& box) {
    const QDir parent = QFileInfo(m_boxes.homeDirectory()).absoluteDir();
    const QString stamp = LocalDateTime::now().toQDateTime().toString(u"yyyyMMdd-HHmmss-zzz"_s);
    const QString base = QFileInfo(box.path()).fileName() + u".unreadable-"_s + stamp;
    QString path = parent.filePath(base);
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = parent.filePath(base + u'-' + QString::number(n));
    QFile log(box.path());
    QString why;
    if (!log.open(QIODevice::ReadOnly) || !atomicfile::writeFile(path, log.readAll(), &why)) {
        qCWarning(lcReservations).noquote()
            << QString(u"❌ تعذر حفظ صندوق الحجوزات جانباً: "_s + why + log.errorString());
        return {};
    }
    return path;
}

std::shared_ptr<Box> ReservationStore::openBox() {
    // Without a home the box would land in whatever folder is current.
    if (m_boxes.homeDirectory().isEmpty())
        throw std::runtime_error("the box store has no folder yet");
    if (auto open = m_boxes.box(boxName); open && open->isOpen())
        return open;
    return m_boxes.openBox(boxName);
}

ReservationStore::LoadResult ReservationStore::load() {
    LoadResult result;
    std::shared_ptr<Box> box;
    std::optional<BoxValue> stored;
    try {
        box = openBox();
        stored = box->get(key);
    } catch (const std::exception& e) {
        result.status = LoadStatus::Failed;
        result.error = QString::fromUtf8(e.what());
        qCWarning(lcReservations).noquote()
            << QString(u"❌ خطأ في تحميل الحجوزات: "_s + result.error);
        tell(result, unopenedMessage(result.error));
        return result;
    }
    if (!box->damagedCopy().isEmpty())
        tell(result, damagedBoxMessage(box->damagedCopy()));
    if (!stored) {
        // Never empty again: an empty box at a later start is then damage.
        try {
            box->put(key, BoxValue::fromText(reservationsToJsonText({})));
        } catch (const std::exception& e) {
            qCWarning(lcReservations).noquote()
                << QString(u"❌ خطأ في حفظ الحجوزات: "_s + QString::fromUtf8(e.what()));
        }
        return result;
    }
    try {
        result.list = readList(*stored);
        result.status = LoadStatus::Loaded;
        qCInfo(lcReservations).noquote()
            << QString(u"✅ تم تحميل الحجوزات: "_s + QString::number(result.list.size()));
        return result;
    } catch (const std::exception& e) {
        result.status = LoadStatus::Failed;
        result.error = QString::fromUtf8(e.what());
        qCWarning(lcReservations).noquote()
            << QString(u"❌ خطأ في تحميل الحجوزات: "_s + result.error);
    }
    if (stored->isText()) {
        m_unreadable = stored->toText().toUtf8();
        m_unreadableSuffix = u".json"_s;
    } else {
        // The whole frame, so the value can be read back with the box tools.
        BoxFrameCodec::Buffer frame;
        BoxFrameCodec::encode(frame, BoxKey(key), &*stored);
        m_unreadable = QByteArray(frame.data(), static_cast<qsizetype>(frame.size()));
        m_unreadableSuffix = u".frame"_s;
    }
    keepAside();
    // The newest earlier save that reads.
    std::vector<BoxValue> earlier;
    try {
        earlier = box->earlierValues(key);
    } catch (const std::exception& e) {
        qCWarning(lcReservations).noquote()
            << QString(u"❌ تعذرت قراءة الحفظ السابق للحجوزات: "_s + QString::fromUtf8(e.what()));
    }
    const QString boxAside = earlier.empty() ? QString() : keepBoxAside(*box);
    for (const BoxValue& value : earlier) {
        try {
            result.list = readList(value);
            result.status = LoadStatus::Loaded;
            qCInfo(lcReservations).noquote() << QString(u"✅ تم تحميل الحجوزات من حفظ سابق: "_s +
                                                        QString::number(result.list.size()));
            break;
        } catch (const std::exception&) {
        }
    }
    QStringList kept;
    if (!m_asidePath.isEmpty())
        kept << m_asidePath;
    if (!boxAside.isEmpty())
        kept << boxAside;
    // The list shown becomes the newest again, now that what it replaces
    // is kept aside: the next start reads it without a word.
    if (result.status == LoadStatus::Loaded && !m_unreadable)
        save(result.list);
    tell(result, unreadableMessage(kept, result.status == LoadStatus::Loaded));
    return result;
}

QString ReservationStore::unopenedMessage(const QString& error) {
    return u"تعذر فتح صندوق الحجوزات، فلا تظهر الحجوزات المحفوظة ولن تُحفظ الجديدة: "_s + error;
}

QString ReservationStore::damagedBoxMessage(const QString& copy) {
    return u"كان صندوق الحجوزات تالفاً فحُفظ كما كان في:\n"_s + native(copy) +
           u"\nوتظهر الحجوزات التي أمكنت قراءتها منه: راجع آخر الحجوزات."_s;
}

QString ReservationStore::unreadableMessage(const QStringList& kept, bool earlierShown) {
    QString where;
    for (const QString& path : kept)
        where += u"\n"_s + native(path);
    if (earlierShown)
        return u"تعذرت قراءة آخر حفظ للحجوزات فحُفظ جانباً في:"_s + where +
               u"\nوتظهر الحجوزات من حفظ سابق: راجع ما أُدخل بعده."_s;
    return u"تعذرت قراءة الحجوزات المحفوظة فحُفظت جانباً في:"_s + where +
           u"\nولا تظهر أي حجوزات محفوظة: راجعها."_s;
}

bool ReservationStore::keepAside() {
    if (!m_unreadable)
        return true;
    // Beside the box folder: the folder itself is removed once this process has ended.
    const QDir parent = QFileInfo(m_boxes.homeDirectory()).absoluteDir();
    const QString stamp = LocalDateTime::now().toQDateTime().toString(u"yyyyMMdd-HHmmss-zzz"_s);
    QString path = parent.filePath(asidePrefix + stamp + m_unreadableSuffix);
    for (int n = 2; QFileInfo::exists(path); ++n)
        path =
            parent.filePath(asidePrefix + stamp + u'-' + QString::number(n) + m_unreadableSuffix);
    QString why;
    if (!atomicfile::writeFile(path, *m_unreadable, &why)) {
        qCWarning(lcReservations).noquote()
            << QString(u"❌ تعذر حفظ نص الحجوزات غير المقروء جانباً: "_s + why);
        return false;
    }
    m_unreadable.reset();
    m_asidePath = path;
    qCWarning(lcReservations).noquote() << QString(
        u"⚠️ نص الحجوزات غير المقروء محفوظ جانباً: "_s + path);
    return true;
}

bool ReservationStore::save(const QList<Reservation>& list) {
    if (!keepAside()) {
        m_lastError = u"تعذر حفظ نسخة من الحجوزات المخزنة غير المقروءة جانباً"_s;
        qCWarning(lcReservations).noquote()
            << u"❌ لم تحفظ الحجوزات: النص المخزن غير المقروء لم يحفظ جانباً بعد"_s;
        return false;
    }
    try {
        const std::shared_ptr<Box> box = openBox();
        box->put(key, BoxValue::fromText(reservationsToJsonText(list)));
        // Saved means on the disk: the cashier is told so next.
        box->flush();
        m_lastError.clear();
        qCInfo(lcReservations).noquote()
            << QString(u"💾 تم حفظ الحجوزات: "_s + QString::number(list.size()));
        return true;
    } catch (const std::exception& e) {
        m_lastError = QString::fromUtf8(e.what());
        qCWarning(lcReservations).noquote() << QString(u"❌ خطأ في حفظ الحجوزات: "_s + m_lastError);
        return false;
    }
}
