#pragma once

#include "core/printing/print_sink.h"

#include <QList>

// Keeps every document it is given instead of printing; it can be told to
// fail the next few hand-overs. Hand-overs finish at once.
class RecordingPrintSink final : public PrintSink {
public:
    struct Job {
        QByteArray pdf;
        std::optional<QString> jobName;
        PrintTarget target;
        // What the PDF was drawn from, when it was handed over as a receipt.
        std::optional<ReceiptLayout::Content> receipt;
    };

    QFuture<void> print(const QByteArray& pdf, const std::optional<QString>& jobName,
                        const PrintTarget& target) override;
    QFuture<void> printReceipt(const ReceiptLayout::Content& receipt, const QByteArray& pdf,
                               const std::optional<QString>& jobName,
                               const PrintTarget& target) override;
    QFuture<QStringList> queues() override;

    // The next `count` hand-overs fail with PrintError(message) and record
    // nothing.
    void failNext(int count, const QString& message);
    // The hand-overs with these numbers (the first is 1, counted since the
    // last clear()) fail with PrintError(message): a printer that fails once
    // and then takes the receipt, or one that fails every other time.
    void failAttempts(const QList<int>& attempts, const QString& message);
    // What queues() answers.
    void setQueues(const QStringList& queues) { m_queues = queues; }

    const QList<Job>& jobs() const { return m_jobs; }
    int attempts() const { return m_attempts; }
    void clear();

private:
    QList<Job> m_jobs;
    QStringList m_queues;
    int m_attempts = 0;
    int m_failures = 0;
    QList<int> m_failAttempts;
    QString m_failMessage;
};
