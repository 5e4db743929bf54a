/*
 * Carries the printer's bytes over a Winsock socket, replacing the base class's descriptor calls
 * with its own. open() starts Winsock, looks the host up and keeps the first address that
 * connects; the other calls work on that socket, so they must come after it. The socket is
 * non-blocking, and each wait goes through WSAPoll with a time limit. sendAll() first hands over
 * the data, then watches unsent() until the printer has acknowledged it or progress stalls.
 */
#include "core/printing/escpos_socket_transport.h"

#include "core/printing/host_lookup.h"
#include "core/printing/print_error.h"

#include <algorithm>
#include <chrono>
#include <memory>

// Winsock first: the others build on its types.
#include <winsock2.h>
#include <ws2tcpip.h>

using namespace Qt::StringLiterals;

namespace {

const QString kTimedOut = u"انتهت مهلة الاتصال بالطابعة"_s;
const QString kBroken = u"انقطع الاتصال بالطابعة أثناء الطباعة"_s;

void startWinsock() {
    // Workers may open connections at the same moment; the flag lets one of them start Winsock
    // while the others wait for it.
    static std::once_flag once;
    std::call_once(once, [] {
        WSADATA data{};
        ::WSAStartup(MAKEWORD(2, 2), &data);
    });
}

// Kept at 0 or above because WSAPoll takes a negative timeout as no limit; 90,000 ms left is cut
// to 60,000.
int msecLeft(const QDeadlineTimer& deadline) {
    return int(std::clamp<qint64>(deadline.remainingTime(), 0, 60'000));
}

// False only when the time ran out. A hang-up counts as ready, so the send or recv after it meets
// the failure.
bool waitFor(SOCKET s, short events, const QDeadlineTimer& deadline) {
    WSAPOLLFD p{s, events, 0};
    const int n = ::WSAPoll(&p, 1, msecLeft(deadline));
    return n != 0; // an error is reported by the call that follows
}

SOCKET connectOne(const addrinfo* ai, const QDeadlineTimer& deadline, bool* timedOut) {
    const SOCKET s = ::socket(ai->ai_family, ai->ai_socktype, ai->ai_protocol);
    if (s == INVALID_SOCKET)
        return INVALID_SOCKET;
    u_long nonBlocking = 1;
    ::ioctlsocket(s, FIONBIO, &nonBlocking);
    if (::connect(s, ai->ai_addr, static_cast<int>(ai->ai_addrlen)) == 0)
        return s;
    // WSAEWOULDBLOCK means the connection is under way; other errors end this address at once.
    if (::WSAGetLastError() != WSAEWOULDBLOCK) {
        ::closesocket(s);
        return INVALID_SOCKET;
    }
    WSAPOLLFD p{s, POLLWRNORM, 0};
    const int n = ::WSAPoll(&p, 1, msecLeft(deadline));
    // Waking up is not yet success: the flags and SO_ERROR must both be free of an error before
    // the socket is handed back.
    int error = 0;
    int len = sizeof error;
    if (n == 0) {
        *timedOut = true;
    } else if (n > 0 && !(p.revents & (POLLERR | POLLHUP)) &&
               ::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &len) == 0 &&
               error == 0) {
        return s;
    }
    ::closesocket(s);
    return INVALID_SOCKET;
}

// Without `renew` the deadline covers the whole write; with it, each send that took bytes starts
// the time again, while a send that would block does not.
void writeAll(SOCKET s, const QByteArray& data, QDeadlineTimer& deadline,
              std::optional<std::chrono::milliseconds> renew) {
    qsizetype done = 0;
    while (done < data.size()) {
        if (!waitFor(s, POLLWRNORM, deadline))
            throw PrintError(kTimedOut);
        // send() takes an int length, so large data goes in pieces of at most 1 MiB: 2.5 MiB needs
        // at least three sends.
        const int piece = static_cast<int>(std::min<qsizetype>(data.size() - done, 1 << 20));
        const int n = ::send(s, data.constData() + done, piece, 0);
        if (n == SOCKET_ERROR && ::WSAGetLastError() == WSAEWOULDBLOCK)
            continue;
        if (n <= 0)
            throw PrintError(kBroken);
        done += n;
        if (renew)
            deadline.setRemainingTime(*renew);
    }
}

// SIO_TCP_INFO's answer, version 0 (Windows 10 1703 and later), as the SDK
// declares it; MinGW's headers do not have it yet.
struct TcpInfoV0 {
    // Winsock fills this in by position, so the order and types of the fields must stay even
    // though only bytesInFlight, at offset 28, is read.
    int state;
    ULONG mss;
    ULONG64 connectionTimeMs;
    BOOLEAN timestampsEnabled;
    ULONG rttUs;
    ULONG minRttUs;
    ULONG bytesInFlight;
    ULONG cwnd;
    ULONG sndWnd;
    ULONG rcvWnd;
    ULONG rcvBuf;
    ULONG64 bytesOut;
    ULONG64 bytesIn;
    ULONG bytesReordered;
    ULONG bytesRetrans;
    ULONG fastRetrans;
    ULONG dupAcksIn;
    ULONG timeoutEpisodes;
    UCHAR synRetrans;
};
constexpr DWORD kSioTcpInfo = _WSAIORW(IOC_VENDOR, 39);

} // namespace

EscPosSocketTransport::EscPosSocketTransport(QString host, int port)
    : m_host(std::move(host)), m_port(port) {}

// m_socket starts with all bits set, which equals INVALID_SOCKET, so a transport that was never
// opened closes nothing.
EscPosSocketTransport::~EscPosSocketTransport() {
    if (m_socket != INVALID_SOCKET)
        ::closesocket(static_cast<SOCKET>(m_socket));
}

void EscPosSocketTransport::open(const QDeadlineTimer& deadline) {
    // Must come first: the host lookup already needs Winsock running.
    startWinsock();
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    const QByteArray host = m_host.toUtf8();
    const QByteArray port = QByteArray::number(m_port);
    bool lookupTimedOut = false;
    addrinfo* found = lookUpHost(host, port, hints, deadline, &lookupTimedOut);
    if (lookupTimedOut)
        throw PrintError(kTimedOut);
    if (!found)
        throw PrintError(u"تعذر العثور على الطابعة: "_s + m_host);
    // Owns the lookup's chain, so it is freed when no address connects and open() throws as well.
    std::unique_ptr<addrinfo, void (*)(addrinfo*)> list(found, ::freeaddrinfo);
    bool timedOut = false;
    SOCKET s = INVALID_SOCKET;
    for (const addrinfo* ai = found; ai && !deadline.hasExpired(); ai = ai->ai_next) {
        s = connectOne(ai, deadline, &timedOut);
        if (s != INVALID_SOCKET)
            break;
    }
    if (s == INVALID_SOCKET)
        throw PrintError(timedOut || deadline.hasExpired() ? kTimedOut
                                                           : u"تعذر الاتصال بالطابعة"_s);
    m_socket = s;
    const BOOL on = TRUE;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
}

void EscPosSocketTransport::send(const QByteArray& data, const QDeadlineTimer& deadline) {
    // A copy, because writeAll() takes a deadline it may change.
    QDeadlineTimer until = deadline;
    writeAll(static_cast<SOCKET>(m_socket), data, until, std::nullopt);
}

void EscPosSocketTransport::sendAll(const QByteArray& data, std::chrono::milliseconds stallLimit) {
    QDeadlineTimer stall(stallLimit);
    writeAll(static_cast<SOCKET>(m_socket), data, stall, stallLimit);
    // The stall time carries on from the last write. With a 5000 ms limit, a fall from 4000 to
    // 1500 outstanding bytes gives another 5000 ms; staying at 1500 gives none.
    qint64 left = unsent();
    while (left > 0) {
        if (stall.hasExpired())
            throw PrintError(kTimedOut);
        ::Sleep(5);
        const qint64 now = unsent();
        if (now < left)
            stall.setRemainingTime(stallLimit);
        left = now;
    }
}

std::optional<unsigned char> EscPosSocketTransport::readByte(const QDeadlineTimer& deadline) {
    const SOCKET s = static_cast<SOCKET>(m_socket);
    for (;;) {
        if (!waitFor(s, POLLRDNORM, deadline))
            return std::nullopt;
        char b = 0;
        const int n = ::recv(s, &b, 1, 0);
        if (n == 1)
            return static_cast<unsigned char>(b);
        // Woken without a byte to read: wait again, unless the time is up.
        if (n == SOCKET_ERROR && ::WSAGetLastError() == WSAEWOULDBLOCK) {
            if (deadline.hasExpired())
                return std::nullopt;
            continue;
        }
        return std::nullopt;
    }
}

void EscPosSocketTransport::discardInput() {
    const SOCKET s = static_cast<SOCKET>(m_socket);
    char buffer[64];
    // Takes at most 16 × 64 = 1024 bytes and polls with a zero timeout, so a printer that keeps
    // talking cannot hold the caller here.
    for (int i = 0; i < 16; ++i) {
        WSAPOLLFD p{s, POLLRDNORM, 0};
        if (::WSAPoll(&p, 1, 0) <= 0 || !(p.revents & POLLRDNORM))
            return;
        if (::recv(s, buffer, sizeof buffer, 0) <= 0)
            return;
    }
}

// Bytes the printer has not yet acknowledged (Windows 10 1703 and later);
// elsewhere the job is done once send has taken the last byte.
qint64 EscPosSocketTransport::unsent() const {
    TcpInfoV0 info{};
    // Passed in as the request's input: 0 asks for the layout of TcpInfoV0.
    DWORD version = 0;
    DWORD got = 0;
    // A refused call or an answer shorter than the struct falls through to 0, which ends the wait
    // in sendAll().
    if (::WSAIoctl(static_cast<SOCKET>(m_socket), kSioTcpInfo, &version, sizeof version, &info,
                   sizeof info, &got, nullptr, nullptr) == 0 &&
        got >= sizeof info)
        return static_cast<qint64>(info.bytesInFlight);
    return 0;
}
