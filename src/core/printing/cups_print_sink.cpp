#include "core/printing/cups_print_sink.h"

#include "core/common/log.h"
#include "core/printing/print_error.h"

#if !defined(Q_OS_WIN)
#include <cups/cups.h>
#endif

using namespace Qt::StringLiterals;

QString CupsPrintSink::defaultJobName() {
    return u"Document"_s;
}

#if defined(Q_OS_WIN)

void CupsPrintSink::print(const QByteArray&, const std::optional<QString>&) {
    throw PrintError(u"الطباعة غير متاحة على هذا النظام بعد"_s);
}

#else

namespace {

[[noreturn]] void fail(const QString& what) {
    const QString message =
        u"تعذرت الطباعة: "_s + what + u" ("_s + QString::fromUtf8(cupsLastErrorString()) + u")"_s;
    qCWarning(lcPrinting).noquote() << QString(u"❌ "_s + message);
    throw PrintError(message);
}

struct DestGuard {
    cups_dest_t* dest = nullptr;
    cups_dinfo_t* info = nullptr;
    ~DestGuard() {
        if (info)
            cupsFreeDestInfo(info);
        if (dest)
            cupsFreeDests(1, dest);
    }
};

} // namespace

void CupsPrintSink::print(const QByteArray& pdf, const std::optional<QString>& jobName) {
    const QByteArray title = jobName.value_or(defaultJobName()).toUtf8();

    DestGuard guard;
    guard.dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
    if (!guard.dest)
        fail(u"لا توجد طابعة افتراضية"_s);
    guard.info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, guard.dest);
    if (!guard.info)
        fail(u"تعذر الاتصال بالطابعة"_s);

    int jobId = 0;
    if (cupsCreateDestJob(CUPS_HTTP_DEFAULT, guard.dest, guard.info, &jobId, title.constData(), 0,
                          nullptr) > IPP_STATUS_OK_CONFLICTING)
        fail(u"تعذر إنشاء مهمة الطباعة"_s);

    if (cupsStartDestDocument(CUPS_HTTP_DEFAULT, guard.dest, guard.info, jobId, title.constData(),
                              CUPS_FORMAT_PDF, 0, nullptr, 1) != HTTP_STATUS_CONTINUE) {
        cupsCancelDestJob(CUPS_HTTP_DEFAULT, guard.dest, jobId);
        fail(u"تعذر إرسال المستند"_s);
    }
    if (cupsWriteRequestData(CUPS_HTTP_DEFAULT, pdf.constData(), static_cast<size_t>(pdf.size())) !=
        HTTP_STATUS_CONTINUE) {
        cupsFinishDestDocument(CUPS_HTTP_DEFAULT, guard.dest, guard.info);
        cupsCancelDestJob(CUPS_HTTP_DEFAULT, guard.dest, jobId);
        fail(u"تعذر إرسال المستند"_s);
    }
    if (cupsFinishDestDocument(CUPS_HTTP_DEFAULT, guard.dest, guard.info) >
        IPP_STATUS_OK_CONFLICTING)
        fail(u"رفضت خدمة الطباعة المستند"_s);
    qCInfo(lcPrinting).noquote() << QString(u"✅ Print job "_s + QString::number(jobId) + u": "_s +
                                            QString::fromUtf8(title));
}

#endif
