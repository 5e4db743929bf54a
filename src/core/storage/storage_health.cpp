#include "core/storage/storage_health.h"

using namespace Qt::StringLiterals;

StorageHealth& StorageHealth::instance() {
    static StorageHealth health;
    return health;
}

StorageHealth::StorageHealth(QObject* parent) : QObject(parent) {}

void StorageHealth::reportSaved(const QDateTime& at) {
    m_lastGood = at;
    if (m_reason.isEmpty())
        return;
    m_reason.clear();
    Q_EMIT changed();
}

void StorageHealth::reportFailed(const QString& reason) {
    const QString text = reason.isEmpty() ? u"سبب غير معروف"_s : reason;
    if (text == m_reason)
        return;
    m_reason = text;
    Q_EMIT changed();
}

QString StorageHealth::barText() const {
    if (m_reason.isEmpty())
        return {};
    const QString last = m_lastGood.isValid()
                             ? u"آخر حفظ ناجح: "_s + m_lastGood.toString(u"HH:mm:ss"_s)
                             : u"لم يُحفظ شيء منذ بدء البرنامج"_s;
    return u"تعذر حفظ البيانات: "_s + m_reason + u" — "_s + last;
}

void StorageHealth::setNotice(const QString& text) {
    if (text == m_notice)
        return;
    m_notice = text;
    Q_EMIT changed();
}

void StorageHealth::addNotice(const QString& text) {
    if (text.isEmpty() || m_notice.contains(text))
        return;
    setNotice(m_notice.isEmpty() ? text : m_notice + u'\n' + text);
}
