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
    };

    QFuture<void> print(const QByteArray& pdf, const std::optional<QString>& jobName,
                        const PrintTarget& target) override;
    QFuture<QStringList> queues() override;

    // The next `count` hand-overs fail with PrintError(message) and record
    // nothing.
    void failNext(int count, const QString& message);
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
    QString m_failMessage;
};
