#include "core/printing/recording_print_sink.h"

#include "core/printing/print_error.h"

void RecordingPrintSink::print(const QByteArray& pdf, const std::optional<QString>& jobName) {
    ++m_attempts;
    if (m_failures > 0) {
        --m_failures;
        throw PrintError(m_failMessage);
    }
    m_jobs.append(Job{pdf, jobName});
}

void RecordingPrintSink::failNext(int count, const QString& message) {
    m_failures = count;
    m_failMessage = message;
}

void RecordingPrintSink::clear() {
    m_jobs.clear();
    m_attempts = 0;
    m_failures = 0;
}
