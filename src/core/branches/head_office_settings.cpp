#include "core/branches/head_office_settings.h"

#include "core/preferences/preference_keys.h"
#include "core/storage/atomic_file.h"
#include "core/storage/preferences.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

const QStringList& HeadOfficeSettings::tlsModes() {
    static const QStringList modes{u"prefer"_s, u"require"_s, u"verify-ca"_s, u"verify-full"_s,
                                   u"disable"_s};
    return modes;
}

HeadOfficeSettings HeadOfficeSettings::load(const Preferences& prefs) {
    using namespace prefkeys;
    HeadOfficeSettings s;
    s.server.host = headOfficeHost.read(prefs);
    const qint64 port = headOfficePort.read(prefs);
    s.server.port = port > 0 && port < 65536 ? static_cast<int>(port)
                                             : static_cast<int>(headOfficePort.defaultValue());
    s.server.database = headOfficeDatabase.read(prefs);
    s.server.user = headOfficeUser.read(prefs);
    const QString tls = headOfficeTlsMode.read(prefs);
    s.server.tlsMode = tlsModes().contains(tls) ? tls : headOfficeTlsMode.defaultValue();
    s.server.rootCertificate = headOfficeRootCertificate.read(prefs);
    s.branch = headOfficeBranch.read(prefs);
    return s;
}

void HeadOfficeSettings::save(Preferences& prefs) const {
    using namespace prefkeys;
    headOfficeHost.write(prefs, server.host.trimmed());
    headOfficePort.write(prefs, server.port);
    headOfficeDatabase.write(prefs, server.database.trimmed());
    headOfficeUser.write(prefs, server.user.trimmed());
    headOfficeTlsMode.write(prefs, server.tlsMode);
    headOfficeRootCertificate.write(prefs, server.rootCertificate.trimmed());
    headOfficeBranch.write(prefs, branch.trimmed());
}

std::optional<QString> HeadOfficePassword::read(QString* error) const {
    QFile f(m_path);
    if (!f.exists())
        return QString();
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return std::nullopt;
    }
    // Tighten a file someone copied in with wider rights.
    if ((f.permissions() & ~(kOwnerOnly | QFileDevice::ReadUser | QFileDevice::WriteUser)) != 0)
        f.setPermissions(kOwnerOnly);
    return QString::fromUtf8(f.readAll());
}

bool HeadOfficePassword::write(const QString& password, QString* error) const {
    // The new file is the owner's alone from its first byte.
    return atomicfile::writeFile(m_path, password.toUtf8(), error);
}

bool HeadOfficePassword::remove() const {
    return !QFile::exists(m_path) || QFile::remove(m_path);
}
