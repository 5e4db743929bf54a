#include "support/fake_escpos_printer.h"

#include "support/escpos_capture.h"

#include <QDeadlineTimer>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace testsupport {

namespace {

int listenOn(int rcvbuf, int* port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Set before listening so accepted connections start with it.
    if (rcvbuf > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 8) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(fd);
        return -1;
    }
    *port = ntohs(addr.sin_port);
    return fd;
}

} // namespace

FakeEscPosPrinter::FakeEscPosPrinter(Script script) : m_script(script) {
    m_listen = listenOn(
        m_script.silent || m_script.readChunk > 0 || m_script.dropFirstAfter ? 1024 : 0, &m_port);
    if (m_listen < 0 || ::pipe(m_wake) != 0) {
        m_port = 0;
        return;
    }
    m_thread = std::thread([this] { run(); });
}

FakeEscPosPrinter::~FakeEscPosPrinter() {
    if (m_thread.joinable()) {
        const char stop = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &stop, 1);
        m_thread.join();
    }
    for (int fd : {m_listen, m_wake[0], m_wake[1]})
        if (fd >= 0)
            ::close(fd);
}

QByteArray FakeEscPosPrinter::received() const {
    std::lock_guard lock(m_mutex);
    return m_received;
}

bool FakeEscPosPrinter::waitForClosed(int count, int timeoutMs) const {
    QDeadlineTimer deadline(timeoutMs);
    while (m_closed.load() < count) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(5);
    }
    return true;
}

int FakeEscPosPrinter::closedPort() {
    int port = 0;
    const int fd = listenOn(0, &port);
    if (fd >= 0)
        ::close(fd);
    return port;
}

void FakeEscPosPrinter::run() {
    std::vector<int> silentClients;
    for (;;) {
        pollfd p[2] = {{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0)
            continue;
        if (p[1].revents)
            break;
        if (!(p[0].revents & POLLIN))
            continue;
        const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        ++m_connections;
        if (m_script.silent) {
            silentClients.push_back(client); // kept open, never read
            continue;
        }
        serve(client, m_connections.load() == 1 ? m_script.dropFirstAfter : std::nullopt);
    }
    for (int fd : silentClients)
        ::close(fd);
}

QByteArray FakeEscPosPrinter::answers(QByteArray& pending, const Script& script) {
    QByteArray out;
    qsizetype at = 0;
    while (at < pending.size()) {
        const qsizetype len = EscPosCapture::commandLength(pending, at);
        if (len == 0)
            break;
        if (len == 3 && uchar(pending.at(at)) == 0x10 && uchar(pending.at(at + 1)) == 0x04) {
            const int q = uchar(pending.at(at + 2));
            const std::optional<unsigned char> answer =
                q == 2 ? script.offlineCause
                       : (q == 4 ? script.paperSensor : std::optional<unsigned char>(0x12));
            if (answer)
                out.append(char(*answer));
        }
        at += len;
    }
    pending.remove(0, at);
    return out;
}

// One connection until the client closes it (or the printer is stopped, or
// it has read `dropAfter` bytes): keeps the bytes, answers each status query
// as it arrives.
void FakeEscPosPrinter::serve(int client, std::optional<qsizetype> dropAfter) {
    QByteArray pending;
    qsizetype taken = 0;
    char buffer[16384];
    const size_t chunk = m_script.readChunk > 0
                             ? std::min(sizeof buffer, size_t(m_script.readChunk))
                             : sizeof buffer;
    for (;;) {
        pollfd p[2] = {{client, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0)
            continue;
        if (p[1].revents)
            break;
        const ssize_t n =
            ::read(client, buffer, dropAfter ? std::min(chunk, size_t(*dropAfter - taken)) : chunk);
        if (n <= 0)
            break;
        taken += n;
        {
            std::lock_guard lock(m_mutex);
            m_received.append(buffer, n);
        }
        pending.append(buffer, n);
        const QByteArray answer = answers(pending, m_script);
        if (!answer.isEmpty()) {
            [[maybe_unused]] const ssize_t w = ::write(client, answer.constData(), answer.size());
        }
        if (m_script.readPauseMs > 0) {
            pollfd wake{m_wake[0], POLLIN, 0};
            if (::poll(&wake, 1, m_script.readPauseMs) > 0)
                break;
        }
        if (dropAfter && taken >= *dropAfter)
            break;
    }
    ::close(client);
    ++m_closed;
}

} // namespace testsupport
