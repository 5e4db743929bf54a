#pragma once

#include "core/printing/print_error.h"
#include "core/printing/print_sink.h"

#include <QFuture>
#include <QList>
#include <QPointer>
#include <QPromise>

#include <memory>

// One receipt ready to be handed over, with the printer it is for.
struct PrintJob {
    QByteArray pdf;
    std::optional<QString> jobName;
    PrintTarget target;
    // The printer word of the receipt ("المطبخ"), named in a failure.
    QString printerWord;
    // The network path tries once more after a failure.
    bool retryOnce = false;
    // Set when the receipt cannot be sent at all (a bad stored address).
    QString refusal;
};

// Hands a list of receipts over one after another, each finished before the
// next starts. The first failure stops the run: it is logged with its queue
// or address, and the run's future fails with
// "تعذرت الطباعة على طابعة <word>: <reason>". Continuations run on the
// context's thread; hand-overs that finish at once are followed at once.
class PrintRun final : public std::enable_shared_from_this<PrintRun> {
public:
    static QFuture<void> start(std::shared_ptr<PrintSink> sink, QList<PrintJob> jobs,
                               QObject* context);

    // The text a cashier sees when printing on a printer failed.
    static QString failureMessage(const QString& printerWord, const QString& reason);

private:
    PrintRun(std::shared_ptr<PrintSink> sink, QList<PrintJob> jobs, QObject* context);
    void attempt();
    void handle(const QFuture<void>& handed);
    void fail(const QString& reason, PrintError::Kind kind = PrintError::Kind::Failure);

    std::shared_ptr<PrintSink> m_sink;
    QList<PrintJob> m_jobs;
    QPointer<QObject> m_context;
    QPromise<void> m_promise;
    qsizetype m_index = 0;
    int m_tries = 0;
};
