#include "core/printing/print_run.h"

#include "core/common/log.h"
#include "core/printing/print_error.h"
#include "core/printing/printer_status.h"

#include <QPromise>

using namespace Qt::StringLiterals;

namespace {

struct Reason {
    QString message;
    QString detail;
    PrintError::Kind kind = PrintError::Kind::Failure;
};

Reason reasonOf(const QFuture<void>& handed) {
    try {
        QFuture<void> copy = handed;
        copy.waitForFinished();
    } catch (const PrintError& e) {
        return {e.message(), e.detail(), e.kind()};
    } catch (const std::exception& e) {
        return {QString::fromUtf8(e.what()), {}};
    } catch (...) {
        return {u"خطأ غير معروف"_s, {}};
    }
    return {};
}

} // namespace

QString PrintRun::failureMessage(const QString& printerWord, const QString& reason,
                                 PrintError::Kind kind) {
    if (kind == PrintError::Kind::PrinterState)
        return PrinterStatus::message(reason, printerWord);
    return u"تعذرت الطباعة على طابعة "_s + printerWord + u": "_s + reason;
}

PrintRun::PrintRun(std::shared_ptr<PrintSink> sink, QList<PrintJob> jobs, QObject* context,
                   std::function<void(const Outcomes&)> done)
    : m_sink(std::move(sink)), m_jobs(std::move(jobs)), m_context(context),
      m_done(std::move(done)) {}

void PrintRun::run(std::shared_ptr<PrintSink> sink, QList<PrintJob> jobs, QObject* context,
                   std::function<void(const Outcomes&)> done) {
    std::shared_ptr<PrintRun> run(
        new PrintRun(std::move(sink), std::move(jobs), context, std::move(done)));
    run->attempt();
}

QFuture<PrintRun::Outcomes> PrintRun::startAll(std::shared_ptr<PrintSink> sink,
                                               QList<PrintJob> jobs, QObject* context) {
    auto promise = std::make_shared<QPromise<Outcomes>>();
    promise->start();
    QFuture<Outcomes> future = promise->future();
    run(std::move(sink), std::move(jobs), context, [promise](const Outcomes& o) {
        promise->addResult(o);
        promise->finish();
    });
    return future;
}

QFuture<void> PrintRun::start(std::shared_ptr<PrintSink> sink, QList<PrintJob> jobs,
                              QObject* context) {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    QStringList words;
    for (const PrintJob& job : jobs)
        words.append(job.printerWord);
    run(std::move(sink), std::move(jobs), context, [promise, words](const Outcomes& outcomes) {
        for (qsizetype i = 0; i < outcomes.size(); ++i) {
            const Outcome& o = outcomes.at(i);
            if (!o.reason.isEmpty()) {
                promise->setException(PrintError(failureMessage(words.at(i), o.reason, o.kind)));
                break;
            }
        }
        promise->finish();
    });
    return future;
}

void PrintRun::attempt() {
    if (m_index >= m_jobs.size()) {
        m_done(m_outcomes);
        return;
    }
    const PrintJob& job = m_jobs.at(m_index);
    if (!job.refusal.isEmpty()) {
        fail(job.refusal, {});
        return;
    }
    ++m_tries;
    QFuture<void> handed;
    try {
        if (job.make)
            handed = m_sink->printMade(job.make, job.jobName, job.target);
        else if (job.receipt)
            handed = m_sink->printReceipt(*job.receipt, job.pdf, job.jobName, job.target);
        else
            handed = m_sink->print(job.pdf, job.jobName, job.target);
    } catch (const PrintError& e) {
        fail(e.message(), e.detail(), e.kind());
        return;
    }
    if (handed.isFinished() || !m_context) {
        handle(handed);
        return;
    }
    auto self = shared_from_this();
    handed.then(m_context.data(), [self](QFuture<void> done) { self->handle(done); })
        .onCanceled([self] { self->fail(u"أُلغيت الطباعة"_s, {}); });
}

void PrintRun::handle(const QFuture<void>& handed) {
    const Reason reason = reasonOf(handed);
    if (reason.message.isEmpty()) {
        m_outcomes.append(Outcome{});
        next();
        return;
    }
    // One more try per receipt on the network path: the count starts again
    // with every receipt.
    // A printer that said what is wrong with it is not asked again.
    if (m_jobs.at(m_index).retryOnce && m_tries < 2 && reason.kind == PrintError::Kind::Failure) {
        attempt();
        return;
    }
    fail(reason.message, reason.detail, reason.kind);
}

void PrintRun::fail(const QString& reason, const QString& detail, PrintError::Kind kind) {
    const PrintJob& job = m_jobs.at(m_index);
    qCWarning(lcPrinting).noquote() << QString(
        u"❌ تعذرت الطباعة على طابعة "_s + job.printerWord + u" ("_s + job.target.describe() +
        u"): "_s + reason + (detail.isEmpty() ? QString() : QString(u" — "_s + detail)));
    m_outcomes.append(Outcome{reason, kind});
    next();
}

void PrintRun::next() {
    ++m_index;
    m_tries = 0;
    attempt();
}
