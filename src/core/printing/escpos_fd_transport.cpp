#include "core/printing/escpos_fd_transport.h"

#include "core/printing/print_error.h"

#include <optional>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

const QString kTimedOut = u"انتهت مهلة الاتصال بالطابعة"_s;
const QString kBroken = u"انقطع الاتصال بالطابعة أثناء الطباعة"_s;

} // namespace

#ifdef Q_OS_UNIX

namespace {

int msecLeft(const QDeadlineTimer& deadline) {
    return int(std::clamp<qint64>(deadline.remainingTime(), 0, 60'000));
}

#ifdef POLLRDHUP
constexpr short kHungUp = POLLRDHUP;
#else
constexpr short kHungUp = 0;
#endif

// Whether poll's answer says the connection has gone: an error, a hang-up, or
// the peer closing its side (a printer never does that while it prints).
bool gone(const pollfd& p) {
    return p.revents & (POLLERR | POLLHUP | POLLNVAL | kHungUp);
}

// Waits for `events` on fd; false when the deadline passed first. A
// connection that broke meanwhile throws at once rather than at the deadline.
bool waitFor(int fd, short events, const QDeadlineTimer& deadline) {
    for (;;) {
        pollfd p{fd, short(events | kHungUp), 0};
        const int n = ::poll(&p, 1, msecLeft(deadline));
        if (n > 0 && gone(p) && !(p.revents & events & POLLIN))
            throw PrintError(kBroken);
        if (n > 0)
            return true;
        if (n == 0)
            return false;
        if (errno != EINTR)
            return true; // the call that follows reports the error
    }
}

// Waits up to `ms` for the connection to break; true when it did.
bool brokeWithin(int fd, int ms) {
    pollfd p{fd, kHungUp, 0};
    int n = 0;
    do {
        n = ::poll(&p, 1, ms);
    } while (n < 0 && errno == EINTR);
    return n > 0 && gone(p);
}

// One write; on a socket without SIGPIPE, which would end the program when
// the printer has gone.
ssize_t put(int fd, const char* data, size_t size) {
#ifdef MSG_NOSIGNAL
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n >= 0 || errno != ENOTSOCK)
        return n;
#endif
    return ::write(fd, data, size);
}

// Writes the whole of data as the printer takes it; with `renew`, the
// deadline starts again after every write that took bytes.
void writeAll(int fd, const QByteArray& data, QDeadlineTimer& deadline,
              std::optional<std::chrono::milliseconds> renew) {
    qsizetype done = 0;
    while (done < data.size()) {
        if (!waitFor(fd, POLLOUT, deadline))
            throw PrintError(kTimedOut);
        const ssize_t n = put(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            continue;
        if (n <= 0)
            throw PrintError(kBroken);
        done += n;
        if (renew)
            deadline.setRemainingTime(*renew);
    }
}

} // namespace

EscPosFdTransport::~EscPosFdTransport() {
    if (m_fd >= 0)
        ::close(m_fd);
}

void EscPosFdTransport::send(const QByteArray& data, const QDeadlineTimer& deadline) {
    QDeadlineTimer until = deadline;
    writeAll(m_fd, data, until, std::nullopt);
}

void EscPosFdTransport::sendAll(const QByteArray& data, std::chrono::milliseconds stallLimit) {
    // The limit runs from the last byte the printer took, so a long receipt
    // on a slow printer is not cut short, while one that takes nothing fails.
    QDeadlineTimer stall(stallLimit);
    writeAll(m_fd, data, stall, stallLimit);
    // Until the peer has taken the last bytes the receipt may still be lost.
    qint64 left = unsent();
    while (left > 0) {
        if (stall.hasExpired())
            throw PrintError(kTimedOut);
        if (brokeWithin(m_fd, 5))
            throw PrintError(kBroken);
        const qint64 now = unsent();
        if (now < left)
            stall.setRemainingTime(stallLimit);
        left = now;
    }
}

std::optional<unsigned char> EscPosFdTransport::readByte(const QDeadlineTimer& deadline) {
    for (;;) {
        if (!waitFor(m_fd, POLLIN, deadline))
            return std::nullopt;
        unsigned char b = 0;
        const ssize_t n = ::read(m_fd, &b, 1);
        if (n == 1)
            return b;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            if (deadline.hasExpired())
                return std::nullopt;
            continue;
        }
        return std::nullopt; // closed, or no way back from the printer
    }
}

void EscPosFdTransport::discardInput() {
    char buffer[64];
    for (int i = 0; i < 16; ++i) {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, 0) <= 0 || !(p.revents & POLLIN))
            return;
        if (::read(m_fd, buffer, sizeof buffer) <= 0)
            return;
    }
}

#else

EscPosFdTransport::~EscPosFdTransport() = default;

void EscPosFdTransport::send(const QByteArray&, const QDeadlineTimer&) {
    throw PrintError(kBroken);
}

void EscPosFdTransport::sendAll(const QByteArray&, std::chrono::milliseconds) {
    throw PrintError(kBroken);
}

std::optional<unsigned char> EscPosFdTransport::readByte(const QDeadlineTimer&) {
    return std::nullopt;
}

void EscPosFdTransport::discardInput() {}

#endif
