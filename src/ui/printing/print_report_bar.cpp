/*
 * Turns a print report into a message bar and, when printers failed, into a button that tries
 * those again. The retry's own report comes back through show, so the cashier can repeat it until
 * nothing fails.
 */
#include "ui/printing/print_report_bar.h"

#include "core/printing/printer_service.h"
#include "ui/common/message_bar.h"

#include <QPointer>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

// Long enough to be read and acted on; a receipt the kitchen never got is
// worth the cashier's attention.
constexpr int kFailureMs = 30000;

// The reason follows in brackets for the error text; the button's text leaves it out to stay
// short.
QStringList wordsOf(const QList<PrintReport::Printer>& printers, bool withReasons) {
    QStringList out;
    for (const PrintReport::Printer& p : printers)
        out.append(withReasons ? QString(p.word + u" ("_s + p.error + u")"_s) : p.word);
    return out;
}

} // namespace

namespace PrintReportBar {

// Empty parts are left out before joining, so no stray dash appears when nothing printed or
// nothing failed.
QString text(const PrintReport& report, bool retried) {
    QStringList parts;
    if (!retried)
        parts.append(u"تم حفظ الطلب"_s);
    const QStringList printed = report.printedWords();
    if (!printed.isEmpty())
        parts.append(u"طُبع على: "_s + printed.join(u"، "_s));
    const QList<PrintReport::Printer> failed = report.failed();
    if (!failed.isEmpty())
        parts.append(u"تعذرت الطباعة على: "_s + wordsOf(failed, true).join(u"، "_s));
    return parts.join(u" — "_s);
}

QString retryText(const PrintReport& report) {
    return u"إعادة الطباعة على: "_s + wordsOf(report.failed(), false).join(u"، "_s);
}

void show(QWidget* anyWidgetInWindow, PrinterService& service, const PrintReport& report,
          bool retried) {
    // A first print without failures stays silent; a retry confirms itself, as the cashier is
    // waiting for it.
    if (report.allPrinted()) {
        if (retried && !report.printers.isEmpty())
            MessageBar::show(anyWidgetInWindow, text(report, true), MessageBar::Kind::Success);
        return;
    }
    MessageBar* bar = MessageBar::show(anyWidgetInWindow, text(report, retried),
                                       MessageBar::Kind::Error, kFailureMs);
    // The top-level window is followed, since the widget that asked may be closed before the
    // button is pressed.
    QPointer<QWidget> window = anyWidgetInWindow->window();
    PrinterService* printer = &service;
    // The report is copied because the button outlives this call. The service is held by plain
    // pointer and must outlive the bar and a running retry.
    bar->setAction(retryText(report), [window, printer, report] {
        if (!window)
            return;
        MessageBar::show(window, u"جارٍ إعادة الطباعة…"_s, MessageBar::Kind::Info, kFailureMs);
        printer->reprintFailed(report).then(window.data(),
                                            [window, printer](const PrintReport& again) {
                                                if (window)
                                                    show(window, *printer, again, true);
                                            });
    });
}

} // namespace PrintReportBar
