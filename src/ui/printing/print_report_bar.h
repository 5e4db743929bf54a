#pragma once

#include "core/printing/print_report.h"

#include <QString>

class PrinterService;
class QWidget;

// Tells the cashier, in the window's message bar, which printers printed an
// order's receipts and which did not, and offers to print again on the ones
// that failed only; the printers that printed never get a second copy.
namespace PrintReportBar {

// The bar's text: "تم حفظ الطلب — طُبع على: الباريستا — تعذرت الطباعة على:
// المطبخ (<reason>)"; after a retry without the first part.
QString text(const PrintReport& report, bool retried);
// The retry button's text: "إعادة الطباعة على: المطبخ".
QString retryText(const PrintReport& report);

// Shows the report when something failed (red, with the retry button); a
// report that printed everywhere shows nothing, unless it was a retry
// (green).
void show(QWidget* anyWidgetInWindow, PrinterService& service, const PrintReport& report,
          bool retried = false);

} // namespace PrintReportBar
