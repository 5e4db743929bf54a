#include "core/auth/auth_service.h"

#include "core/auth/password_hasher.h"
#include "core/common/log.h"
#include "core/preferences/preference_keys.h"
#include "core/storage/preferences.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace {

std::unique_ptr<AuthService>& slot() {
    static std::unique_ptr<AuthService> service;
    return service;
}

QList<AccountsFile::Account> loadConfiguredAccounts(QString* problem) {
    const QString path = AccountsFile::defaultPath();
    QString error;
    const auto accounts = AccountsFile::read(path, &error);
    if (!accounts) {
        qCWarning(lcAuth).noquote() << "❌ cannot read the accounts file" << path << ":" << error;
        *problem = QString(path + u" ("_s + error + u')');
        return {};
    }
    if (accounts->isEmpty())
        qCWarning(lcAuth).noquote() << "⚠️ no login accounts configured in" << path;
    return *accounts;
}

} // namespace

AuthService::AuthService(QList<AccountsFile::Account> accounts, Preferences& preferences,
                         QString accountsProblem)
    : m_accounts(std::move(accounts)), m_prefs(preferences),
      m_accountsProblem(std::move(accountsProblem)) {}

std::unique_ptr<AuthService> AuthService::fromAccountsFile(Preferences& preferences) {
    QString problem;
    QList<AccountsFile::Account> accounts = loadConfiguredAccounts(&problem);
    return std::make_unique<AuthService>(std::move(accounts), preferences, std::move(problem));
}

AuthService& AuthService::instance() {
    auto& service = slot();
    if (!service)
        service = fromAccountsFile(Preferences::instance());
    return *service;
}

QStringList AuthService::notices() const {
    QStringList out;
    if (!m_accountsProblem.isEmpty())
        out << u"ملف حسابات الدخول تالف أو غير مقروء، فلا يمكن لأحد الدخول حتى يُصلح "
               "أو يُكتب من جديد بأداة الحسابات:\n"_s +
                   m_accountsProblem;
    const QString damaged = m_prefs.damagedCopy();
    if (!damaged.isEmpty() && !m_prefs.droppedKeys().isEmpty())
        out << u"في ملف الإعدادات قيم من نوع غير متوقع لم تُقرأ ("_s +
                   m_prefs.droppedKeys().join(u"، "_s) + u") فحُفظ الملف كما كان في:\n"_s + damaged +
                   u"\nأعد ضبط ما يخصها من شاشة الإعدادات."_s;
    else if (!damaged.isEmpty() && !m_prefs.loadedCopy().isEmpty())
        out << u"ملف الإعدادات كان تالفاً فحُفظ جانباً في:\n"_s + damaged +
                   u"\nوحُمّلت الإعدادات من نسختها الثانية المحفوظة في "_s +
                   m_prefs.loadedCopyTime() + u":\n"_s + m_prefs.loadedCopy() +
                   u"\nراجع ما غُيّر من الإعدادات بعد هذا الوقت."_s;
    else if (!damaged.isEmpty())
        out << u"ملف الإعدادات كان تالفاً فحُفظ جانباً في:\n"_s + damaged +
                   u"\nلذلك نُسي الدخول المحفوظ وعناوين الطابعات وإعداداتها؛ "
                   "أعد ضبطها من شاشة الإعدادات."_s;
    else if (!m_prefs.loadedCopy().isEmpty())
        out << u"تعذرت قراءة ملف الإعدادات فحُمّلت من نسختها الثانية المحفوظة في "_s +
                   m_prefs.loadedCopyTime() + u":\n"_s + m_prefs.loadedCopy();
    if (m_prefs.isBlocked())
        out << u"تعذرت قراءة ملف الإعدادات، فلن تُحفظ أي إعدادات في هذا التشغيل."_s;
    return out;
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
    prefkeys::loggedIn.write(m_prefs, true);
    prefkeys::loggedInUser.write(m_prefs, userName);
    prefkeys::loginTime.write(m_prefs, QDateTime::currentMSecsSinceEpoch());
    if (!m_prefs.commit())
        qCWarning(lcAuth).noquote() << "❌ the login could not be stored";
    m_current = userName;
    qCInfo(lcAuth).noquote() << "✅ login:" << userName;
}

void AuthService::logout() {
    prefkeys::loggedIn.write(m_prefs, false);
    prefkeys::loggedInUser.remove(m_prefs);
    prefkeys::loginTime.remove(m_prefs);
    if (!m_prefs.commit())
        qCWarning(lcAuth).noquote() << "❌ the logout could not be stored";
    m_current.clear();
    qCInfo(lcAuth).noquote() << "✅ logout";
}

bool AuthService::isLoggedIn() {
    if (!prefkeys::loggedIn.read(m_prefs))
        return false;
    const QString user = prefkeys::loggedInUser.read(m_prefs);
    for (const auto& account : m_accounts)
        if (account.name == user) {
            m_current = user;
            return true;
        }
    // The account is gone (or the accounts cannot be read): the login is not
    // remembered any more.
    qCWarning(lcAuth).noquote() << "⚠️ remembered login of a removed account ended:" << user;
    logout();
    return false;
}

std::optional<StaffRole> AuthService::roleOf(const QString& userName) const {
    for (const auto& account : m_accounts)
        if (account.name == userName)
            return account.role;
    return std::nullopt;
}

std::optional<StaffRole> AuthService::currentRole() const {
    if (m_current.isEmpty())
        return std::nullopt;
    return roleOf(m_current);
}

bool AuthService::may(StaffAction action) const {
    const auto role = currentRole();
    return role && staffrole::may(*role, action);
}
