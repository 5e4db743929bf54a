#include "core/printing/win_print_sink_win.h"

#include "core/common/log.h"
#include "core/printing/cups_print_sink.h"
#include "core/printing/print_error.h"

#include <QPromise>

#include <memory>
#include <string>

#include <windows.h>
#include <winspool.h>

using namespace Qt::StringLiterals;

namespace {

std::wstring wide(const QString& text) {
    return text.toStdWString();
}

QString lastError() {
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

// Spools one document; throws PrintError naming the step that failed.
void spool(const QString& queue, const QString& title, const QByteArray& bytes,
           std::chrono::milliseconds limit) {
    const QString name = queue.isEmpty() ? WinPrintSink::defaultPrinter() : queue;
    if (name.isEmpty())
        throw PrintError(u"لا توجد طابعة افتراضية على هذا الجهاز"_s);
    std::wstring printerName = wide(name);
    HANDLE printer = nullptr;
    if (!::OpenPrinterW(printerName.data(), &printer, nullptr))
        throw PrintError(u"تعذر الوصول إلى الطابعة "_s + name + u": "_s + lastError());
    const std::unique_ptr<void, BOOL (*)(HANDLE)> closer(printer, ::ClosePrinter);
    std::wstring docName = wide(title);
    std::wstring datatype = L"RAW";
    DOC_INFO_1W doc{docName.data(), nullptr, datatype.data()};
    const DWORD job = ::StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&doc));
    if (job == 0)
        throw PrintError(u"تعذر بدء مهمة الطباعة: "_s + lastError());
    const QDeadlineTimer deadline(limit);
    bool ok = ::StartPagePrinter(printer);
    for (qsizetype done = 0; ok && done < bytes.size();) {
        if (deadline.hasExpired()) {
            ::SetJobW(printer, job, 0, nullptr, JOB_CONTROL_DELETE);
            ::EndDocPrinter(printer);
            throw PrintError(u"انتهت مهلة الاتصال بالطابعة"_s);
        }
        const DWORD piece = static_cast<DWORD>(std::min<qsizetype>(bytes.size() - done, 64 * 1024));
        DWORD written = 0;
        ok =
            ::WritePrinter(printer, const_cast<char*>(bytes.constData() + done), piece, &written) &&
            written > 0;
        done += written;
    }
    const QString why = ok ? QString() : lastError();
    ok = ok && ::EndPagePrinter(printer);
    if (!ok) {
        ::SetJobW(printer, job, 0, nullptr, JOB_CONTROL_DELETE);
        ::EndDocPrinter(printer);
        throw PrintError(u"انقطع الاتصال بالطابعة أثناء الطباعة: "_s + why);
    }
    if (!::EndDocPrinter(printer))
        throw PrintError(u"تعذر إنهاء مهمة الطباعة: "_s + lastError());
}

} // namespace

WinPrintSink::WinPrintSink() {
    m_pool.setMaxThreadCount(2);
}

WinPrintSink::~WinPrintSink() {
    m_pool.waitForDone();
}

QStringList WinPrintSink::printerNames() {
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

QString WinPrintSink::defaultPrinter() {
    DWORD size = 0;
    ::GetDefaultPrinterW(nullptr, &size);
    if (size == 0)
        return {};
    std::wstring name(size, L'\0');
    if (!::GetDefaultPrinterW(name.data(), &size))
        return {};
    return QString::fromWCharArray(name.c_str());
}

QFuture<void> WinPrintSink::print(const QByteArray& pdf, const std::optional<QString>& jobName,
                                  const PrintTarget& target) {
    if (!target.uri.isEmpty())
        return failedPrint(u"الطباعة إلى عنوان الطابعة غير متاحة على هذا النظام بعد"_s);
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    const QString title = jobName.value_or(CupsPrintSink::defaultJobName());
    const QString queue = target.queue;
    const auto limit = m_limit;
    m_pool.start([promise, pdf, title, queue, limit] {
        try {
            spool(queue, title, pdf, limit);
            qCInfo(lcPrinting).noquote() << QString(u"✅ spooler: "_s + title + u" -> "_s +
                                                    (queue.isEmpty() ? u"default queue"_s : queue));
        } catch (const PrintError& e) {
            promise->setException(e);
        }
        promise->finish();
    });
    return future;
}

QFuture<QStringList> WinPrintSink::queues() {
    QPromise<QStringList> promise;
    promise.start();
    promise.addResult(printerNames());
    promise.finish();
    return promise.future();
}
