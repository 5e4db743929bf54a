#include "core/printing/print_run.h"

#include "core/common/log.h"
#include "core/printing/print_error.h"
#include "core/printing/printer_status.h"

using namespace Qt::StringLiterals;

namespace {

QString reasonOf(const QFuture<void>& handed, PrintError::Kind* kind) {
    try {
        QFuture<void> copy = handed;
        copy.waitForFinished();
    } catch (const PrintError& e) {
        *kind = e.kind();
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return u"خطأ غير معروف"_s;
    }
    return QString();
}

} // namespace

QString PrintRun::failureMessage(const QString& printerWord, const QString& reason) {
    return u"تعذرت الطباعة على طابعة "_s + printerWord + u": "_s + reason;
}

PrintRun::PrintRun(std::shared_ptr<PrintSink> sink, QList<PrintJob> jobs, QObject* context)
    : m_sink(std::move(sink)), m_jobs(std::move(jobs)), m_context(context) {}

QFuture<void> PrintRun::start(std::shared_ptr<PrintSink> sink, QList<PrintJob> jobs,
                              QObject* context) {
    std::shared_ptr<PrintRun> run(new PrintRun(std::move(sink), std::move(jobs), context));
    run->m_promise.start();
    QFuture<void> future = run->m_promise.future();
    run->attempt();
    return future;
}

void PrintRun::attempt() {
    if (m_index >= m_jobs.size()) {
        m_promise.finish();
        return;
    }
    const PrintJob& job = m_jobs.at(m_index);
    if (!job.refusal.isEmpty()) {
        fail(job.refusal);
        return;
    }
    ++m_tries;
    QFuture<void> handed;
    try {
        handed = m_sink->print(job.pdf, job.jobName, job.target);
    } catch (const PrintError& e) {
        fail(e.message(), e.kind());
        return;
    }
    if (handed.isFinished() || !m_context) {
        handle(handed);
        return;
    }
    auto self = shared_from_this();
    handed.then(m_context.data(), [self](QFuture<void> done) { self->handle(done); })
        .onCanceled([self] { self->fail(u"أُلغيت الطباعة"_s); });
}

void PrintRun::handle(const QFuture<void>& handed) {
    PrintError::Kind kind = PrintError::Kind::Failure;
    const QString reason = reasonOf(handed, &kind);
    if (reason.isEmpty()) {
        ++m_index;
        m_tries = 0;
        attempt();
        return;
    }
    // A printer that said what is wrong with it is not asked again.
    if (m_jobs.at(m_index).retryOnce && m_tries < 2 && kind == PrintError::Kind::Failure) {
        attempt();
        return;
    }
    fail(reason, kind);
}

void PrintRun::fail(const QString& reason, PrintError::Kind kind) {
    const PrintJob& job = m_jobs.at(m_index);
    qCWarning(lcPrinting).noquote() << QString(u"❌ تعذرت الطباعة على طابعة "_s + job.printerWord +
                                               u" ("_s + job.target.describe() + u"): "_s + reason);
    m_promise.setException(PrintError(kind == PrintError::Kind::PrinterState
                                          ? PrinterStatus::message(reason, job.printerWord)
                                          : failureMessage(job.printerWord, reason)));
    m_promise.finish();
}
