#include "core/branches/head_office_settings.h"

#include "core/storage/atomic_file.h"
#include "core/storage/preferences.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace {

const QString kHost = u"headOffice.host"_s;
const QString kPort = u"headOffice.port"_s;
const QString kDatabase = u"headOffice.database"_s;
const QString kUser = u"headOffice.user"_s;
const QString kTls = u"headOffice.tlsMode"_s;
const QString kRootCert = u"headOffice.rootCertificate"_s;
const QString kBranch = u"headOffice.branch"_s;

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

const QStringList& HeadOfficeSettings::tlsModes() {
    static const QStringList modes{u"prefer"_s, u"require"_s, u"verify-ca"_s, u"verify-full"_s,
                                   u"disable"_s};
    return modes;
}

HeadOfficeSettings HeadOfficeSettings::load(const Preferences& prefs) {
    HeadOfficeSettings s;
    s.server.host = prefs.getString(kHost).value_or(QString());
    const qint64 port = prefs.getInt(kPort).value_or(5432);
    s.server.port = port > 0 && port < 65536 ? static_cast<int>(port) : 5432;
    s.server.database = prefs.getString(kDatabase).value_or(QString());
    s.server.user = prefs.getString(kUser).value_or(QString());
    const QString tls = prefs.getString(kTls).value_or(u"prefer"_s);
    s.server.tlsMode = tlsModes().contains(tls) ? tls : u"prefer"_s;
    s.server.rootCertificate = prefs.getString(kRootCert).value_or(QString());
    s.branch = prefs.getString(kBranch).value_or(QString());
    return s;
}

void HeadOfficeSettings::save(Preferences& prefs) const {
    prefs.setString(kHost, server.host.trimmed());
    prefs.setInt(kPort, server.port);
    prefs.setString(kDatabase, server.database.trimmed());
    prefs.setString(kUser, server.user.trimmed());
    prefs.setString(kTls, server.tlsMode);
    prefs.setString(kRootCert, server.rootCertificate.trimmed());
    prefs.setString(kBranch, branch.trimmed());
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
