#include "core/printing/recording_print_sink.h"

#include "core/printing/print_error.h"

#include <QPromise>

QFuture<void> RecordingPrintSink::print(const QByteArray& pdf,
                                        const std::optional<QString>& jobName,
                                        const PrintTarget& target) {
    ++m_attempts;
    QPromise<void> promise;
    promise.start();
    if (m_failures > 0 || m_failAttempts.contains(m_attempts)) {
        if (m_failures > 0)
            --m_failures;
        promise.setException(PrintError(m_failMessage));
    } else {
        m_jobs.append(Job{pdf, jobName, target, std::nullopt});
    }
    promise.finish();
    return promise.future();
}

QFuture<void> RecordingPrintSink::printReceipt(const ReceiptLayout::Content& receipt,
                                               const QByteArray& pdf,
                                               const std::optional<QString>& jobName,
                                               const PrintTarget& target) {
    const qsizetype before = m_jobs.size();
    QFuture<void> handed = print(pdf, jobName, target);
    if (m_jobs.size() > before)
        m_jobs.last().receipt = receipt;
    return handed;
}

QFuture<QStringList> RecordingPrintSink::queues() {
    QPromise<QStringList> promise;
    promise.start();
    promise.addResult(m_queues);
    promise.finish();
    return promise.future();
}

void RecordingPrintSink::failNext(int count, const QString& message) {
    m_failures = count;
    m_failMessage = message;
}

void RecordingPrintSink::failAttempts(const QList<int>& attempts, const QString& message) {
    m_failAttempts = attempts;
    m_failMessage = message;
}

void RecordingPrintSink::clear() {
    m_jobs.clear();
    m_attempts = 0;
    m_failures = 0;
    m_failAttempts.clear();
}
