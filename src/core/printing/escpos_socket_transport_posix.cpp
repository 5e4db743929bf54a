/*
 * Opens the TCP connection and tells how many sent bytes are still outstanding; writing, reading
 * and closing come from the base class, which works on m_fd. open() looks the host up and tries
 * its addresses in turn under one deadline until one connects. unsent() feeds the wait at the end
 * of the base's sendAll(), so it has a meaning only after open() has succeeded.
 */
#include "core/printing/escpos_socket_transport.h"

#include "core/printing/host_lookup.h"
#include "core/printing/print_error.h"

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <linux/sockios.h>
#endif

#include <chrono>
#include <memory>

using namespace Qt::StringLiterals;

EscPosSocketTransport::EscPosSocketTransport(QString host, int port)
    : m_host(std::move(host)), m_port(port) {}

#ifdef Q_OS_UNIX

namespace {

// Connects one address without blocking past the deadline; the socket or -1.
int connectOne(const addrinfo* ai, const QDeadlineTimer& deadline, bool* timedOut) {
    // Non-blocking from the start, so connect() returns at once and poll() does the waiting,
    // bounded by the deadline.
    const int fd =
        ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
    if (fd < 0)
        return -1;
    if (::connect(fd, ai->ai_addr, ai->ai_addrlen) == 0)
        return fd;
    if (errno != EINPROGRESS) {
        ::close(fd);
        return -1;
    }
    pollfd p{fd, POLLOUT, 0};
    int n = 0;
    do {
        n = ::poll(&p, 1, int(std::clamp<qint64>(deadline.remainingTime(), 0, 60'000)));
    } while (n < 0 && errno == EINTR);
    // A refused connection wakes poll() too; SO_ERROR tells it from one that was made.
    int error = 0;
    socklen_t len = sizeof error;
    if (n == 0) {
        *timedOut = true;
    } else if (n > 0 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0) {
        return fd;
    }
    ::close(fd);
    return -1;
}

} // namespace

void EscPosSocketTransport::open(const QDeadlineTimer& deadline) {
    addrinfo hints{};
    // IPv4 and IPv6 are both accepted; AI_NUMERICSERV fits the port, which is passed as digits.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    const QByteArray host = m_host.toUtf8();
    const QByteArray port = QByteArray::number(m_port);
    bool lookupTimedOut = false;
    addrinfo* found = lookUpHost(host, port, hints, deadline, &lookupTimedOut);
    if (lookupTimedOut)
        throw PrintError(u"انتهت مهلة الاتصال بالطابعة"_s);
    if (!found)
        throw PrintError(u"تعذر العثور على الطابعة: "_s + m_host);
    // Frees the whole chain on every way out, the throw below included.
    std::unique_ptr<addrinfo, void (*)(addrinfo*)> list(found, ::freeaddrinfo);
    bool timedOut = false;
    // A refused address leads on to the next, but if the first of two uses up the time, the second
    // is not tried and the timeout is reported.
    for (const addrinfo* ai = found; ai && !deadline.hasExpired(); ai = ai->ai_next) {
        m_fd = connectOne(ai, deadline, &timedOut);
        if (m_fd >= 0)
            break;
    }
    if (m_fd < 0)
        throw PrintError(timedOut || deadline.hasExpired() ? u"انتهت مهلة الاتصال بالطابعة"_s
                                                           : u"تعذر الاتصال بالطابعة"_s);
    // Status queries are a few bytes each and wait for their answer.
    const int on = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

qint64 EscPosSocketTransport::unsent() const {
#ifdef Q_OS_LINUX
    // SIOCOUTQ counts the bytes the peer has not acknowledged; if the call fails, the 0 below ends
    // the wait in sendAll().
    int queued = 0;
    if (::ioctl(m_fd, SIOCOUTQ, &queued) == 0)
        return queued;
#endif
    return 0;
}

#else

void EscPosSocketTransport::open(const QDeadlineTimer&) {
    throw PrintError(u"الطباعة الحرارية عبر الشبكة غير متاحة على هذا النظام بعد"_s);
}

qint64 EscPosSocketTransport::unsent() const {
    return 0;
}

#endif
