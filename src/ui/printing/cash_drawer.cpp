/*
 * Asks the printer service to open the cash drawer and reports the outcome on the host's window.
 * Both entry points return at once and leave the waiting to follow; they differ in the request
 * they send and in whether success is announced.
 */
#include "ui/printing/cash_drawer.h"

#include "core/common/log.h"
#include "core/printing/print_error.h"
#include "core/printing/printer_service.h"
#include "ui/common/message_bar.h"

#include <QPointer>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace CashDrawer {

namespace {

// With sayDone false a success passes silently, and a failure is still shown.
void follow(QFuture<void> opened, QWidget* host, bool sayDone) {
    QPointer<QWidget> window = host;
    // The handlers run in the host's thread, where widgets may be touched. The PrintError handler
    // comes first because it can say why; an exception of another type passes it by and reaches
    // the general one, which has no details to give.
    opened
        .then(host,
              [window, sayDone] {
                  if (window && sayDone)
                      MessageBar::show(window, u"✅ تم فتح درج النقود"_s, MessageBar::Kind::Success,
                                       2000);
              })
        .onFailed(host,
                  [window](const PrintError& e) {
                      qCWarning(lcPrinting).noquote()
                          << QString(u"❌ تعذر فتح درج النقود: "_s + e.message());
                      if (window)
                          MessageBar::show(window, e.message(), MessageBar::Kind::Error);
                  })
        .onFailed(host, [window] {
            if (window)
                MessageBar::show(window, u"تعذر فتح درج النقود"_s, MessageBar::Kind::Error);
        });
}

} // namespace

void openByHand(PrinterService& printer, QWidget* host) {
    follow(printer.openCashDrawer(), host, true);
}

void openForWalkIn(PrinterService& printer, QWidget* host) {
    follow(printer.openCashDrawerForWalkIn(), host, false);
}

} // namespace CashDrawer
