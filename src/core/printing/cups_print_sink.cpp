#include "core/printing/cups_print_sink.h"

#include "core/common/log.h"
#include "core/printing/print_error.h"

#include <QDeadlineTimer>
#include <QPromise>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#if VELTRA_HAVE_CUPS
#include <cups/cups.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

QString CupsPrintSink::defaultJobName() {
    return u"Document"_s;
}

CupsPrintSink::CupsPrintSink() {
    // A few hand-overs may wait on dead printers at once without holding up
    // the others.
    m_pool.setMaxThreadCount(4);
}

CupsPrintSink::~CupsPrintSink() {
    m_pool.waitForDone();
}

#if !VELTRA_HAVE_CUPS

QFuture<void> CupsPrintSink::print(const QByteArray&, const std::optional<QString>&,
                                   const PrintTarget&) {
    return failedPrint(u"الطباعة غير متاحة على هذا النظام بعد"_s);
}

QFuture<QStringList> CupsPrintSink::queues() {
    QPromise<QStringList> promise;
    promise.start();
    promise.addResult(QStringList());
    promise.finish();
    return promise.future();
}

#else

namespace {

// The scheduler the calling thread talks to. libcups keeps its server per
// thread, so a worker is told which one the UI thread uses.
struct Scheduler {
    QByteArray server;
    int port = 0;
    http_encryption_t encryption = HTTP_ENCRYPTION_IF_REQUESTED;

    static Scheduler current() { return {QByteArray(cupsServer()), ippPort(), cupsEncryption()}; }

    void adopt() const {
        if (server.startsWith('/'))
            cupsSetServer(server.constData());
        else
            cupsSetServer(QByteArray(server + ':' + QByteArray::number(port)).constData());
        cupsSetEncryption(encryption);
    }
};

// The cashier sees `message` (Arabic); `detail` is the system's own text,
// for the log.
struct Failure {
    QString message;
    QString detail;
};

const QString kNotAccepting = u"الطابعة لا تقبل مهام الطباعة الآن"_s;
const QString kHostDown = u"الطابعة غير متصلة بالشبكة"_s;
const QString kRefused = u"رفضت الطابعة الاتصال"_s;
const QString kNoAnswer = u"الطابعة لا ترد"_s;

QString systemText(int err) {
    QString text = QString::fromUtf8(cupsLastErrorString());
    if (err != 0) {
        const QString errText = QString::fromLocal8Bit(std::strerror(err));
        text = text.isEmpty() ? errText : text + u"; "_s + errText;
    }
    return text;
}

// A failed request: the printer's or the scheduler's answer says why.
[[noreturn]] void fail(const QString& what, const QDeadlineTimer& deadline) {
    const int err = errno;
    QString message = what;
    if (cupsLastError() == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS)
        message = kNotAccepting;
    else if (deadline.hasExpired())
        message = kNoAnswer;
    throw Failure{message, systemText(err)};
}

// Why a connection to host:port cannot be made, in the system's terms (0:
// it can). libcups says "Host is down" for a refused connection too, so the
// failed connection is tried once more with a plain socket to learn why.
int connectError(const char* host, int port, int msec) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host, QByteArray::number(port).constData(), &hints, &found) != 0)
        return EHOSTUNREACH;
    int err = ETIMEDOUT;
    for (addrinfo* ai = found; ai; ai = ai->ai_next) {
        const int fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                                ai->ai_protocol);
        if (fd < 0)
            continue;
        if (::connect(fd, ai->ai_addr, ai->ai_addrlen) == 0) {
            err = 0;
        } else if (errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, msec) > 0) {
                socklen_t len = sizeof(err);
                if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
                    err = errno;
            } else {
                err = ETIMEDOUT;
            }
        } else {
            err = errno;
        }
        ::close(fd);
        if (err == 0)
            break;
    }
    ::freeaddrinfo(found);
    return err;
}

// A connection that could not be made, by the error the system gave.
[[noreturn]] void failConnect(int err, const QString& what, const QDeadlineTimer& deadline) {
    QString message = what;
    switch (err) {
    case ECONNREFUSED:
        message = kRefused;
        break;
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case ENETDOWN:
        message = kHostDown;
        break;
    case ETIMEDOUT:
        message = kNoAnswer;
        break;
    default:
        if (deadline.hasExpired())
            message = kNoAnswer;
    }
    throw Failure{message, systemText(err)};
}

int msecLeft(const QDeadlineTimer& deadline) {
    return int(std::max<qint64>(1, deadline.remainingTime()));
}

// Called by libcups while it waits on the connection: 0 gives up.
int keepWaiting(http_t*, void* data) {
    return static_cast<QDeadlineTimer*>(data)->hasExpired() ? 0 : 1;
}

struct Session {
    http_t* http = nullptr;
    cups_dest_t* dest = nullptr;
    cups_dinfo_t* info = nullptr;
    ~Session() {
        if (info)
            cupsFreeDestInfo(info);
        if (dest)
            cupsFreeDests(1, dest);
        if (http)
            httpClose(http);
    }
};

http_t* connectScheduler(const Scheduler& scheduler, QDeadlineTimer* deadline) {
    http_t* http = httpConnect2(scheduler.server.constData(), scheduler.port, nullptr, AF_UNSPEC,
                                scheduler.encryption, 1, msecLeft(*deadline), nullptr);
    if (http)
        httpSetTimeout(http, 0.25, keepWaiting, deadline);
    return http;
}

// Connects to the queue or the printer; throws Failure.
void open(Session& s, const Scheduler& scheduler, const PrintTarget& target,
          QDeadlineTimer* deadline) {
    if (!target.uri.isEmpty()) {
        s.dest = cupsGetDestWithURI(nullptr, target.uri.toUtf8().constData());
        if (!s.dest)
            fail(u"عنوان الطابعة غير صالح"_s, *deadline);
        // Connected here rather than by cupsConnectDest, which may ask the
        // local scheduler to set up a queue for the printer and wait on it
        // without a limit.
        char scheme[32];
        char userpass[256];
        char host[256];
        char resource[1024];
        int port = 0;
        if (httpSeparateURI(HTTP_URI_CODING_ALL, target.uri.toUtf8().constData(), scheme,
                            sizeof(scheme), userpass, sizeof(userpass), host, sizeof(host), &port,
                            resource, sizeof(resource)) < HTTP_URI_STATUS_OK)
            fail(u"عنوان الطابعة غير صالح"_s, *deadline);
        const http_encryption_t encryption =
            qstrcmp(scheme, "ipps") == 0 ? HTTP_ENCRYPTION_ALWAYS : HTTP_ENCRYPTION_IF_REQUESTED;
        s.http = httpConnect2(host, port, nullptr, AF_UNSPEC, encryption, 1, msecLeft(*deadline),
                              nullptr);
        if (!s.http)
            failConnect(deadline->hasExpired()
                            ? ETIMEDOUT
                            : connectError(host, port, std::min(msecLeft(*deadline), 1000)),
                        u"تعذر الاتصال بالطابعة"_s, *deadline);
        httpSetTimeout(s.http, 0.25, keepWaiting, deadline);
    } else {
        errno = 0;
        s.http = connectScheduler(scheduler, deadline);
        if (!s.http) {
            // The machine's own printing service, not a printer: say so.
            const int err = errno;
            throw Failure{deadline->hasExpired() || err == ETIMEDOUT
                              ? u"خدمة الطباعة في هذا الجهاز لا ترد"_s
                              : u"تعذر الاتصال بخدمة الطباعة في هذا الجهاز"_s,
                          systemText(err)};
        }
        const QByteArray queue = target.queue.toUtf8();
        s.dest = cupsGetNamedDest(s.http, queue.isEmpty() ? nullptr : queue.constData(), nullptr);
        if (!s.dest)
            fail(queue.isEmpty() ? u"لا توجد طابعة افتراضية"_s
                                 : u"لا توجد طابعة باسم "_s + target.queue,
                 *deadline);
    }
    s.info = cupsCopyDestInfo(s.http, s.dest);
    if (!s.info)
        fail(u"تعذر الاتصال بالطابعة"_s, *deadline);
}

void handOver(const Scheduler& scheduler, const QByteArray& pdf, const QByteArray& title,
              const PrintTarget& target, std::chrono::milliseconds limit) {
    scheduler.adopt();
    // The limit runs again from each step done: a busy machine's scheduler
    // that answers slowly but answers gets the receipt, one that stops
    // answering fails within the limit.
    QDeadlineTimer deadline(limit);
    Session s;
    open(s, scheduler, target, &deadline);
    deadline.setRemainingTime(limit);
    int jobId = 0;
    if (cupsCreateDestJob(s.http, s.dest, s.info, &jobId, title.constData(), 0, nullptr) >
        IPP_STATUS_OK_CONFLICTING)
        fail(u"تعذر إنشاء مهمة الطباعة"_s, deadline);
    deadline.setRemainingTime(limit);
    if (cupsStartDestDocument(s.http, s.dest, s.info, jobId, title.constData(), CUPS_FORMAT_PDF, 0,
                              nullptr, 1) != HTTP_STATUS_CONTINUE) {
        cupsCancelDestJob(s.http, s.dest, jobId);
        fail(u"تعذر إرسال المستند"_s, deadline);
    }
    deadline.setRemainingTime(limit);
    if (cupsWriteRequestData(s.http, pdf.constData(), static_cast<size_t>(pdf.size())) !=
        HTTP_STATUS_CONTINUE) {
        cupsFinishDestDocument(s.http, s.dest, s.info);
        cupsCancelDestJob(s.http, s.dest, jobId);
        fail(u"تعذر إرسال المستند"_s, deadline);
    }
    deadline.setRemainingTime(limit);
    if (cupsFinishDestDocument(s.http, s.dest, s.info) > IPP_STATUS_OK_CONFLICTING)
        fail(u"رفضت الطابعة المستند"_s, deadline);
    qCInfo(lcPrinting).noquote() << QString(u"✅ Print job "_s + QString::number(jobId) + u": "_s +
                                            QString::fromUtf8(title) + u" -> "_s +
                                            target.describe());
}

QStringList listQueues(const Scheduler& scheduler, std::chrono::milliseconds limit) {
    scheduler.adopt();
    QDeadlineTimer deadline(limit);
    http_t* http = connectScheduler(scheduler, &deadline);
    if (!http)
        return {};
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests2(http, &dests);
    QStringList names;
    for (int i = 0; i < count; ++i) {
        const QString name = QString::fromUtf8(dests[i].name);
        if (!dests[i].instance && !names.contains(name))
            names.append(name);
    }
    cupsFreeDests(count, dests);
    httpClose(http);
    names.sort(Qt::CaseInsensitive);
    return names;
}

} // namespace

QFuture<void> CupsPrintSink::print(const QByteArray& pdf, const std::optional<QString>& jobName,
                                   const PrintTarget& target) {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    const Scheduler scheduler = Scheduler::current();
    const QByteArray title = jobName.value_or(defaultJobName()).toUtf8();
    // The machine's own scheduler is slow only when the machine is busy.
    const std::chrono::milliseconds limit = target.uri.isEmpty() ? m_localLimit : m_limit;
    m_pool.start([promise, scheduler, pdf, title, target, limit] {
        try {
            handOver(scheduler, pdf, title, target, limit);
        } catch (const Failure& f) {
            promise->setException(PrintError(f.message, PrintError::Kind::Failure, f.detail));
        }
        promise->finish();
    });
    return future;
}

QFuture<QStringList> CupsPrintSink::queues() {
    auto promise = std::make_shared<QPromise<QStringList>>();
    promise->start();
    QFuture<QStringList> future = promise->future();
    const Scheduler scheduler = Scheduler::current();
    const std::chrono::milliseconds limit = m_localLimit;
    m_pool.start([promise, scheduler, limit] {
        promise->addResult(listQueues(scheduler, limit));
        promise->finish();
    });
    return future;
}

#endif
