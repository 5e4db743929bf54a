#pragma once

#include "core/printing/print_sink.h"

#include <QThreadPool>

#include <chrono>

// Hands PDF documents to the system printing service through libcups: a
// named queue or the default one, or straight to an IPP printer by address;
// the job name is the job title, the document is PDF.
//
// The hand-over runs on a worker thread and has a time limit for each of its
// steps (connecting, making the job, sending, finishing), so a printer that
// is off or an address nobody answers on costs the cashier a failure, never
// a frozen window, while a busy machine's own scheduler that answers slowly
// still gets the receipt. The machine's own scheduler has a longer limit
// than a printer on the network.
// Without libcups (the Windows build for now) every hand-over fails with a
// message saying so.
class CupsPrintSink final : public PrintSink {
public:
    CupsPrintSink();
    // Waits for hand-overs still running; each is bounded by the time limit.
    ~CupsPrintSink() override;

    // The job title used when no job name is given.
    static QString defaultJobName();
    static constexpr std::chrono::milliseconds defaultTimeLimit{5000};
    static constexpr std::chrono::milliseconds defaultLocalLimit{20000};

    // Both limits.
    void setTimeLimit(std::chrono::milliseconds limit) { m_limit = m_localLimit = limit; }
    std::chrono::milliseconds timeLimit() const { return m_limit; }

    QFuture<void> print(const QByteArray& pdf, const std::optional<QString>& jobName,
                        const PrintTarget& target) override;
    QFuture<QStringList> queues() override;

private:
    QThreadPool m_pool;
    std::chrono::milliseconds m_limit = defaultTimeLimit;
    std::chrono::milliseconds m_localLimit = defaultLocalLimit;
};
