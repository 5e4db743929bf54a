#include "core/printing/win_spooler_win.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <windows.h>
#include <winspool.h>

namespace winspooler {

namespace {

// The spooler takes a job in pieces no larger than this.
constexpr qsizetype kPiece = 64 * 1024;

// Deletes the job when the printer has taken nothing for the stall limit.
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

QStringList queueNames() {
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

QString defaultQueue() {
    DWORD size = 0;
    ::GetDefaultPrinterW(nullptr, &size);
    if (size == 0)
        return {};
    std::wstring name(size, L'\0');
    if (!::GetDefaultPrinterW(name.data(), &size))
        return {};
    return QString::fromWCharArray(name.c_str());
}

QString lastErrorText() {
    const DWORD code = ::GetLastError();
    wchar_t* text = nullptr;
    ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                         FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    QString message = text ? QString::fromWCharArray(text).trimmed() : QString::number(code);
    if (text)
        ::LocalFree(text);
    return message;
}

Queue::Queue(const QString& name) {
    std::wstring printerName = name.toStdWString();
    HANDLE printer = nullptr;
    if (::OpenPrinterW(printerName.data(), &printer, nullptr))
        m_handle = printer;
    else
        m_openError = lastErrorText();
}

Queue::~Queue() {
    if (m_handle)
        ::ClosePrinter(m_handle);
}

unsigned long Queue::status() const {
    DWORD size = 0;
    ::GetPrinterW(m_handle, 2, nullptr, 0, &size);
    if (size == 0)
        return 0;
    QByteArray buffer(static_cast<qsizetype>(size), '\0');
    if (!::GetPrinterW(m_handle, 2, reinterpret_cast<LPBYTE>(buffer.data()), size, &size))
        return 0;
    return reinterpret_cast<const PRINTER_INFO_2W*>(buffer.constData())->Status;
}

Queue::Outcome Queue::writeRaw(const QString& title, const QByteArray& bytes,
                               std::chrono::milliseconds stallLimit, QString* why) {
    if (!m_handle)
        return Outcome::NotStarted;
    std::wstring docName = title.toStdWString();
    std::wstring datatype = L"RAW";
    DOC_INFO_1W doc{docName.data(), nullptr, datatype.data()};
    const DWORD job = ::StartDocPrinterW(m_handle, 1, reinterpret_cast<LPBYTE>(&doc));
    if (job == 0) {
        if (why)
            *why = lastErrorText();
        return Outcome::NotStarted;
    }
    bool ok = ::StartPagePrinter(m_handle);
    bool expired = false;
    {
        StallWatch watch(m_handle, job, stallLimit);
        for (qsizetype done = 0; ok && done < bytes.size();) {
            const DWORD piece = static_cast<DWORD>(std::min(kPiece, bytes.size() - done));
            DWORD written = 0;
            ok = ::WritePrinter(m_handle, const_cast<char*>(bytes.constData() + done), piece,
                                &written) &&
                 written > 0;
            done += written;
            watch.progressed();
        }
        ok = ok && ::EndPagePrinter(m_handle);
        if (!ok && why)
            *why = lastErrorText();
        expired = watch.expired();
    }
    if (!ok || expired) {
        ::SetJobW(m_handle, job, 0, nullptr, JOB_CONTROL_DELETE);
        ::EndDocPrinter(m_handle);
        return expired ? Outcome::TimedOut : Outcome::Broken;
    }
    if (!::EndDocPrinter(m_handle)) {
        if (why)
            *why = lastErrorText();
        return Outcome::Broken;
    }
    return Outcome::Written;
}

} // namespace winspooler
