#include "core/auth/auth_service.h"

#include "core/auth/password_hasher.h"
#include "core/common/log.h"
#include "core/storage/preferences.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace {

const QString kLoggedIn = u"is_logged_in"_s;
const QString kUserName = u"logged_in_username"_s;
const QString kLoginTime = u"login_time"_s;

std::unique_ptr<AuthService>& slot() {
    static std::unique_ptr<AuthService> service;
    return service;
}

QList<AccountsFile::Account> loadConfiguredAccounts() {
    const QString path = AccountsFile::defaultPath();
    QString error;
    const auto accounts = AccountsFile::read(path, &error);
    if (!accounts) {
        qCWarning(lcAuth).noquote() << "❌ cannot read the accounts file" << path << ":" << error;
        return {};
    }
    if (accounts->isEmpty())
        qCWarning(lcAuth).noquote() << "⚠️ no login accounts configured in" << path;
    return *accounts;
}

} // namespace

AuthService::AuthService(QList<AccountsFile::Account> accounts, Preferences& preferences)
    : m_accounts(std::move(accounts)), m_prefs(preferences) {}

AuthService& AuthService::instance() {
    auto& service = slot();
    if (!service)
        service = std::make_unique<AuthService>(loadConfiguredAccounts(), Preferences::instance());
    return *service;
}

void AuthService::setInstance(std::unique_ptr<AuthService> service) {
    slot() = std::move(service);
}

bool AuthService::validateUser(const QString& userName, const QString& password) const {
    for (const auto& account : m_accounts)
        if (account.name == userName)
            return passwordhasher::verify(account.verifier, password.toUtf8());
    return false;
}

void AuthService::login(const QString& userName) {
    m_prefs.setBool(kLoggedIn, true);
    m_prefs.setString(kUserName, userName);
    m_prefs.setInt(kLoginTime, QDateTime::currentMSecsSinceEpoch());
    if (!m_prefs.commit())
        qCWarning(lcAuth).noquote() << "❌ the login could not be stored";
    qCInfo(lcAuth).noquote() << "✅ login:" << userName;
}

void AuthService::logout() {
    m_prefs.setBool(kLoggedIn, false);
    m_prefs.remove(kUserName);
    m_prefs.remove(kLoginTime);
    if (!m_prefs.commit())
        qCWarning(lcAuth).noquote() << "❌ the logout could not be stored";
    qCInfo(lcAuth).noquote() << "✅ logout";
}

bool AuthService::isLoggedIn() const {
    return m_prefs.getBool(kLoggedIn).value_or(false);
}
