#include "core/branches/head_office.h"

#include "core/preferences/preference_keys.h"
#include "core/storage/preferences.h"

#include <algorithm>

using namespace Qt::StringLiterals;

HeadOffice::HeadOffice(Preferences& prefs, QString passwordPath, JournalSource* source,
                       QObject* parent)
    : QObject(parent), m_prefs(prefs), m_password(std::move(passwordPath)),
      m_settings(HeadOfficeSettings::load(prefs)) {
    if (source)
        m_sender = std::make_unique<BranchSender>(*source);
}

HeadOffice::~HeadOffice() = default;

bool HeadOffice::hasPassword() const {
    return !password().isEmpty();
}

QString HeadOffice::password() const {
    QString error;
    const std::optional<QString> p = m_password.read(&error);
    if (!p)
        qCWarning(lcBranches).noquote()
            << u"⚠️ head office password file %1 not read: %2"_s.arg(m_password.path(), error);
    return p.value_or(QString());
}

Result<void> HeadOffice::save(const HeadOfficeSettings& settings,
                              const std::optional<QString>& newPassword) {
    if (newPassword) {
        QString error;
        const bool ok =
            newPassword->isEmpty() ? m_password.remove() : m_password.write(*newPassword, &error);
        if (!ok)
            return Result<void>::failure(error);
    }
    settings.save(m_prefs);
    if (!m_prefs.commit())
        return Result<void>::failure(u"تعذر حفظ الإعدادات"_s);
    m_settings = HeadOfficeSettings::load(m_prefs);
    qCInfo(lcBranches).noquote() << u"head office settings saved (server %1, branch %2)"_s.arg(
        m_settings.server.host, m_settings.branch);
    start();
    return {};
}

int HeadOffice::silentHours() const {
    const qint64 hours = prefkeys::headOfficeSilentHours.read(m_prefs);
    return static_cast<int>(std::clamp<qint64>(hours, 1, 24 * 30));
}

bool HeadOffice::setSilentHours(int hours) {
    prefkeys::headOfficeSilentHours.write(m_prefs, std::clamp(hours, 1, 24 * 30));
    return m_prefs.commit();
}

void HeadOffice::start() {
    if (m_sender)
        m_sender->configure(m_settings, password());
}
