// veltra-account: manages the cashier's login accounts.
//   veltra-account add NAME [--role owner|cashier]
//                                create or replace NAME; asks for the password.
//                                A new account is an owner unless told; a
//                                replaced one keeps its role unless told.
//   veltra-account remove NAME
//   veltra-account list          one name a line, cashiers marked "(cashier)"
// The password is read twice without echo from a terminal, or once (one line)
// from standard input otherwise. Only its Argon2id verifier is stored.
#include "core/auth/accounts_file.h"
#include "core/auth/password_hasher.h"
#include "core/common/app_identity.h"

#include <QCoreApplication>
#include <QStringList>

#include "console_echo.h"

#include <sodium.h>

#include <cctype>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>

namespace {

int usage() {
    std::cerr << "usage: veltra-account add NAME [--role owner|cashier] | remove NAME | list\n";
    return 2;
}

// One line from standard input, without its line end; echo is off while a
// terminal is read. False at end of input.
bool readLine(const char* prompt, std::string& out) {
    const bool tty = inputIsTerminal();
    bool ok = false;
    if (tty) {
        std::cerr << prompt << std::flush;
        const EchoOff quiet;
        ok = static_cast<bool>(std::getline(std::cin, out));
    } else {
        ok = static_cast<bool>(std::getline(std::cin, out));
    }
    if (tty)
        std::cerr << '\n';
    if (!out.empty() && out.back() == '\r')
        out.pop_back();
    return ok;
}

// The zeroing must come before clear(), which sets the size to 0. sodium_memzero() is used because
// a plain memset() on memory that is not read again may be optimized away.
void wipe(std::string& s) {
    if (!s.empty())
        sodium_memzero(s.data(), s.size());
    s.clear();
}

// Ends the program if the file cannot be read, so add() and remove() never go on to write a list
// that lacks the accounts already there.
QList<AccountsFile::Account> loadOrExit(const QString& path) {
    QString error;
    const auto accounts = AccountsFile::read(path, &error);
    if (!accounts) {
        std::cerr << "veltra-account: cannot read " << path.toStdString() << ": "
                  << error.toStdString() << '\n';
        std::exit(1);
    }
    return *accounts;
}

int save(const QString& path, const QList<AccountsFile::Account>& accounts) {
    QString error;
    if (!AccountsFile::write(path, accounts, &error)) {
        std::cerr << "veltra-account: cannot write " << path.toStdString() << ": "
                  << error.toStdString() << '\n';
        return 1;
    }
    return 0;
}

int add(const QString& path, const QString& name, std::optional<StaffRole> role) {
    if (!AccountsFile::isValidName(name)) {
        std::cerr << "veltra-account: a name must not be empty, start or end with a blank, "
                     "or hold control characters\n";
        return 2;
    }
    auto accounts = loadOrExit(path);
    std::string password;
    if (!readLine("Password: ", password) || password.empty()) {
        wipe(password);
        std::cerr << "veltra-account: an empty password is not accepted\n";
        return 1;
    }
    // The login form trims what is typed, so such a password could never match.
    if (std::isspace(static_cast<unsigned char>(password.front())) ||
        std::isspace(static_cast<unsigned char>(password.back()))) {
        wipe(password);
        std::cerr << "veltra-account: a password must not start or end with a blank\n";
        return 1;
    }
    if (inputIsTerminal()) {
        std::string again;
        readLine("Password again: ", again);
        const bool same = again == password;
        wipe(again);
        if (!same) {
            wipe(password);
            std::cerr << "veltra-account: the passwords differ\n";
            return 1;
        }
    }
    const QByteArray verifier = passwordhasher::makeVerifier(QByteArray::fromStdString(password));
    wipe(password);
    if (verifier.isEmpty()) {
        std::cerr << "veltra-account: hashing failed\n";
        return 1;
    }
    bool replaced = false;
    for (auto& a : accounts)
        if (a.name == name) {
            a.verifier = verifier;
            a.role = role.value_or(a.role);
            replaced = true;
        }
    if (!replaced)
        accounts.append({name, verifier, role.value_or(StaffRole::Owner)});
    if (const int rc = save(path, accounts))
        return rc;
    std::cout << (replaced ? "replaced " : "added ") << name.toStdString() << '\n';
    return 0;
}

int remove(const QString& path, const QString& name) {
    auto accounts = loadOrExit(path);
    const auto removed =
        accounts.removeIf([&](const AccountsFile::Account& a) { return a.name == name; });
    // No match means the file is not written at all.
    if (removed == 0) {
        std::cerr << "veltra-account: no account " << name.toStdString() << '\n';
        return 1;
    }
    if (const int rc = save(path, accounts))
        return rc;
    std::cout << "removed " << name.toStdString() << '\n';
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    appidentity::apply();
    const QStringList args = QCoreApplication::arguments().mid(1);
    const QString path = AccountsFile::defaultPath();
    if (args.size() == 1 && args[0] == QLatin1String("list")) {
        for (const auto& a : loadOrExit(path))
            std::cout << a.name.toStdString() << (a.role == StaffRole::Cashier ? " (cashier)" : "")
                      << '\n';
        return 0;
    }
    if (args.size() == 2 && args[0] == QLatin1String("add"))
        return add(path, args[1], std::nullopt);
    if (args.size() == 4 && args[0] == QLatin1String("add") && args[2] == QLatin1String("--role")) {
        const auto role = staffrole::parse(args[3]);
        if (!role) {
            std::cerr << "veltra-account: a role is owner or cashier\n";
            return 2;
        }
        return add(path, args[1], role);
    }
    if (args.size() == 2 && args[0] == QLatin1String("remove"))
        return remove(path, args[1]);
    return usage();
}
