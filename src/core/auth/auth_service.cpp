#include "core/auth/auth_service.h"

#include "core/auth/password_hasher.h"
#include "core/common/log.h"
#include "core/common/typed_number.h"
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
      m_accountsProblem(std::move(accountsProblem)),
      m_now([] { return QDateTime::currentMSecsSinceEpoch(); }) {}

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
    prefkeys::loginTime.write(m_prefs, m_now());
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

namespace {

// What was typed as a PIN, with Arabic-Indic digits read as 0-9; empty when
// it is not 4 to 12 digits.
QByteArray pinOf(const QString& typed) {
    const QString latin = typednumber::latinDigits(typed.trimmed());
    if (latin.size() < 4 || latin.size() > 12)
        return {};
    for (const QChar c : latin)
        if (c < u'0' || c > u'9')
            return {};
    return latin.toLatin1();
}

} // namespace

qint64 AuthService::approvalLockedFor() const {
    const qint64 until = prefkeys::approvalLockedUntil.read(m_prefs);
    const qint64 now = m_now();
    // A clock set back must not lock for longer than the lock itself.
    return until > now ? std::min(until - now, approvalLockMs) : 0;
}

Result<QString> AuthService::approve(StaffAction action, const QString& secret) {
    const QString what = staffrole::title(action);
    const QString asker = m_current.isEmpty() ? u"-"_s : m_current;
    if (const qint64 left = approvalLockedFor(); left > 0) {
        const qint64 minutes = (left + 59999) / 60000;
        qCWarning(lcAuth).noquote()
            << "⚠️ owner's approval locked, asked anyway:" << what << "by" << asker;
        return Result<QString>::failure(
            u"محاولات خاطئة كثيرة: موافقة المالك متوقفة لمدة %1 دقيقة"_s.arg(minutes));
    }
    QString owner;
    const QByteArray typed = secret.trimmed().toUtf8();
    if (!typed.isEmpty()) {
        for (const auto& account : m_accounts)
            if (account.role == StaffRole::Owner &&
                passwordhasher::verify(account.verifier, typed)) {
                owner = account.name;
                break;
            }
        const QString pinVerifier = prefkeys::approvalPinVerifier.read(m_prefs);
        if (owner.isEmpty() && !pinVerifier.isEmpty()) {
            const QByteArray pin = pinOf(secret);
            if (!pin.isEmpty() && passwordhasher::verify(pinVerifier.toUtf8(), pin)) {
                owner = prefkeys::approvalPinOwner.read(m_prefs);
                // The owner who set the PIN may be gone: the approval still
                // names the PIN.
                if (!roleOf(owner) || *roleOf(owner) != StaffRole::Owner)
                    owner = u"رمز المالك"_s;
            }
        }
    }
    if (!owner.isEmpty()) {
        prefkeys::approvalFailures.write(m_prefs, 0);
        prefkeys::approvalLockedUntil.remove(m_prefs);
        m_prefs.commit();
        qCInfo(lcAuth).noquote() << "✅ owner's approval:" << what << "for" << asker << "by"
                                 << owner;
        return owner;
    }
    const qint64 failures = prefkeys::approvalFailures.read(m_prefs) + 1;
    if (failures >= approvalTries) {
        prefkeys::approvalFailures.write(m_prefs, 0);
        prefkeys::approvalLockedUntil.write(m_prefs, m_now() + approvalLockMs);
        m_prefs.commit();
        qCWarning(lcAuth).noquote() << "❌ owner's approval refused, locked after" << failures
                                    << "wrong tries:" << what << "by" << asker;
        return Result<QString>::failure(
            u"محاولات خاطئة كثيرة: موافقة المالك متوقفة لمدة %1 دقيقة"_s.arg(approvalLockMs /
                                                                             60000));
    }
    prefkeys::approvalFailures.write(m_prefs, failures);
    m_prefs.commit();
    qCWarning(lcAuth).noquote() << "❌ owner's approval refused (wrong try" << failures
                                << "):" << what << "by" << asker;
    return Result<QString>::failure(u"كلمة مرور المالك أو رمزه غير صحيح"_s);
}

bool AuthService::hasApprovalPin() const {
    return !prefkeys::approvalPinVerifier.read(m_prefs).isEmpty();
}

Result<void> AuthService::setApprovalPin(const QString& pin) {
    if (!may(StaffAction::ManageStaff))
        return Result<void>::failure(staffrole::ownerOnlyReason());
    if (pin.trimmed().isEmpty()) {
        prefkeys::approvalPinVerifier.remove(m_prefs);
        prefkeys::approvalPinOwner.remove(m_prefs);
    } else {
        const QByteArray digits = pinOf(pin);
        if (digits.isEmpty())
            return Result<void>::failure(u"الرمز من 4 إلى 12 رقماً"_s);
        const QByteArray verifier = passwordhasher::makeVerifier(digits, m_pinStrength);
        if (verifier.isEmpty())
            return Result<void>::failure(u"تعذر حفظ الرمز"_s);
        prefkeys::approvalPinVerifier.write(m_prefs, QString::fromLatin1(verifier));
        prefkeys::approvalPinOwner.write(m_prefs, m_current);
    }
    if (!m_prefs.commit())
        return Result<void>::failure(u"تعذر حفظ الإعداد"_s);
    qCInfo(lcAuth).noquote() << (pin.trimmed().isEmpty() ? "🗑️ approval PIN removed by"
                                                         : "✅ approval PIN set by")
                             << m_current;
    return {};
}

qint64 AuthService::cashierDiscountLimit() const {
    return std::max<qint64>(0, prefkeys::cashierDiscountLimit.read(m_prefs));
}

Result<void> AuthService::setCashierDiscountLimit(qint64 dinars) {
    if (!may(StaffAction::ManageStaff))
        return Result<void>::failure(staffrole::ownerOnlyReason());
    prefkeys::cashierDiscountLimit.write(m_prefs, std::max<qint64>(0, dinars));
    if (!m_prefs.commit())
        return Result<void>::failure(u"تعذر حفظ الإعداد"_s);
    return {};
}

bool AuthService::mayDiscount(double dinars) const {
    if (may(StaffAction::DiscountAboveLimit))
        return true;
    return currentRole() && dinars <= static_cast<double>(cashierDiscountLimit());
}
