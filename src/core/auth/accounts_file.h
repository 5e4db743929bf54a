#pragma once

#include "core/auth/staff_role.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The login accounts: a JSON file in the program's configuration folder,
//   {"accounts": [{"name": "...", "verifier": "$argon2id$...", "role": "cashier"}]}
// written only by the veltra-account tool. It never holds a password. An
// account without "role" (every file of the versions before roles) is an
// owner, so nobody is locked out by the upgrade; older versions read the file
// and pass "role" over.
class AccountsFile final {
public:
    struct Account {
        QString name;
        QByteArray verifier;
        StaffRole role = StaffRole::Owner;
    };

    // Thousands of accounts fit; a larger file is refused unread.
    static constexpr qint64 maxBytes = 1024 * 1024;

    // "accounts.json" in the configuration folder of the running application.
    static QString defaultPath();

    // The accounts of the file; an empty list when the file does not exist.
    // nullopt (with the reason in *error) when it exists but cannot be read.
    static std::optional<QList<Account>> read(const QString& path, QString* error = nullptr);

    // Replaces the file atomically, readable by its owner only.
    static bool write(const QString& path, const QList<Account>& accounts,
                      QString* error = nullptr);

    // A user name is usable when it is not empty, has no surrounding blanks
    // (the login form trims what is typed) and no control characters.
    static bool isValidName(const QString& name);
};
