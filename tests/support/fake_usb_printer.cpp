#include "support/fake_usb_printer.h"

#include "support/escpos_capture.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <algorithm>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace testsupport {

FakeUsbPrinter::FakeUsbPrinter(Script script) : m_script(script) {
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128] = {};
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0 ||
        ::ptsname_r(m_master, name, sizeof name) != 0 || ::pipe(m_wake) != 0)
        return;
    m_slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios raw{};
    if (m_slave < 0 || ::tcgetattr(m_slave, &raw) != 0)
        return;
    // Bytes as they are: no line editing, no echo, no newline translation.
    ::cfmakeraw(&raw);
    if (::tcsetattr(m_slave, TCSANOW, &raw) != 0)
        return;
    m_path = QFile::decodeName(name);
    m_thread = std::thread([this] { run(); });
}

FakeUsbPrinter::~FakeUsbPrinter() {
    if (m_thread.joinable()) {
        const char stop = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &stop, 1);
        m_thread.join();
    }
    for (int fd : {m_slave, m_master, m_wake[0], m_wake[1]})
        if (fd >= 0)
            ::close(fd);
}

QByteArray FakeUsbPrinter::received() const {
    std::lock_guard lock(m_mutex);
    return m_received;
}

bool FakeUsbPrinter::waitForCut(int timeoutMs) const {
    QDeadlineTimer deadline(timeoutMs);
    while (!EscPosCapture::decode(received()).endsWithCut()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
    return true;
}

void FakeUsbPrinter::run() {
    QByteArray pending;
    char buffer[16384];
    const size_t chunk = m_script.readChunk > 0
                             ? std::min(sizeof buffer, size_t(m_script.readChunk))
                             : sizeof buffer;
    for (;;) {
        pollfd p[2] = {{m_master, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0)
            continue;
        if (p[1].revents)
            return;
        const ssize_t n = ::read(m_master, buffer, chunk);
        if (n <= 0) {
            pollfd wake{m_wake[0], POLLIN, 0};
            if (::poll(&wake, 1, 10) > 0)
                return;
            continue;
        }
        {
            std::lock_guard lock(m_mutex);
            m_received.append(buffer, n);
        }
        pending.append(buffer, n);
        const QByteArray answer = FakeEscPosPrinter::answers(pending, m_script);
        if (!answer.isEmpty()) {
            [[maybe_unused]] const ssize_t w = ::write(m_master, answer.constData(), answer.size());
        }
        if (m_script.readPauseMs > 0) {
            pollfd wake{m_wake[0], POLLIN, 0};
            if (::poll(&wake, 1, m_script.readPauseMs) > 0)
                return;
        }
    }
}

} // namespace testsupport
