#pragma once

#include "core/branches/pg_session.h"

#include <QString>

#include <optional>

class Preferences;

// The optional "المكتب الرئيسي" settings: the server this branch sends its
// journal to, and its branch name there. Kept in the preferences under
// "headOffice.*"; the password is not among them (HeadOfficePassword).
struct HeadOfficeSettings {
    PgServer server;
    QString branch;

    // A server is set: the owner's page is offered.
    bool hasServer() const { return !server.host.trimmed().isEmpty(); }
    // Everything the sender needs.
    bool canSend() const {
        return hasServer() && !server.database.isEmpty() && !server.user.isEmpty() &&
               !branch.trimmed().isEmpty();
    }

    static HeadOfficeSettings load(const Preferences& prefs);
    void save(Preferences& prefs) const;

    static const QStringList& tlsModes();

    friend bool operator==(const HeadOfficeSettings&, const HeadOfficeSettings&) = default;
};

// The server password in a file of its own that only the owner's account
// may read (0600), written atomically; never logged, never shown.
class HeadOfficePassword {
public:
    static inline const QString fileName = QStringLiteral("head-office-password");

    explicit HeadOfficePassword(QString path) : m_path(std::move(path)) {}

    QString path() const { return m_path; }
    // Empty when no password is kept; nullopt with a reason when the file
    // is there and cannot be read.
    std::optional<QString> read(QString* error = nullptr) const;
    bool write(const QString& password, QString* error = nullptr) const;
    bool remove() const;

private:
    QString m_path;
};
