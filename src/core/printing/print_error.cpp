#include "core/printing/print_error.h"

#include <QPromise>

#include <utility>

PrintError::PrintError(QString message, Kind kind, QString detail)
    : m_message(std::move(message)), m_detail(std::move(detail)), m_utf8(m_message.toUtf8()),
      m_kind(kind) {}

QFuture<void> failedPrint(const QString& message) {
    QPromise<void> promise;
    promise.start();
    promise.setException(PrintError(message));
    promise.finish();
    return promise.future();
}
