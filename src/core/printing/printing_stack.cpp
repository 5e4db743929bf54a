/*
 * Forwards receipt drawing and system printing to a library opened at run time. The free functions
 * reach its table through entry() and turn a false result back into a PrintError. SystemPrintSink
 * chooses per job: thermal targets go to m_thermal, the rest to a sink the library creates when
 * first needed. A PrintError from creating that sink is caught in _sink() and reaches the caller
 * as a failed future or, for queues(), as an empty list.
 */
#include "core/printing/printing_stack.h"

#include "core/common/log.h"
#include "core/common/stack_library.h"
#include "core/printing/escpos_print_sink.h"
#include "core/printing/print_error.h"

using namespace Qt::StringLiterals;

namespace {

StackLibrary& library() {
    // Constructed on the first call and shared by entry() and preload(), so both work on the same
    // library object.
    static StackLibrary lib(u"veltra-printing"_s, PrintingStack::kEntry, lcPrinting);
    return lib;
}

// The entry, or a PrintError saying why there is none.
const PrintingStack::Entry& entry() {
    const auto function = reinterpret_cast<PrintingStack::EntryFunction>(library().entry());
    const PrintingStack::Entry* e = function ? function() : nullptr;
    // A missing entry function and one that returns null both end here.
    if (!e)
        throw PrintError(u"مكتبة الطباعة غير متاحة: "_s + library().error());
    // Checked before a function pointer of the table is used: a table with another layout would
    // send the calls to wrong addresses.
    if (e->version != PrintingStack::kVersion)
        throw PrintError(u"مكتبة الطباعة من إصدار آخر من البرنامج"_s);
    return *e;
}

} // namespace

namespace PrintingStack {

QByteArray receiptPdf(const ReceiptLayout::Content& content) {
    QByteArray pdf;
    QString error;
    if (!entry().receiptPdf(content, &pdf, &error))
        throw PrintError(error);
    return pdf;
}

QImage receiptRaster(const ReceiptLayout::Content& content, int dots) {
    QImage picture;
    QString error;
    if (!entry().receiptRaster(content, dots, &picture, &error))
        throw PrintError(error);
    return picture;
}

std::unique_ptr<PrintSink> makeSystemSink() {
    // The table returns a raw pointer that the caller must delete; it is owned from here on.
    return std::unique_ptr<PrintSink>(entry().makeSystemSink());
}

void preload() {
    library().preload();
}

} // namespace PrintingStack

SystemPrintSink::SystemPrintSink() : m_thermal(std::make_unique<EscPosPrintSink>()) {}
// Defined here because the header knows EscPosPrintSink only by name, and unique_ptr needs the
// full type to delete it.
SystemPrintSink::~SystemPrintSink() = default;

PrintSink* SystemPrintSink::_sink(QString* error) {
    // A failed attempt leaves m_sink null, so the next job tries again.
    if (!m_sink) {
        try {
            m_sink = PrintingStack::makeSystemSink();
        } catch (const PrintError& e) {
            *error = e.message();
        }
    }
    return m_sink.get();
}

QFuture<void> SystemPrintSink::print(const QByteArray& pdf, const std::optional<QString>& jobName,
                                     const PrintTarget& target) {
    if (target.isThermal())
        return m_thermal->print(pdf, jobName, target);
    QString error;
    if (PrintSink* sink = _sink(&error))
        return sink->print(pdf, jobName, target);
    return failedPrint(error);
}

QFuture<void> SystemPrintSink::printMade(const std::function<QByteArray()>& make,
                                         const std::optional<QString>& jobName,
                                         const PrintTarget& target) {
    if (target.isThermal())
        return m_thermal->printMade(make, jobName, target);
    return PrintSink::printMade(make, jobName, target);
}

QFuture<void> SystemPrintSink::printReceipt(const ReceiptLayout::Content& receipt,
                                            const QByteArray& pdf,
                                            const std::optional<QString>& jobName,
                                            const PrintTarget& target) {
    // A thermal target gets the finished PDF; the receipt content goes only to the library's sink.
    if (target.isThermal())
        return m_thermal->print(pdf, jobName, target);
    QString error;
    if (PrintSink* sink = _sink(&error))
        return sink->printReceipt(receipt, pdf, jobName, target);
    return failedPrint(error);
}

QFuture<QStringList> SystemPrintSink::queues() {
    QString error;
    if (PrintSink* sink = _sink(&error))
        return sink->queues();
    // As with no printing service at all: no queue to offer, only the default.
    qCWarning(lcPrinting).noquote() << error;
    return QtFuture::makeReadyFuture(QStringList());
}
