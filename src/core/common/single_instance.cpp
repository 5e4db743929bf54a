#include "core/common/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

// What every platform shares; the lock and the channel are in
// single_instance_posix.cpp and single_instance_win.cpp.

SingleInstance::SingleInstance(const QString& dataDir, QObject* parent)
    : QObject(parent), m_dir(dataDir) {}

SingleInstance::~SingleInstance() {
    closeServer();
    releaseLock();
}

QString SingleInstance::serverName(const QString& dataDir) {
    QString canonical = QFileInfo(dataDir).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QDir::cleanPath(QDir(dataDir).absolutePath());
    const QByteArray hash =
        QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex();
    // Short enough that the socket's path fits an address inside a private
    // folder of a long temporary path.
    return u"veltra-cashier-"_s + QString::fromLatin1(hash.left(24));
}

SingleInstance::Outcome SingleInstance::claim(QString* error, bool askToShow) {
    switch (takeLock()) {
    case LockOutcome::Taken:
        listen();
        return Outcome::First;
    case LockOutcome::Held:
        return askToShow ? askRunningToShow() : Outcome::Busy;
    case LockOutcome::CannotCreate:
        if (error)
            *error = u"the lock file cannot be created"_s;
        return Outcome::Failed;
    case LockOutcome::CannotUse:
        break;
    }
    if (error)
        *error = u"the lock file cannot be used"_s;
    return Outcome::Failed;
}
