#pragma once

#include "core/printing/print_error.h"
#include "core/printing/print_sink.h"

#include <QFuture>
#include <QList>
#include <QPointer>

#include <functional>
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
    // When set, the document is drawn by this where it is handed over (the
    // thermal picture, on the print worker) instead of being given in `pdf`.
    std::function<QByteArray()> make;
    // A receipt for a system queue: what `pdf` was drawn from, for a sink
    // that draws on the printer itself.
    std::optional<ReceiptLayout::Content> receipt;
};

// Hands a list of receipts over one after another, each finished before the
// next starts. A receipt that fails does not stop the others: every printer
// gets its own receipt whatever became of the one before. Each failure is
// logged with its queue or address and the system's own text. Continuations
// run on the context's thread; hand-overs that finish at once are followed at
// once.
class PrintRun final : public std::enable_shared_from_this<PrintRun> {
public:
    // For each job, in order: an empty reason when it printed, else why not
    // (the text the cashier may see; with PrinterState, the printer's own
    // state without the printer's name).
    struct Outcome {
        QString reason;
        PrintError::Kind kind = PrintError::Kind::Failure;
    };
    using Outcomes = QList<Outcome>;

    // Calls `done` with the outcomes once the last receipt is through (at
    // once when every hand-over finishes at once).
    static void run(std::shared_ptr<PrintSink> sink, QList<PrintJob> jobs, QObject* context,
                    std::function<void(const Outcomes&)> done);
    static QFuture<Outcomes> startAll(std::shared_ptr<PrintSink> sink, QList<PrintJob> jobs,
                                      QObject* context);
    // The same, failing with "تعذرت الطباعة على طابعة <word>: <reason>" for
    // the first receipt that did not print.
    static QFuture<void> start(std::shared_ptr<PrintSink> sink, QList<PrintJob> jobs,
                               QObject* context);

    // The text a cashier sees when printing on a printer failed; a fault the
    // printer itself reported (paper out, cover open) reads as that fault.
    static QString failureMessage(const QString& printerWord, const QString& reason,
                                  PrintError::Kind kind = PrintError::Kind::Failure);

private:
    PrintRun(std::shared_ptr<PrintSink> sink, QList<PrintJob> jobs, QObject* context,
             std::function<void(const Outcomes&)> done);
    void attempt();
    void handle(const QFuture<void>& handed);
    void fail(const QString& reason, const QString& detail,
              PrintError::Kind kind = PrintError::Kind::Failure);
    void next();

    std::shared_ptr<PrintSink> m_sink;
    QList<PrintJob> m_jobs;
    QPointer<QObject> m_context;
    std::function<void(const Outcomes&)> m_done;
    Outcomes m_outcomes;
    qsizetype m_index = 0;
    int m_tries = 0;
};
