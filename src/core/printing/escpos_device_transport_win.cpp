#include "core/printing/escpos_device_transport.h"

#include "core/printing/print_error.h"
#include "core/printing/printer_status.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <windows.h>
#include <winspool.h>

using namespace Qt::StringLiterals;

namespace {

const QString kTimedOut = u"انتهت مهلة الاتصال بالطابعة"_s;
const QString kBroken = u"انقطع الاتصال بالطابعة أثناء الطباعة"_s;
// The spooler takes the job in pieces no larger than this.
constexpr qsizetype kPiece = 64 * 1024;

// The queue's own state, read before writing: the spooler passes no status
// answer back from the printer, but many port monitors report these.
PrinterStatus::Fault queueFault(HANDLE printer) {
    DWORD size = 0;
    ::GetPrinterW(printer, 2, nullptr, 0, &size);
    if (size == 0)
        return PrinterStatus::Fault::None;
    QByteArray buffer(static_cast<qsizetype>(size), '\0');
    if (!::GetPrinterW(printer, 2, reinterpret_cast<LPBYTE>(buffer.data()), size, &size))
        return PrinterStatus::Fault::None;
    const DWORD status = reinterpret_cast<const PRINTER_INFO_2W*>(buffer.constData())->Status;
    if (status & PRINTER_STATUS_PAPER_OUT)
        return PrinterStatus::Fault::PaperOut;
    if (status & PRINTER_STATUS_DOOR_OPEN)
        return PrinterStatus::Fault::CoverOpen;
    if (status & (PRINTER_STATUS_ERROR | PRINTER_STATUS_OFFLINE))
        return PrinterStatus::Fault::Error;
    return PrinterStatus::Fault::None;
}

// Deletes the job when the printer has taken nothing for the stall limit, so
// a spooler call blocked on a dead port returns and the receipt fails.
class StallWatch {
public:
    StallWatch(HANDLE printer, DWORD job, std::chrono::milliseconds limit)
        : m_printer(printer), m_job(job), m_limit(limit), m_thread([this] { watch(); }) {}
    ~StallWatch() {
        {
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    void progressed() {
        const std::lock_guard lock(m_mutex);
        ++m_progress;
        m_wake.notify_all();
    }
    bool expired() {
        const std::lock_guard lock(m_mutex);
        return m_expired;
    }

private:
    void watch() {
        std::unique_lock lock(m_mutex);
        while (!m_done) {
            const int seen = m_progress;
            if (m_wake.wait_for(lock, m_limit, [&] { return m_done || m_progress != seen; }))
                continue;
            m_expired = true;
            ::SetJobW(m_printer, m_job, 0, nullptr, JOB_CONTROL_DELETE);
            return;
        }
    }

    HANDLE m_printer;
    DWORD m_job;
    std::chrono::milliseconds m_limit;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    int m_progress = 0;
    bool m_done = false;
    bool m_expired = false;
    std::thread m_thread;
};

} // namespace

EscPosDeviceTransport::EscPosDeviceTransport(QString path) : m_path(std::move(path)) {}

EscPosDeviceTransport::~EscPosDeviceTransport() {
    if (m_printer)
        ::ClosePrinter(m_printer);
}

QStringList EscPosDeviceTransport::present() {
    QStringList found;
    DWORD size = 0;
    DWORD count = 0;
    const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    ::EnumPrintersW(flags, nullptr, 4, nullptr, 0, &size, &count);
    if (size == 0)
        return found;
    QByteArray buffer(static_cast<qsizetype>(size), '\0');
    if (!::EnumPrintersW(flags, nullptr, 4, reinterpret_cast<LPBYTE>(buffer.data()), size, &size,
                         &count))
        return found;
    const auto* printers = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.constData());
    for (DWORD i = 0; i < count; ++i)
        found.append(QString::fromWCharArray(printers[i].pPrinterName));
    found.sort();
    return found;
}

void EscPosDeviceTransport::open(const QDeadlineTimer&) {
    if (m_path.isEmpty())
        throw PrintError(u"لم يُختر منفذ USB للطابعة"_s);
    HANDLE printer = nullptr;
    std::wstring name = m_path.toStdWString();
    if (!::OpenPrinterW(name.data(), &printer, nullptr))
        throw PrintError(u"الطابعة غير موصولة ("_s + m_path + u")"_s);
    m_printer = printer;
    const PrinterStatus::Fault fault = queueFault(printer);
    if (fault != PrinterStatus::Fault::None)
        throw PrintError(PrinterStatus::causeText(fault), PrintError::Kind::PrinterState);
}

void EscPosDeviceTransport::send(const QByteArray& data, const QDeadlineTimer& deadline) {
    sendAll(data, std::chrono::milliseconds(std::max<qint64>(deadline.remainingTime(), 1)));
}

void EscPosDeviceTransport::sendAll(const QByteArray& data, std::chrono::milliseconds stallLimit) {
    if (!m_printer)
        throw PrintError(kBroken);
    // RAW: the spooler hands the bytes to the port as they are, whatever the
    // queue's driver.
    std::wstring title = L"Veltra Cashier";
    std::wstring datatype = L"RAW";
    DOC_INFO_1W doc{title.data(), nullptr, datatype.data()};
    const DWORD job = ::StartDocPrinterW(m_printer, 1, reinterpret_cast<LPBYTE>(&doc));
    if (job == 0)
        throw PrintError(u"تعذر فتح منفذ الطابعة ("_s + m_path + u")"_s);
    bool ok = ::StartPagePrinter(m_printer);
    bool expired = false;
    {
        StallWatch watch(m_printer, job, stallLimit);
        for (qsizetype done = 0; ok && done < data.size();) {
            const DWORD piece = static_cast<DWORD>(std::min(kPiece, data.size() - done));
            DWORD written = 0;
            ok = ::WritePrinter(m_printer, const_cast<char*>(data.constData() + done), piece,
                                &written) &&
                 written > 0;
            done += written;
            watch.progressed();
        }
        ok = ok && ::EndPagePrinter(m_printer);
        expired = watch.expired();
    }
    if (!ok || expired) {
        ::SetJobW(m_printer, job, 0, nullptr, JOB_CONTROL_DELETE);
        ::EndDocPrinter(m_printer);
        throw PrintError(expired ? kTimedOut : kBroken);
    }
    if (!::EndDocPrinter(m_printer))
        throw PrintError(kBroken);
}
