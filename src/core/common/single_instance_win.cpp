#include "core/common/single_instance.h"

#include "core/common/log.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSysInfo>
#include <QThread>
#include <QTimer>

#include <memory>

#include <windows.h>
// ConvertSidToStringSidW
#include <sddl.h>

using namespace Qt::StringLiterals;

namespace {

constexpr char kShowRequest[] = "show\n";
constexpr char kShowAnswer[] = "shown\n";
constexpr qsizetype kLineMax = 64;
// How long a later start waits for the running one: it may itself be in the
// middle of starting (lock taken, pipe not yet listening).
constexpr int kAnswerWaitMs = 5000;
// How long a connected peer may take to send its line or read the answer.
constexpr int kPeerWaitMs = 1000;

struct HandleCloser {
    void operator()(void* handle) const {
        if (handle)
            ::CloseHandle(handle);
    }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// The user a process runs as, as a SID string; empty when it cannot be read.
QString processUser(HANDLE process) {
    HANDLE rawToken = nullptr;
    if (!::OpenProcessToken(process, TOKEN_QUERY, &rawToken))
        return {};
    const Handle token(rawToken);
    DWORD size = 0;
    ::GetTokenInformation(rawToken, TokenUser, nullptr, 0, &size);
    if (size == 0)
        return {};
    QByteArray buffer(static_cast<qsizetype>(size), '\0');
    if (!::GetTokenInformation(rawToken, TokenUser, buffer.data(), size, &size))
        return {};
    const auto* user = reinterpret_cast<const TOKEN_USER*>(buffer.constData());
    LPWSTR text = nullptr;
    if (!::ConvertSidToStringSidW(user->User.Sid, &text))
        return {};
    const QString sid = QString::fromWCharArray(text);
    ::LocalFree(text);
    return sid;
}

// The pipe's server runs as this user: another user's pipe at our name gets
// no say.
bool serverIsSameUser(const QLocalSocket& socket) {
    ULONG pid = 0;
    if (!::GetNamedPipeServerProcessId(reinterpret_cast<HANDLE>(socket.socketDescriptor()), &pid))
        return false;
    const Handle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!process)
        return false;
    const QString theirs = processUser(process.get());
    return !theirs.isEmpty() && theirs == processUser(::GetCurrentProcess());
}

QString lastError() {
    return QString::number(::GetLastError());
}

} // namespace

QString SingleInstance::socketFolder() {
    return {};
}

QString SingleInstance::socketPath(const QString& dataDir) {
    return serverName(dataDir);
}

// The lock is the open lock file itself, shared with nobody: a later start
// cannot open it while this process runs, and the system closes (and so
// deletes) it however the process ends.
SingleInstance::LockOutcome SingleInstance::takeLock() {
    const QString path = QDir::toNativeSeparators(QDir(m_dir).filePath(lockFileName));
    HANDLE handle = ::CreateFileW(reinterpret_cast<LPCWSTR>(path.utf16()),
                                  GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD err = ::GetLastError();
        if (err == ERROR_SHARING_VIOLATION || err == ERROR_ACCESS_DENIED)
            return LockOutcome::Held;
        return LockOutcome::CannotCreate;
    }
    // Who holds it, in the lines Qt's own lock files use.
    const QByteArray who = QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
                           QCoreApplication::applicationName().toUtf8() + '\n' +
                           QSysInfo::machineHostName().toUtf8() + '\n';
    DWORD written = 0;
    if (!::SetEndOfFile(handle) ||
        !::WriteFile(handle, who.constData(), static_cast<DWORD>(who.size()), &written, nullptr))
        qCWarning(lcUi).noquote() << u"⚠️ lock file not written: "_s + lastError();
    m_lockHandle = handle;
    return LockOutcome::Taken;
}

void SingleInstance::releaseLock() {
    if (!m_lockHandle)
        return;
    ::CloseHandle(m_lockHandle);
    m_lockHandle = nullptr;
}

void SingleInstance::listen() {
    auto* server = new QLocalServer(this);
    // The pipe's access list names this user alone.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(serverName(m_dir))) {
        qCWarning(lcUi).noquote() << u"⚠️ single instance pipe not listening: "_s +
                                         serverName(m_dir) + u": "_s + server->errorString();
        delete server;
        return;
    }
    m_server = server;
    connect(server, &QLocalServer::newConnection, this, &SingleInstance::answer);
}

void SingleInstance::answer() {
    while (m_server && m_server->hasPendingConnections()) {
        QLocalSocket* peer = m_server->nextPendingConnection();
        auto line = std::make_shared<QByteArray>();
        // Silent for too long, the peer is dropped.
        QTimer::singleShot(kPeerWaitMs, peer, [peer] { peer->abort(); });
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        connect(peer, &QLocalSocket::readyRead, this, [this, peer, line] {
            line->append(peer->read(kLineMax - line->size()));
            if (!line->contains('\n') && line->size() < kLineMax)
                return;
            if (*line == kShowRequest) {
                qCInfo(lcUi).noquote() << u"🪟 another start asked for this window"_s;
                Q_EMIT activationRequested();
                peer->write(kShowAnswer, sizeof(kShowAnswer) - 1);
                peer->flush();
            }
            peer->disconnectFromServer();
        });
    }
}

void SingleInstance::closeServer() {
    delete m_server;
    m_server = nullptr;
}

SingleInstance::Outcome SingleInstance::askRunningToShow() const {
    const QDeadlineTimer deadline(kAnswerWaitMs);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(serverName(m_dir));
        if (socket.waitForConnected(static_cast<int>(deadline.remainingTime()))) {
            if (!serverIsSameUser(socket))
                return Outcome::Busy;
            socket.write(kShowRequest, sizeof(kShowRequest) - 1);
            if (!socket.waitForBytesWritten(kPeerWaitMs))
                return Outcome::Busy;
            QByteArray line;
            while (!line.contains('\n') && line.size() < kLineMax &&
                   socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
                line.append(socket.read(kLineMax - line.size()));
            return line == kShowAnswer ? Outcome::HandedOver : Outcome::Busy;
        }
        QThread::msleep(100);
    }
    return Outcome::Busy;
}
