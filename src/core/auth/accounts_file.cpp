#include "core/auth/accounts_file.h"
#include "core/common/private_folder.h"
#include "core/storage/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

QString AccountsFile::defaultPath() {
#ifdef Q_OS_WIN
    // %APPDATA%\Veltra\VeltraCashier: the accounts follow the Windows user.
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
#else
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
#endif
    return QDir(dir).filePath(u"accounts.json"_s);
}

std::optional<QList<AccountsFile::Account>> AccountsFile::read(const QString& path,
                                                               QString* error) {
    auto fail = [error](const QString& why) -> std::optional<QList<Account>> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return QList<Account>{};
    // Judged before a byte is read: a pipe would hold the start, a huge file
    // would be read whole into memory.
    if (!info.isFile())
        return fail(u"not a regular file"_s);
    if (info.size() > maxBytes)
        return fail(u"%1 bytes, larger than any accounts file"_s.arg(info.size()));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(parseError.errorString());
    const QJsonValue list = doc.object().value(u"accounts"_s);
    if (!list.isArray())
        return fail(u"no \"accounts\" list"_s);
    QList<Account> accounts;
    for (const QJsonValue& v : list.toArray()) {
        const QJsonObject o = v.toObject();
        const QJsonValue name = o.value(u"name"_s);
        const QJsonValue verifier = o.value(u"verifier"_s);
        if (!name.isString() || !verifier.isString())
            return fail(u"an account without a name or a verifier"_s);
        StaffRole role = StaffRole::Owner;
        if (o.contains(u"role"_s)) {
            const QJsonValue text = o.value(u"role"_s);
            const auto known = text.isString() ? staffrole::parse(text.toString()) : std::nullopt;
            // A role this version does not know gets no more than a cashier's rights.
            if (!text.isString())
                return fail(u"an account whose role is not a text"_s);
            role = known.value_or(StaffRole::Cashier);
        }
        accounts.append({name.toString(), verifier.toString().toUtf8(), role});
    }
    return accounts;
}

bool AccountsFile::write(const QString& path, const QList<Account>& accounts, QString* error) {
    QJsonArray list;
    for (const Account& a : accounts)
        list.append(QJsonObject{{u"name"_s, a.name},
                                {u"verifier"_s, QString::fromUtf8(a.verifier)},
                                {u"role"_s, staffrole::name(a.role)}});
    const QByteArray bytes = QJsonDocument(QJsonObject{{u"accounts"_s, list}}).toJson();

    // The tool may be the first to make the configuration folder.
    privatefolder::make(QFileInfo(path).absolutePath());
    return atomicfile::writeFile(path, bytes, error);
}

bool AccountsFile::isValidName(const QString& name) {
    if (name.isEmpty() || name.trimmed() != name)
        return false;
    for (const QChar c : name)
        if (c.category() == QChar::Other_Control)
            return false;
    return true;
}
