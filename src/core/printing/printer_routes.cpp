#include "core/printing/printer_routes.h"

#include "core/printing/escpos.h"
#include "core/printing/printer_address.h"
#include "core/printing/printing_stack.h"

using namespace Qt::StringLiterals;

namespace PrinterRoutes {

QString addressOf(const PrinterSettings& s, const QString& key) {
    if (const std::optional<PrinterKey> printer = PrinterKeys::fromName(key))
        return s.of(*printer).address;
    return QString();
}

bool ippAllowed(const PrinterSettings& s, const QString& key) {
    return s.of(key).connection.kind == PrinterConnection::Kind::Ipp;
}

std::optional<std::pair<QString, int>> thermalAddress(const QString& address) {
    // The short form of a printer address, without the IPP one's scheme.
    if (address.contains(u'/') || !PrinterAddress::isValid(address))
        return std::nullopt;
    const qsizetype colon = address.indexOf(u':');
    if (colon < 0)
        return std::pair{address, 9100};
    return std::pair{address.left(colon), address.mid(colon + 1).toInt()};
}

std::optional<PrintTarget> thermalTarget(const PrinterSettings& s, const QString& key,
                                         QString* refusal) {
    const PrinterConnection& c = s.of(key).connection;
    PrintTarget target;
    if (c.kind == PrinterConnection::Kind::EscPosUsb) {
        if (c.device.isEmpty())
            *refusal = u"لم يُختر منفذ USB للطابعة"_s;
        target.device = c.device;
        return target;
    }
    if (c.kind != PrinterConnection::Kind::EscPosNetwork)
        return std::nullopt;
    // The card says where the printer is: the network switch, which picks
    // between an IPP address and the system queue, has no say here (the
    // queue cannot print the picture).
    const QString address = addressOf(s, key);
    if (address.isEmpty())
        return std::nullopt;
    if (const auto hostPort = thermalAddress(address)) {
        target.host = hostPort->first;
        target.port = hostPort->second;
    } else {
        *refusal = u"عنوان الطابعة غير صالح: "_s + leftToRight(address);
        target.host = address;
    }
    return target;
}

std::optional<PrintJob> thermalJob(const PrinterSettings& s, const QString& key,
                                   const QString& printerWord,
                                   const ReceiptLayout::Content& content, bool openDrawer) {
    PrintJob job;
    const std::optional<PrintTarget> target = thermalTarget(s, key, &job.refusal);
    if (!target)
        return std::nullopt;
    job.target = *target;
    job.printerWord = printerWord;
    job.jobName = content.deviceName.isEmpty()
                      ? content.title
                      : QString(content.title + u" - "_s + content.deviceName);
    // Drawn where it is sent, off the UI thread.
    if (job.refusal.isEmpty())
        job.make = [content, dots = s.of(key).connection.dots, openDrawer] {
            return EscPos::receipt(PrintingStack::receiptRaster(content, dots), openDrawer);
        };
    return job;
}

PrintJob drawerJob(const PrinterSettings& s, const QString& printerWord) {
    PrintJob job;
    job.printerWord = printerWord;
    job.jobName = u"درج النقود"_s;
    if (const std::optional<PrintTarget> target = thermalTarget(s, u"cashier"_s, &job.refusal)) {
        job.target = *target;
        job.target.needsPaper = false;
        job.pdf = EscPos::drawerOnly();
    } else {
        job.refusal = u"درج النقود يُفتح من طابعة كاشير حرارية فقط"_s;
    }
    return job;
}

} // namespace PrinterRoutes
