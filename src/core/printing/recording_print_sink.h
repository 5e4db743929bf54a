#pragma once

#include "core/printing/print_sink.h"

#include <QList>

// Keeps every document it is given instead of printing; it can be told to
// fail the next few hand-overs.
class RecordingPrintSink final : public PrintSink {
public:
    struct Job {
        QByteArray pdf;
        std::optional<QString> jobName;
    };

    void print(const QByteArray& pdf, const std::optional<QString>& jobName) override;

    // The next `count` hand-overs throw PrintError(message) and record nothing.
    void failNext(int count, const QString& message);

    const QList<Job>& jobs() const { return m_jobs; }
    int attempts() const { return m_attempts; }
    void clear();

private:
    QList<Job> m_jobs;
    int m_attempts = 0;
    int m_failures = 0;
    QString m_failMessage;
};
