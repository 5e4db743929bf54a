#include "core/storage/state_box_handle.h"

#include "core/common/log.h"
#include "core/storage/box/box_store.h"

#include <QDateTime>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

QString what(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

} // namespace

StateBoxHandle::Unavailable::Unavailable()
    : std::runtime_error("Box store is completely unavailable; using the preferences store "
                         "instead") {}

StateBoxHandle::StateBoxHandle(BoxStore& boxes, QObject* parent)
    : QObject(parent), m_boxes(boxes) {}

bool StateBoxHandle::isLockOrAccess(const std::exception& e, bool lockWord) {
    if (const auto* be = dynamic_cast<const BoxError*>(&e)) {
        if (be->kind() == BoxError::Kind::Locked || be->kind() == BoxError::Kind::Access)
            return true;
    }
    const QString text = what(e);
    return text.contains(u"cannot access the file"_s) ||
           text.contains(lockWord ? u"lock"_s : u"lock failed"_s);
}

QString StateBoxHandle::newName(const QString& prefix) const {
    const qint64 now = m_nameClock ? m_nameClock() : QDateTime::currentMSecsSinceEpoch();
    return QString(prefix + QString::number(now));
}

QString StateBoxHandle::currentName() const {
    return m_box && m_box->isOpen() ? m_box->name() : QString();
}

void StateBoxHandle::get(Callback done) {
    if (m_box && m_box->isOpen()) {
        qCInfo(lcStorage).noquote()
            << QString(u"استخدام الصندوق المفتوح مسبقاً: "_s + m_box->name());
        done(m_box, nullptr);
        return;
    }
    // A run keeps one box: a save that failed opens the same one again
    // rather than leaving an empty box behind at every failure.
    if (m_name.isEmpty())
        m_name = newName(u"safeDevicesBox_"_s);
    const QString name = m_name;
    try {
        qCInfo(lcStorage).noquote() << QString(u"محاولة فتح "_s + name + u"..."_s);
        m_box = m_boxes.openBox(name);
        qCInfo(lcStorage).noquote() << QString(u"✅ تم فتح "_s + name + u" بنجاح في المسار الآمن"_s);
    } catch (const std::exception& e) {
        qCWarning(lcStorage).noquote() << QString(u"Error opening box: "_s + what(e));
        m_box.reset();
        if (!isLockOrAccess(e, false)) {
            done(nullptr, std::current_exception());
            return;
        }
        qCWarning(lcStorage).noquote() << "Lock file issue detected in _getBox, waiting...";
        QTimer::singleShot(m_lockRetryDelayMs, this,
                           [this, done = std::move(done)] { openEmergency(done); });
        return;
    }
    done(m_box, nullptr);
}

void StateBoxHandle::openEmergency(Callback done) {
    if (m_emergencyName.isEmpty())
        m_emergencyName = newName(u"emergencyBox_"_s);
    const QString name = m_emergencyName;
    try {
        qCWarning(lcStorage).noquote() << QString(u"🚨 محاولة فتح صندوق طوارئ: "_s + name);
        m_box = m_boxes.openBox(name);
        qCInfo(lcStorage).noquote() << QString(u"✅ تم فتح صندوق الطوارئ بنجاح: "_s + name);
    } catch (const std::exception& e) {
        qCWarning(lcStorage).noquote() << QString(u"Fallback box also failed: "_s + what(e));
        m_box.reset();
        done(nullptr, std::make_exception_ptr(Unavailable()));
        return;
    }
    done(m_box, nullptr);
}

void StateBoxHandle::safeClose() {
    if (!m_box)
        return;
    try {
        if (m_box->isOpen())
            m_box->close();
    } catch (const std::exception& e) {
        qCWarning(lcStorage).noquote() << QString(u"Error safely closing box: "_s + what(e));
    }
    m_box.reset();
}
void StateBoxHandle::drop() {
    m_box.reset();
}

void StateBoxHandle::closeForRecovery() {
    if (!m_box)
        return;
    try {
        if (m_box->isOpen())
            m_box->close();
    } catch (const std::exception& e) {
        qCWarning(lcStorage).noquote()
            << QString(u"Error closing box during recovery: "_s + what(e));
    }
}
