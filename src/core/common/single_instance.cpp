#include "core/common/single_instance.h"

#include "core/common/log.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

constexpr char kShowRequest[] = "show\n";
constexpr char kShowAnswer[] = "shown\n";
// How long a later start waits for the running one: it may itself be in the
// middle of starting (lock taken, socket not yet listening).
constexpr int kAnswerWaitMs = 5000;

} // namespace

SingleInstance::SingleInstance(const QString& dataDir, QObject* parent)
    : QObject(parent), m_dir(dataDir) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::serverName(const QString& dataDir) {
    QString canonical = QFileInfo(dataDir).canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QDir::cleanPath(QDir(dataDir).absolutePath());
    const QByteArray hash =
        QCryptographicHash::hash(canonical.toUtf8(), QCryptographicHash::Sha256).toHex();
    return u"veltra-cashier-"_s + QString::fromLatin1(hash.left(32));
}

SingleInstance::Outcome SingleInstance::claim(QString* error, bool askToShow) {
    m_lock = std::make_unique<QLockFile>(QDir(m_dir).filePath(lockFileName));
    // A live holder keeps the lock however long it runs; a lock left by a
    // crashed run is recognised by its dead process id and taken over.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0)) {
        listen();
        return Outcome::First;
    }
    if (m_lock->error() == QLockFile::LockFailedError)
        return askToShow ? askRunningToShow() : Outcome::Busy;
    if (error) {
        *error = m_lock->error() == QLockFile::PermissionError
                     ? u"the lock file cannot be created"_s
                     : u"the lock file cannot be used"_s;
    }
    return Outcome::Failed;
}

void SingleInstance::listen() {
    const QString name = serverName(m_dir);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // The lock is ours, so a socket file of that name is a crashed run's.
    QLocalServer::removeServer(name);
    if (!m_server->listen(name)) {
        qCWarning(lcUi).noquote() << u"⚠️ single instance socket not listening: "_s +
                                         m_server->errorString();
        return;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::answer);
}

void SingleInstance::answer() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine())
                return;
            const QByteArray line = socket->readLine(64);
            if (line == kShowRequest) {
                qCInfo(lcUi).noquote() << u"🪟 another start asked for this window"_s;
                Q_EMIT activationRequested();
                socket->write(kShowAnswer);
                socket->flush();
            }
            socket->disconnectFromServer();
        });
    }
}

SingleInstance::Outcome SingleInstance::askRunningToShow() const {
    const QString name = serverName(m_dir);
    const QDeadlineTimer deadline(kAnswerWaitMs);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(name);
        if (socket.waitForConnected(500)) {
            socket.write(kShowRequest);
            socket.waitForBytesWritten(1000);
            while (!socket.canReadLine() &&
                   socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            }
            if (socket.readLine(64) == kShowAnswer)
                return Outcome::HandedOver;
            return Outcome::Busy;
        }
        QThread::msleep(100);
    }
    return Outcome::Busy;
}
