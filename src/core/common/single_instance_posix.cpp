#include "core/common/single_instance.h"

#include "core/common/log.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QSysInfo>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr char kShowRequest[] = "show\n";
constexpr char kShowAnswer[] = "shown\n";
constexpr qsizetype kLineMax = 64;
// How long a later start waits for the running one: it may itself be in the
// middle of starting (lock taken, socket not yet listening).
constexpr int kAnswerWaitMs = 5000;
// How long a connected peer may take to send its line or read the answer.
constexpr int kPeerWaitMs = 1000;

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// A folder only this user can enter: no link, owned by us, no access for
// group or others.
bool isPrivateFolder(const QByteArray& path) {
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 077) == 0;
}

// The answering process runs as this user: another user's socket at our
// name gets no say.
bool peerIsSameUser(int fd) {
    ucred cred{};
    socklen_t size = sizeof(cred);
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 && size == sizeof(cred) &&
           cred.uid == ::geteuid();
}

// The address of a socket path; false when the path does not fit.
bool addressOf(const QByteArray& path, sockaddr_un* address) {
    std::memset(address, 0, sizeof(*address));
    address->sun_family = AF_UNIX;
    if (path.size() >= static_cast<qsizetype>(sizeof(address->sun_path)))
        return false;
    std::memcpy(address->sun_path, path.constData(), static_cast<size_t>(path.size()));
    return true;
}

int localSocket(int flags = 0) {
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | flags, 0);
}

// Waits for fd to become readable (POLLIN) or writable (POLLOUT).
bool waitFor(int fd, short events, int ms) {
    pollfd p{fd, events, 0};
    int r;
    do {
        r = ::poll(&p, 1, ms);
    } while (r < 0 && errno == EINTR);
    return r > 0 && (p.revents & events);
}

bool writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(fd, POLLOUT, kPeerWaitMs))
                return false;
            continue;
        }
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// One line (up to kLineMax bytes, newline included) within the deadline.
QByteArray readLine(int fd, const QDeadlineTimer& deadline) {
    QByteArray line;
    char c = 0;
    while (line.size() < kLineMax && !line.endsWith('\n') &&
           waitFor(fd, POLLIN, static_cast<int>(deadline.remainingTime()))) {
        const ssize_t n = ::recv(fd, &c, 1, MSG_DONTWAIT);
        if (n == 1)
            line.append(c);
        else if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK))
            break;
    }
    return line;
}

// One later start connected to the running one: its line is read as it
// arrives, without holding up the window; silent for too long, it is dropped.
class Peer final : public QObject {
public:
    Peer(int fd, SingleInstance* instance, std::function<void()> onShow)
        : QObject(instance), m_fd(fd), m_onShow(std::move(onShow)) {
        m_readable = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(m_readable, &QSocketNotifier::activated, this, &Peer::read);
        QTimer::singleShot(kPeerWaitMs, this, [this] { deleteLater(); });
    }
    ~Peer() override { ::close(m_fd); }

private:
    void read() {
        char chunk[kLineMax];
        const ssize_t n = ::recv(m_fd, chunk, sizeof(chunk), MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (n > 0)
            m_line.append(chunk, n);
        if (n > 0 && !m_line.contains('\n') && m_line.size() < kLineMax)
            return;
        if (m_line == kShowRequest) {
            m_onShow();
            writeAll(m_fd, kShowAnswer, sizeof(kShowAnswer) - 1);
        }
        // Once answered (or not understood) the peer is done with.
        m_readable->setEnabled(false);
        deleteLater();
    }

    int m_fd;
    QSocketNotifier* m_readable = nullptr;
    std::function<void()> m_onShow;
    QByteArray m_line;
};

} // namespace

QString SingleInstance::socketFolder() {
    // The user's runtime folder when it is really theirs; otherwise a folder
    // of our own in the temporary folder, made private and checked, since
    // any user may create names there first.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && isPrivateFolder(runtime))
        return QFile::decodeName(runtime);
    const QByteArray own = QFile::encodeName(
        QDir(QDir::tempPath()).filePath(u"veltra-cashier-"_s + QString::number(::geteuid())));
    ::mkdir(own.constData(), 0700);
    if (isPrivateFolder(own))
        return QFile::decodeName(own);
    return {};
}

QString SingleInstance::socketPath(const QString& dataDir) {
    const QString folder = socketFolder();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(serverName(dataDir));
}

// The lock is the system's lock on the open lock file: held while this
// process runs, let go by the system however the process ends, so a crashed
// run's file keeps nobody out. Nothing is flushed to disk for it.
SingleInstance::LockOutcome SingleInstance::takeLock() {
    const QByteArray path = QFile::encodeName(QDir(m_dir).filePath(lockFileName));
    // The holder before us removes the file while it still holds the lock: a
    // lock taken on a file no longer at that path is tried again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Never through a link: one put in its place is removed, its target
        // left alone.
        int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0 && errno == ELOOP && ::unlink(path.constData()) == 0)
            fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return LockOutcome::CannotCreate;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const bool held = errno == EWOULDBLOCK;
            ::close(fd);
            return held ? LockOutcome::Held : LockOutcome::CannotUse;
        }
        struct stat opened {};
        struct stat named {};
        if (::fstat(fd, &opened) == 0 && ::stat(path.constData(), &named) == 0 &&
            opened.st_dev == named.st_dev && opened.st_ino == named.st_ino) {
            // Who holds it, for a person looking at the folder, in the lines
            // Qt's own lock files use.
            const QByteArray who = QByteArray::number(QCoreApplication::applicationPid()) + '\n' +
                                   QCoreApplication::applicationName().toUtf8() + '\n' +
                                   QSysInfo::machineHostName().toUtf8() + '\n';
            if (::ftruncate(fd, 0) != 0 ||
                ::write(fd, who.constData(), static_cast<size_t>(who.size())) < 0)
                qCWarning(lcUi).noquote() << u"⚠️ lock file not written: "_s + systemError();
            m_lockFd = fd;
            m_lockPath = path;
            return LockOutcome::Taken;
        }
        ::close(fd);
    }
    return LockOutcome::CannotUse;
}

void SingleInstance::releaseLock() {
    if (m_lockFd < 0)
        return;
    // Removed while still held, so no later start takes a lock on a file
    // that is about to go.
    ::unlink(m_lockPath.constData());
    ::close(m_lockFd);
    m_lockFd = -1;
}

void SingleInstance::listen() {
    const QString path = socketPath(m_dir);
    const auto refuse = [&path](const QString& why) {
        qCWarning(lcUi).noquote() << u"⚠️ single instance socket not listening: "_s + path +
                                         u": "_s + why;
    };
    if (path.isEmpty())
        return refuse(u"no private folder for the socket"_s);
    // Bound in a folder of the user's alone, made the user's alone, and only
    // then moved to its name: no other user can connect to it in between.
    QByteArray privateDir =
        QFile::encodeName(QDir(QFileInfo(path).absolutePath()).filePath(u".veltra-XXXXXX"_s));
    if (::mkdtemp(privateDir.data()) == nullptr)
        return refuse(systemError());
    const QByteArray bound = privateDir + "/socket";
    const QByteArray target = QFile::encodeName(path);
    // Later starts connect by the final name, so it must fit an address too;
    // the address kept for bind is the private one.
    sockaddr_un address;
    if (!addressOf(target, &address) || !addressOf(bound, &address)) {
        ::rmdir(privateDir.constData());
        return refuse(u"the path is too long"_s);
    }
    const int fd = localSocket(SOCK_NONBLOCK);
    const bool ok = fd >= 0 &&
                    ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0 &&
                    ::chmod(bound.constData(), S_IRUSR | S_IWUSR) == 0 && ::listen(fd, 8) == 0 &&
                    // The lock is ours, so a socket of that name is a crashed run's.
                    ::rename(bound.constData(), target.constData()) == 0;
    const QString why = ok ? QString() : systemError();
    ::unlink(bound.constData());
    ::rmdir(privateDir.constData());
    if (!ok) {
        if (fd >= 0)
            ::close(fd);
        return refuse(why);
    }
    m_serverFd = fd;
    m_socketPath = path;
    m_incoming = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_incoming, &QSocketNotifier::activated, this, &SingleInstance::answer);
}

void SingleInstance::answer() {
    for (;;) {
        const int peer = ::accept4(m_serverFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (peer < 0)
            return;
        if (!peerIsSameUser(peer)) {
            ::close(peer);
            continue;
        }
        new Peer(peer, this, [this] {
            qCInfo(lcUi).noquote() << u"🪟 another start asked for this window"_s;
            Q_EMIT activationRequested();
        });
    }
}

void SingleInstance::closeServer() {
    if (m_serverFd < 0)
        return;
    delete m_incoming;
    m_incoming = nullptr;
    ::close(m_serverFd);
    m_serverFd = -1;
    QFile::remove(m_socketPath);
}

SingleInstance::Outcome SingleInstance::askRunningToShow() const {
    sockaddr_un address;
    const QString path = socketPath(m_dir);
    if (path.isEmpty() || !addressOf(QFile::encodeName(path), &address))
        return Outcome::Busy;
    const QDeadlineTimer deadline(kAnswerWaitMs);
    while (!deadline.hasExpired()) {
        const int fd = localSocket();
        if (fd < 0)
            return Outcome::Busy;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0) {
            Outcome outcome = Outcome::Busy;
            if (peerIsSameUser(fd) && writeAll(fd, kShowRequest, sizeof(kShowRequest) - 1) &&
                readLine(fd, deadline) == kShowAnswer)
                outcome = Outcome::HandedOver;
            ::close(fd);
            return outcome;
        }
        ::close(fd);
        QThread::msleep(100);
    }
    return Outcome::Busy;
}
