#pragma once

#include "core/printing/print_sink.h"

#include <QThreadPool>

#include <chrono>

// Prints receipts on Windows printer queues (the default one when none is
// named). A receipt is drawn on the printer's own device context through
// cairo's Win32 printing surface, at the 80 mm roll, by the same painter as
// the PDF, so every printer driver prints it. A PDF given alone goes to the
// spooler as it is (data type RAW), for the printers whose driver takes PDF.
// The hand-over runs on a worker thread within the time limit; when the limit
// passes the job is deleted and the hand-over fails.
class WinPrintSink final : public PrintSink {
public:
    WinPrintSink();
    ~WinPrintSink() override;

    static constexpr std::chrono::milliseconds defaultTimeLimit{5000};
    void setTimeLimit(std::chrono::milliseconds limit) { m_limit = limit; }

    QFuture<void> print(const QByteArray& pdf, const std::optional<QString>& jobName,
                        const PrintTarget& target) override;
    QFuture<void> printReceipt(const ReceiptLayout::Content& receipt, const QByteArray& pdf,
                               const std::optional<QString>& jobName,
                               const PrintTarget& target) override;
    QFuture<QStringList> queues() override;

private:
    QFuture<void> run(const PrintTarget& target, std::function<void(const QString& queue)> work);

    QThreadPool m_pool;
    std::chrono::milliseconds m_limit = defaultTimeLimit;
};
