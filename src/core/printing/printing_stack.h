#pragma once

#include "core/printing/print_sink.h"
#include "core/printing/receipt_layout.h"

#include <memory>

class EscPosPrintSink;

// libcups, cairo and pango live in the library "veltra-printing", opened on
// the first receipt or queue list (or by preload() once the window is up), so
// that the program does not load them before its first frame.
namespace PrintingStack {

// What the library exports under kEntry. `version` guards against a library
// left over from another build of the program.
struct Entry {
    int version;
    PrintSink* (*makeSystemSink)();
    // The receipt as a one-page PDF; false with the reason in `error` when
    // its fonts cannot be obtained.
    bool (*receiptPdf)(const ReceiptLayout::Content& content, QByteArray* pdf, QString* error);
    // The same receipt as a thermal printer's picture, `dots` wide.
    bool (*receiptRaster)(const ReceiptLayout::Content& content, int dots, QImage* picture,
                          QString* error);
};

inline constexpr int kVersion = 2;
inline constexpr char kEntry[] = "veltra_printing_stack";
using EntryFunction = const Entry* (*)();

// Throw PrintError when the library cannot be opened or the receipt drawn.
QByteArray receiptPdf(const ReceiptLayout::Content& content);
QImage receiptRaster(const ReceiptLayout::Content& content, int dots);
std::unique_ptr<PrintSink> makeSystemSink();

void preload();

} // namespace PrintingStack

// The system printing service, reached through the printing library, which is
// opened on the first hand-over or queue list. A library that cannot be opened
// fails each hand-over with the reason. Thermal targets go to the printer
// itself in ESC/POS, without the library.
class SystemPrintSink final : public PrintSink {
public:
    SystemPrintSink();
    ~SystemPrintSink() override;

    QFuture<void> print(const QByteArray& pdf, const std::optional<QString>& jobName,
                        const PrintTarget& target) override;
    QFuture<void> printMade(const std::function<QByteArray()>& make,
                            const std::optional<QString>& jobName,
                            const PrintTarget& target) override;
    QFuture<void> printReceipt(const ReceiptLayout::Content& receipt, const QByteArray& pdf,
                               const std::optional<QString>& jobName,
                               const PrintTarget& target) override;
    QFuture<QStringList> queues() override;

private:
    PrintSink* _sink(QString* error);

    std::unique_ptr<PrintSink> m_sink;
    std::unique_ptr<EscPosPrintSink> m_thermal;
};
