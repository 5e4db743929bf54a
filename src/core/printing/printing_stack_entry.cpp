// The entry of the library "veltra-printing": what the program reaches of
// libcups, cairo and pango once it opens the library.
#include "core/printing/cups_print_sink.h"
#include "core/printing/print_error.h"
#include "core/printing/printing_stack.h"
#include "core/printing/receipt_fonts.h"
#include "core/printing/receipt_painter.h"
#include "core/printing/receipt_raster.h"
#ifdef Q_OS_WIN
#include "core/printing/win_print_sink_win.h"
#endif

#include <mutex>

namespace {

// The caller owns the returned sink.
PrintSink* makeSystemSink() {
#ifdef Q_OS_WIN
    return new WinPrintSink();
#else
    return new CupsPrintSink();
#endif
}

// Reports a PrintError as false with its text, and leaves *pdf as it was in that case.
bool receiptPdf(const ReceiptLayout::Content& content, QByteArray* pdf, QString* error) {
    // Taken before build(), which already shapes text in the shared Pango context, and held until
    // the drawing is done.
    const std::lock_guard lock(ReceiptFonts::drawing());
    try {
        *pdf = ReceiptPainter(ReceiptLayout::build(content)).pdf();
        return true;
    } catch (const PrintError& e) {
        *error = e.message();
        return false;
    }
}

bool receiptRaster(const ReceiptLayout::Content& content, int dots, QImage* picture,
                   QString* error) {
    const std::lock_guard lock(ReceiptFonts::drawing());
    try {
        *picture = ReceiptRaster::render(ReceiptLayout::build(content), dots);
        return true;
    } catch (const PrintError& e) {
        *error = e.message();
        return false;
    }
}

// The initialisers follow the member order of Entry. The version is the one compiled into the
// library, which the program compares with its own.
const PrintingStack::Entry kEntry{PrintingStack::kVersion, makeSystemSink, receiptPdf,
                                  receiptRaster};

} // namespace

// C linkage keeps the exported name unmangled; it must stay equal to the text in
// PrintingStack::kEntry, by which it is looked up.
extern "C" Q_DECL_EXPORT const PrintingStack::Entry* veltra_printing_stack() {
    return &kEntry;
}
