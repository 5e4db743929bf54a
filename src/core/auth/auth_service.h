#pragma once

#include "core/auth/accounts_file.h"

#include <QList>
#include <QString>

#include <memory>

class Preferences;

// Checks user names and passwords against the configured accounts and keeps
// the remembered login in the preferences store.
class AuthService final {
public:
    // accounts: read once at start; preferences: where the login is remembered.
    AuthService(QList<AccountsFile::Account> accounts, Preferences& preferences);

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
    bool isLoggedIn() const;

private:
    QList<AccountsFile::Account> m_accounts;
    Preferences& m_prefs;
};
