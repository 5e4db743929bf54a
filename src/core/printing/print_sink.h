#pragma once

#include "core/printing/print_error.h"
#include "core/printing/print_target.h"
#include "core/printing/receipt_layout.h"

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Where finished receipts go: the system printing service in the program, a
// recorder in tests. A hand-over may finish later, off the UI thread; its
// future then fails with a PrintError whose message says why.
class PrintSink {
public:
    virtual ~PrintSink() = default;

    // Hands one PDF document over to `target`. Without a job name the service
    // uses its own default name.
    virtual QFuture<void> print(const QByteArray& pdf, const std::optional<QString>& jobName,
                                const PrintTarget& target) = 0;

    // The same for a document `make` draws (it throws PrintError when it
    // cannot), made where the hand-over runs: by default here and now.
    virtual QFuture<void> printMade(const std::function<QByteArray()>& make,
                                    const std::optional<QString>& jobName,
                                    const PrintTarget& target) {
        try {
            return print(make(), jobName, target);
        } catch (const PrintError& e) {
            return failedPrint(e.message());
        }
    }

    // A receipt for a system queue, with the content its PDF was drawn from:
    // a sink that draws on the printer itself (Windows' printing surface)
    // draws the content, the others print the PDF.
    virtual QFuture<void> printReceipt(const ReceiptLayout::Content& receipt, const QByteArray& pdf,
                                       const std::optional<QString>& jobName,
                                       const PrintTarget& target) {
        Q_UNUSED(receipt);
        return print(pdf, jobName, target);
    }

    // The queues the printing service knows, by name.
    virtual QFuture<QStringList> queues() = 0;
};
