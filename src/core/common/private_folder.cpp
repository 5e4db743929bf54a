#include "core/common/private_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace privatefolder {

bool make(const QString& path) {
    constexpr auto ownerOnly =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    const QString full = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // The missing folders, from the deepest up to the first that exists.
    QStringList missing;
    for (QString p = full; !QFileInfo::exists(p) && !QFileInfo(p).isSymLink();) {
        missing.prepend(p);
        const QString up = QFileInfo(p).absolutePath();
        if (up == p)
            break;
        p = up;
    }
    for (const QString& p : std::as_const(missing)) {
        if (!QDir().mkdir(p, ownerOnly) && !QFileInfo(p).isDir())
            return false;
        QFile::setPermissions(p, ownerOnly);
    }
    return QFileInfo(full).isDir();
}

} // namespace privatefolder
