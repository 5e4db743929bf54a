#pragma once

#include "support/fake_escpos_printer.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <mutex>
#include <thread>

namespace testsupport {

// A thermal printer on a USB port, as the program sees one: a character
// device (the far end of a pseudo-terminal, in raw mode), read on a thread of
// its own. It keeps every byte, answers status queries from its script and,
// when the script says so, reads slowly.
class FakeUsbPrinter {
public:
    using Script = FakeEscPosPrinter::Script;

    FakeUsbPrinter() : FakeUsbPrinter(Script{}) {}
    explicit FakeUsbPrinter(Script script);
    ~FakeUsbPrinter();
    FakeUsbPrinter(const FakeUsbPrinter&) = delete;
    FakeUsbPrinter& operator=(const FakeUsbPrinter&) = delete;

    bool ready() const { return !m_path.isEmpty(); }
    // The device file to print to ("/dev/pts/N").
    QString path() const { return m_path; }

    QByteArray received() const;
    // Waits (without an event loop) until what came in ends with a cut.
    bool waitForCut(int timeoutMs = 10000) const;

private:
    void run();

    Script m_script;
    int m_master = -1;
    int m_slave = -1; // held open, so the port stays up between jobs
    int m_wake[2] = {-1, -1};
    QString m_path;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    QByteArray m_received;
};

} // namespace testsupport
