#include "core/printing/escpos_print_sink.h"

#include "core/common/log.h"
#include "core/printing/escpos.h"
#include "core/printing/escpos_device_transport.h"
#include "core/printing/escpos_socket_transport.h"
#include "core/printing/print_error.h"
#include "core/printing/printer_status.h"

#include <QPromise>
#include <QSet>

#include <mutex>

using namespace Qt::StringLiterals;

struct EscPosPrintSink::Unfinished {
    std::mutex mutex;
    QSet<QString> printers;

    bool has(const QString& printer) {
        const std::lock_guard lock(mutex);
        return printers.contains(printer);
    }
    void set(const QString& printer, bool unfinished) {
        const std::lock_guard lock(mutex);
        if (unfinished)
            printers.insert(printer);
        else
            printers.remove(printer);
    }
};

EscPosPrintSink::EscPosPrintSink() : m_unfinished(std::make_shared<Unfinished>()) {
    m_pool.setMaxThreadCount(4);
}

EscPosPrintSink::~EscPosPrintSink() {
    m_pool.waitForDone();
}

std::unique_ptr<EscPosTransport> EscPosPrintSink::transportFor(const PrintTarget& target) {
    if (!target.device.isEmpty())
        return std::make_unique<EscPosDeviceTransport>(target.device);
    return std::make_unique<EscPosSocketTransport>(target.host, target.port);
}

QFuture<void> EscPosPrintSink::print(const QByteArray& document,
                                     const std::optional<QString>& jobName,
                                     const PrintTarget& target) {
    return printMade([document] { return document; }, jobName, target);
}

QFuture<void> EscPosPrintSink::printMade(const std::function<QByteArray()>& make,
                                         const std::optional<QString>& jobName,
                                         const PrintTarget& target) {
    if (!target.isThermal())
        return failedPrint(u"ليست طابعة حرارية"_s);
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    const auto limit = m_limit;
    const auto statusLimit = std::min(m_statusLimit, m_limit);
    const QString title = jobName.value_or(u"Document"_s);
    m_pool.start([promise, make, target, title, limit, statusLimit, unfinished = m_unfinished] {
        const QString printer = target.describe();
        bool sending = false;
        try {
            const QByteArray document = make();
            const QDeadlineTimer deadline(limit);
            std::unique_ptr<EscPosTransport> transport = transportFor(target);
            transport->open(deadline);
            if (unfinished->has(printer)) {
                sending = true;
                transport->send(EscPos::endOfBand() + EscPos::reset(), deadline);
            }
            if (target.needsPaper) {
                QDeadlineTimer asked(statusLimit);
                if (deadline.deadline() < asked.deadline())
                    asked = deadline;
                const PrinterStatus::Fault fault = PrinterStatus::ask(*transport, asked);
                if (fault != PrinterStatus::Fault::None)
                    throw PrintError(PrinterStatus::causeText(fault),
                                     PrintError::Kind::PrinterState);
            }
            sending = true;
            transport->sendAll(document, limit);
            unfinished->set(printer, false);
            qCInfo(lcPrinting).noquote()
                << QString(u"✅ ESC/POS: "_s + title + u" -> "_s + printer + u" ("_s +
                           QString::number(document.size()) + u" bytes)"_s);
        } catch (const PrintError& e) {
            if (sending)
                unfinished->set(printer, true);
            promise->setException(e);
        } catch (const std::exception& e) {
            if (sending)
                unfinished->set(printer, true);
            promise->setException(PrintError(QString::fromUtf8(e.what())));
        }
        promise->finish();
    });
    return future;
}

QFuture<QStringList> EscPosPrintSink::queues() {
    return QtFuture::makeReadyFuture(QStringList());
}
