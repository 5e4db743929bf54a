#include "core/reservations/reservation_store.h"

#include "core/common/log.h"
#include "core/storage/atomic_file.h"
#include "core/storage/box/box_frame_codec.h"
#include "core/storage/box/box_store.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

using namespace Qt::StringLiterals;

ReservationStore::ReservationStore(BoxStore& boxes) : m_boxes(boxes) {}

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
    std::optional<BoxValue> stored;
    try {
        stored = openBox()->get(key);
    } catch (const std::exception& e) {
        result.status = LoadStatus::Failed;
        result.error = QString::fromUtf8(e.what());
        qCWarning(lcReservations).noquote()
            << QString(u"❌ خطأ في تحميل الحجوزات: "_s + result.error);
        return result;
    }
    if (!stored)
        return result;
    try {
        if (!stored->isText())
            throw std::runtime_error("the stored value is not text but " +
                                     BoxValue::kindName(stored->kind()).toStdString());
        result.list = reservationsFromJsonText(stored->toText());
        sortByTime(result.list);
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
    return result;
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
        openBox()->put(key, BoxValue::fromText(reservationsToJsonText(list)));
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
