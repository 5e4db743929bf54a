/*
 * Prints through a Windows printer queue: open() looks up the queue named by the path and turns
 * away one whose own state reports a fault, and writeRaw then carries the bytes. send() only turns
 * its deadline into a limit for sendAll(), so both share one mapping from the queue's outcome to a
 * PrintError. open() must have succeeded before either is called, as they write to the queue it
 * stores.
 */
#include "core/printing/escpos_device_transport.h"

#include "core/printing/print_error.h"
#include "core/printing/printer_status.h"
#include "core/printing/win_spooler_win.h"

#include <algorithm>

#include <windows.h>
#include <winspool.h>

using namespace Qt::StringLiterals;

namespace {

const QString kTimedOut = u"انتهت مهلة الاتصال بالطابعة"_s;
const QString kBroken = u"انقطع الاتصال بالطابعة أثناء الطباعة"_s;

// The queue's own state, read before writing: the spooler passes no status
// answer back from the printer, but many port monitors report these.
PrinterStatus::Fault queueFault(unsigned long status) {
    // The first match wins, so the more specific cause is told: with both paper out and error set,
    // the answer is PaperOut.
    if (status & PRINTER_STATUS_PAPER_OUT)
        return PrinterStatus::Fault::PaperOut;
    if (status & PRINTER_STATUS_DOOR_OPEN)
        return PrinterStatus::Fault::CoverOpen;
    if (status & (PRINTER_STATUS_ERROR | PRINTER_STATUS_OFFLINE))
        return PrinterStatus::Fault::Error;
    return PrinterStatus::Fault::None;
}

} // namespace

EscPosDeviceTransport::EscPosDeviceTransport(QString path) : m_path(std::move(path)) {}

EscPosDeviceTransport::~EscPosDeviceTransport() = default;

QStringList EscPosDeviceTransport::present() {
    return winspooler::queueNames();
}

void EscPosDeviceTransport::open(const QDeadlineTimer&) {
    if (m_path.isEmpty())
        throw PrintError(u"لم يُختر منفذ USB للطابعة"_s);
    auto queue = std::make_unique<winspooler::Queue>(m_path);
    if (!queue->opened())
        throw PrintError(u"الطابعة غير موصولة ("_s + m_path + u")"_s);
    m_queue = std::move(queue);
    // Throwing here fails the job before the sink has sent a byte.
    const PrinterStatus::Fault fault = queueFault(m_queue->status());
    if (fault != PrinterStatus::Fault::None)
        throw PrintError(PrinterStatus::causeText(fault), PrintError::Kind::PrinterState);
}

void EscPosDeviceTransport::send(const QByteArray& data, const QDeadlineTimer& deadline) {
    // An expired deadline has 0 ms left and is passed on as 1, so writeRaw gets no zero limit from
    // here.
    sendAll(data, std::chrono::milliseconds(std::max<qint64>(deadline.remainingTime(), 1)));
}

void EscPosDeviceTransport::sendAll(const QByteArray& data, std::chrono::milliseconds stallLimit) {
    if (!m_queue)
        throw PrintError(kBroken);
    switch (m_queue->writeRaw(u"Veltra Cashier"_s, data, stallLimit)) {
    case winspooler::Queue::Outcome::Written:
        return;
    case winspooler::Queue::Outcome::NotStarted:
        throw PrintError(u"تعذر فتح منفذ الطابعة ("_s + m_path + u")"_s);
    case winspooler::Queue::Outcome::TimedOut:
        throw PrintError(kTimedOut);
    case winspooler::Queue::Outcome::Broken:
        break;
    }
    throw PrintError(kBroken);
}
