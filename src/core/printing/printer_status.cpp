/*
 * Turns a thermal printer's status replies into one fault and words it for the user. ask() runs
 * the exchange over the transport and hands both bytes to fromAnswers(), which ranks the faults;
 * causeText() and message() build the text from the result. Silence and malformed bytes count as
 * no fault.
 */
#include "core/printing/printer_status.h"

#include "core/printing/escpos.h"
#include "core/printing/escpos_transport.h"

using namespace Qt::StringLiterals;

PrinterStatus::Fault PrinterStatus::fromAnswers(std::optional<unsigned char> offlineCause,
                                                std::optional<unsigned char> paperSensor) {
    // Both flags stay false without a value, so no absent answer is dereferenced below.
    const bool cause = offlineCause && isStatusByte(*offlineCause);
    const bool paper = paperSensor && isStatusByte(*paperSensor);
    // Paper end: bits 5 and 6 of the sensor, or "stopped for paper end" (bit 5)
    // of the offline cause.
    if ((paper && (*paperSensor & 0x60)) || (cause && (*offlineCause & 0x20)))
        return Fault::PaperOut;
    // Tested after the paper: 0x36 carries both the paper and the cover bit and reads as PaperOut.
    if (cause && (*offlineCause & 0x04))
        return Fault::CoverOpen;
    if (cause && (*offlineCause & 0x40))
        return Fault::Error;
    return Fault::None;
}

PrinterStatus::Fault PrinterStatus::ask(EscPosTransport& transport,
                                        const QDeadlineTimer& deadline) {
    if (!transport.answers())
        return Fault::None;
    // A byte left over from earlier would otherwise be taken as the answer to this query.
    transport.discardInput();
    transport.send(EscPos::statusQuery(2), deadline);
    const std::optional<unsigned char> cause = transport.readByte(deadline);
    // A printer silent on the first query is not asked the second.
    if (!cause)
        return Fault::None;
    transport.send(EscPos::statusQuery(4), deadline);
    return fromAnswers(cause, transport.readByte(deadline));
}

QString PrinterStatus::causeText(Fault fault) {
    switch (fault) {
    case Fault::PaperOut:
        return u"نفد الورق"_s;
    case Fault::CoverOpen:
        return u"الغطاء مفتوح"_s;
    case Fault::Error:
        return u"عطل"_s;
    case Fault::None:
        break;
    }
    return QString();
}

QString PrinterStatus::message(const QString& cause, const QString& printerWord) {
    return cause + u" في طابعة "_s + printerWord;
}
