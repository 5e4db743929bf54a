#pragma once

#include "core/printing/escpos_transport.h"
#include "core/printing/print_sink.h"

#include <QThreadPool>

#include <chrono>
#include <functional>
#include <memory>

// Sends ESC/POS documents to thermal printers: over TCP to the target's host
// and port, or into its device file. First the printer is asked its state
// (paper, cover, error) within a short limit; a printer that reports a fault
// fails the hand-over with the cause (PrintError::Kind::PrinterState) and
// gets nothing; one that does not answer is printed to.
//
// Each hand-over runs on a worker thread within the same time limit as the
// system's sink: connecting and asking must finish within it, and while
// sending it is counted from the last byte the printer took. A connection
// that breaks fails at once. A printer whose job failed may be left inside a
// picture band, so its next job starts with what ends one, then a reset.
class EscPosPrintSink final : public PrintSink {
public:
    EscPosPrintSink();
    // Waits for hand-overs still running; each is bounded by the time limit.
    ~EscPosPrintSink() override;

    static constexpr std::chrono::milliseconds defaultTimeLimit{5000};
    static constexpr std::chrono::milliseconds defaultStatusLimit{1000};

    void setTimeLimit(std::chrono::milliseconds limit) { m_limit = limit; }

    QFuture<void> print(const QByteArray& document, const std::optional<QString>& jobName,
                        const PrintTarget& target) override;
    // The document drawn on the worker, before the printer is connected.
    QFuture<void> printMade(const std::function<QByteArray()>& make,
                            const std::optional<QString>& jobName,
                            const PrintTarget& target) override;
    // Thermal printers are not system queues.
    QFuture<QStringList> queues() override;

    // The connection a target asks for.
    static std::unique_ptr<EscPosTransport> transportFor(const PrintTarget& target);

private:
    // The printers (by PrintTarget::describe()) whose last job failed.
    struct Unfinished;
    std::shared_ptr<Unfinished> m_unfinished;
    QThreadPool m_pool;
    std::chrono::milliseconds m_limit = defaultTimeLimit;
    std::chrono::milliseconds m_statusLimit = defaultStatusLimit;
};
