#pragma once

#include "core/printing/print_sink.h"

#include <QThreadPool>

#include <chrono>

// Hands PDF documents to a Windows printer queue (the default one when none
// is named) through the spooler, data type RAW, the job name as the
// document's name: printers whose driver takes PDF print it as it is. The
// hand-over runs on a worker thread within the time limit; when the limit
// passes the job is deleted and the hand-over fails.
class WinPrintSink final : public PrintSink {
public:
    WinPrintSink();
    ~WinPrintSink() override;

    static constexpr std::chrono::milliseconds defaultTimeLimit{5000};
    void setTimeLimit(std::chrono::milliseconds limit) { m_limit = limit; }

    QFuture<void> print(const QByteArray& pdf, const std::optional<QString>& jobName,
                        const PrintTarget& target) override;
    QFuture<QStringList> queues() override;

    // The local and connected printer queues, sorted; the default queue's name.
    static QStringList printerNames();
    static QString defaultPrinter();

private:
    QThreadPool m_pool;
    std::chrono::milliseconds m_limit = defaultTimeLimit;
};
