#pragma once

#include "core/auth/accounts_file.h"
#include "core/auth/password_hasher.h"
#include "core/auth/staff_role.h"

#include "core/common/result.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class Preferences;

// Checks user names and passwords against the configured accounts and keeps
// the remembered login in the preferences store.
class AuthService final {
public:
    // accounts: read once at start; preferences: where the login is remembered;
    // accountsProblem: why the accounts file could not be read (empty when it was).
    AuthService(QList<AccountsFile::Account> accounts, Preferences& preferences,
                QString accountsProblem = {});

    // The program's service: accounts from AccountsFile::defaultPath() (why
    // they could not be read among its notices), login state in `preferences`.
    static std::unique_ptr<AuthService> fromAccountsFile(Preferences& preferences);

    // The process-wide service: accounts from AccountsFile::defaultPath(),
    // login state in Preferences::instance(). Made on first use.
    static AuthService& instance();
    // Replaces the process-wide service (tests).
    static void setInstance(std::unique_ptr<AuthService> service);

    // True only when an account of exactly this name exists and the password
    // matches its verifier.
    bool validateUser(const QString& userName, const QString& password) const;
    void login(const QString& userName);
    void logout();
    // A remembered login counts only while its account exists: removing an
    // account ends the remembered login of it (forgotten at this call).
    bool isLoggedIn();

    // The account at the counter now: set by login and by a remembered login
    // found by isLoggedIn, cleared by logout. Empty when nobody is logged in.
    QString currentUser() const { return m_current; }
    // Makes name the account at the counter without storing a login (the
    // login screen and the start gate go through login/isLoggedIn; tests).
    void setCurrentUser(const QString& name) { m_current = name; }
    // The role of the account at the counter; nullopt when nobody is (or the
    // account is gone).
    std::optional<StaffRole> currentRole() const;
    std::optional<StaffRole> roleOf(const QString& userName) const;
    // The one check of who may do what: true only when an account is at the
    // counter and its role allows the action.
    bool may(StaffAction action) const;

    // ---- the owner's approval at the counter ------------------------------
    // Wrong tries in a row before approvals lock, and for how long.
    static constexpr int approvalTries = 5;
    static constexpr qint64 approvalLockMs = 5 * 60 * 1000;
    // An owner's password, or the PIN the owner set, typed at the counter for
    // the action: the approving owner's name, or why not (wrong; locked out
    // for a while after too many wrong tries). Every try is logged.
    Result<QString> approve(StaffAction action, const QString& secret);
    // Milliseconds until approvals open again; 0 when open.
    qint64 approvalLockedFor() const;
    bool hasApprovalPin() const;
    // The owner at the counter sets the PIN (4 to 12 digits, Arabic-Indic
    // allowed); an empty pin removes it. Stored only as its verifier.
    Result<void> setApprovalPin(const QString& pin);
    // Who approved what is being done now (ApprovalScope); empty when nobody.
    QString approver() const { return m_approver; }
    // The largest discount a cashier gives without an approval, in dinars.
    qint64 cashierDiscountLimit() const;
    Result<void> setCashierDiscountLimit(qint64 dinars);
    // Whether the account at the counter gives this discount unaided.
    bool mayDiscount(double dinars) const;
    // Milliseconds since the epoch (the login's time, the lock-out); tests
    // set their own.
    void setClock(std::function<qint64()> nowMs) { m_now = std::move(nowMs); }
    // How hard the PIN's verifier is (tests make it fast).
    void setPinStrength(passwordhasher::Strength strength) { m_pinStrength = strength; }

    // Why nobody can log in although accounts may exist: the accounts file
    // could not be read. Empty when it was read.
    QString accountsProblem() const { return m_accountsProblem; }
    // What the login screen must tell the person in front of it about the
    // stored files behind the login (in Arabic): a damaged accounts file, a
    // damaged preferences file that was kept aside (remembered login and
    // printers forgotten). Empty when all is well.
    QStringList notices() const;

private:
    QList<AccountsFile::Account> m_accounts;
    Preferences& m_prefs;
    QString m_accountsProblem;
    QString m_current;
    QString m_approver;
    std::function<qint64()> m_now;
    passwordhasher::Strength m_pinStrength = passwordhasher::Strength::Interactive;

    friend class ApprovalScope;
};

// While it lives, what is done is approved by that owner: the journal's
// entries made meanwhile carry the name.
class ApprovalScope final {
public:
    ApprovalScope(AuthService& auth, const QString& owner) : m_auth(auth) {
        m_auth.m_approver = owner;
    }
    ~ApprovalScope() { m_auth.m_approver.clear(); }
    ApprovalScope(const ApprovalScope&) = delete;
    ApprovalScope& operator=(const ApprovalScope&) = delete;

private:
    AuthService& m_auth;
};
