#pragma once

#include "core/auth/accounts_file.h"

#include <QList>
#include <QString>
#include <QStringList>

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
};
