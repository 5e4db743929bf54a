#include "core/printing/win_print_sink_win.h"

#include "core/common/log.h"
#include "core/printing/cups_print_sink.h"
#include "core/printing/print_error.h"
#include "core/printing/receipt_fonts.h"
#include "core/printing/receipt_painter.h"
#include "core/printing/win_spooler_win.h"

#include <QDeadlineTimer>
#include <QPromise>

#include <memory>
#include <string>
#include <type_traits>

#include <cairo-win32.h>
#include <cairo.h>
#include <windows.h>
#include <winspool.h>

using namespace Qt::StringLiterals;

namespace {

const QString kTimedOut = u"انتهت مهلة الاتصال بالطابعة"_s;

QString queueOrDefault(const QString& queue) {
    const QString name = queue.isEmpty() ? winspooler::defaultQueue() : queue;
    if (name.isEmpty())
        throw PrintError(u"لا توجد طابعة افتراضية على هذا الجهاز"_s);
    return name;
}

// The queue's own settings with the paper set to the 80 mm roll (tenths of a
// millimetre), so the driver does not fit the receipt to A4; empty when the
// driver gives none, and the driver's own paper is used.
QByteArray rollPaper(std::wstring& name) {
    HANDLE printer = nullptr;
    if (!::OpenPrinterW(name.data(), &printer, nullptr))
        return {};
    const std::unique_ptr<void, BOOL (*)(HANDLE)> closer(printer, ::ClosePrinter);
    const LONG size = ::DocumentPropertiesW(nullptr, printer, name.data(), nullptr, nullptr, 0);
    if (size < static_cast<LONG>(sizeof(DEVMODEW)))
        return {};
    QByteArray mode(size, '\0');
    auto* devmode = reinterpret_cast<DEVMODEW*>(mode.data());
    if (::DocumentPropertiesW(nullptr, printer, name.data(), devmode, nullptr, DM_OUT_BUFFER) !=
        IDOK)
        return {};
    devmode->dmFields = (devmode->dmFields & ~DWORD(DM_PAPERSIZE)) | DM_PAPERWIDTH | DM_PAPERLENGTH;
    devmode->dmPaperSize = 0;
    devmode->dmPaperWidth = 800;
    devmode->dmPaperLength = 2970;
    if (::DocumentPropertiesW(nullptr, printer, name.data(), devmode, devmode,
                              DM_IN_BUFFER | DM_OUT_BUFFER) != IDOK)
        return {};
    return mode;
}

// Draws the receipt on the printer's device context as one document of one
// page; throws PrintError naming the step that failed.
void drawOnPrinter(const QString& queue, const QString& title,
                   const ReceiptLayout::Content& content, std::chrono::milliseconds limit) {
    const QDeadlineTimer deadline(limit);
    std::wstring name = queue.toStdWString();
    const QByteArray mode = rollPaper(name);
    HDC dc =
        ::CreateDCW(L"WINSPOOL", name.c_str(), nullptr,
                    mode.isEmpty() ? nullptr : reinterpret_cast<const DEVMODEW*>(mode.constData()));
    if (!dc)
        throw PrintError(u"تعذر الوصول إلى الطابعة "_s + queue + u": "_s +
                         winspooler::lastErrorText());
    const std::unique_ptr<std::remove_pointer_t<HDC>, BOOL (*)(HDC)> closer(dc, ::DeleteDC);
    std::wstring docName = title.toStdWString();
    DOCINFOW doc{};
    doc.cbSize = sizeof doc;
    doc.lpszDocName = docName.c_str();
    if (::StartDocW(dc, &doc) <= 0)
        throw PrintError(u"تعذر بدء مهمة الطباعة: "_s + winspooler::lastErrorText());
    const auto abandon = [dc](const QString& why) {
        ::AbortDoc(dc);
        throw PrintError(why);
    };
    if (::StartPage(dc) <= 0)
        abandon(u"تعذر بدء صفحة الإيصال: "_s + winspooler::lastErrorText());

    QString drawError;
    {
        // The layout and the page's replay both use the receipt fonts.
        const std::lock_guard lock(ReceiptFonts::drawing());
        try {
            const ReceiptLayout layout = ReceiptLayout::build(content);
            cairo_surface_t* surface = cairo_win32_printing_surface_create(dc);
            cairo_t* cr = cairo_create(surface);
            // Points to the device's dots, from the paper's corner rather than
            // the printable area's.
            cairo_translate(cr, -::GetDeviceCaps(dc, PHYSICALOFFSETX),
                            -::GetDeviceCaps(dc, PHYSICALOFFSETY));
            cairo_scale(cr, ::GetDeviceCaps(dc, LOGPIXELSX) / 72.0,
                        ::GetDeviceCaps(dc, LOGPIXELSY) / 72.0);
            ReceiptPainter(layout).paintPage(cr);
            cairo_show_page(cr);
            cairo_status_t status = cairo_status(cr);
            cairo_destroy(cr);
            cairo_surface_finish(surface);
            if (status == CAIRO_STATUS_SUCCESS)
                status = cairo_surface_status(surface);
            cairo_surface_destroy(surface);
            if (status != CAIRO_STATUS_SUCCESS)
                drawError = u"تعذر رسم الإيصال على الطابعة: "_s +
                            QString::fromUtf8(cairo_status_to_string(status));
        } catch (const PrintError& e) {
            drawError = e.message();
        }
    }
    if (!drawError.isEmpty())
        abandon(drawError);
    if (::EndPage(dc) <= 0)
        abandon(u"انقطع الاتصال بالطابعة أثناء الطباعة: "_s + winspooler::lastErrorText());
    if (deadline.hasExpired())
        abandon(kTimedOut);
    if (::EndDoc(dc) <= 0)
        throw PrintError(u"تعذر إنهاء مهمة الطباعة: "_s + winspooler::lastErrorText());
}

// Spools the bytes as they are (RAW); throws PrintError naming the step that
// failed.
void spool(const QString& queue, const QString& title, const QByteArray& bytes,
           std::chrono::milliseconds limit) {
    winspooler::Queue printer(queue);
    if (!printer.opened())
        throw PrintError(u"تعذر الوصول إلى الطابعة "_s + queue + u": "_s + printer.openError());
    QString why;
    switch (printer.writeRaw(title, bytes, limit, &why)) {
    case winspooler::Queue::Outcome::Written:
        return;
    case winspooler::Queue::Outcome::NotStarted:
        throw PrintError(u"تعذر بدء مهمة الطباعة: "_s + why);
    case winspooler::Queue::Outcome::TimedOut:
        throw PrintError(kTimedOut);
    case winspooler::Queue::Outcome::Broken:
        break;
    }
    throw PrintError(u"انقطع الاتصال بالطابعة أثناء الطباعة: "_s + why);
}

} // namespace

WinPrintSink::WinPrintSink() {
    m_pool.setMaxThreadCount(2);
}

WinPrintSink::~WinPrintSink() {
    m_pool.waitForDone();
}

QFuture<void> WinPrintSink::run(const PrintTarget& target,
                                std::function<void(const QString& queue)> work) {
    if (!target.uri.isEmpty())
        return failedPrint(u"الطباعة إلى عنوان الطابعة غير متاحة على هذا النظام بعد"_s);
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    m_pool.start([promise, queue = target.queue, work = std::move(work)] {
        try {
            const QString name = queueOrDefault(queue);
            work(name);
        } catch (const PrintError& e) {
            promise->setException(e);
        }
        promise->finish();
    });
    return future;
}

QFuture<void> WinPrintSink::print(const QByteArray& pdf, const std::optional<QString>& jobName,
                                  const PrintTarget& target) {
    const QString title = jobName.value_or(CupsPrintSink::defaultJobName());
    return run(target, [pdf, title, limit = m_limit](const QString& queue) {
        spool(queue, title, pdf, limit);
        qCInfo(lcPrinting).noquote()
            << QString(u"✅ spooler (PDF as it is): "_s + title + u" -> "_s + queue);
    });
}

QFuture<void> WinPrintSink::printReceipt(const ReceiptLayout::Content& receipt, const QByteArray&,
                                         const std::optional<QString>& jobName,
                                         const PrintTarget& target) {
    const QString title = jobName.value_or(CupsPrintSink::defaultJobName());
    return run(target, [receipt, title, limit = m_limit](const QString& queue) {
        drawOnPrinter(queue, title, receipt, limit);
        qCInfo(lcPrinting).noquote() << QString(u"✅ printed: "_s + title + u" -> "_s + queue);
    });
}

QFuture<QStringList> WinPrintSink::queues() {
    QPromise<QStringList> promise;
    promise.start();
    promise.addResult(winspooler::queueNames());
    promise.finish();
    return promise.future();
}
