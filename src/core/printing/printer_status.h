#pragma once

#include <QDeadlineTimer>
#include <QString>

#include <optional>

class EscPosTransport;

// What a thermal printer says of itself when asked with DLE EOT: the offline
// cause (n = 2) and the roll paper sensor (n = 4), one byte each.
class PrinterStatus {
public:
    enum class Fault { None, PaperOut, CoverOpen, Error };

    // A status byte has bits 1 and 4 set and bits 0 and 7 clear.
    static bool isStatusByte(unsigned char b) { return (b & 0x93) == 0x12; }
    // The fault the answers show; a missing or malformed answer shows none.
    static Fault fromAnswers(std::optional<unsigned char> offlineCause,
                             std::optional<unsigned char> paperSensor);

    // Asks the printer; a printer that does not answer before `deadline`
    // shows no fault, so it is still printed to.
    static Fault ask(EscPosTransport& transport, const QDeadlineTimer& deadline);

    // "نفد الورق", "الغطاء مفتوح", "عطل".
    static QString causeText(Fault fault);
    // "نفد الورق في طابعة المطبخ".
    static QString message(const QString& cause, const QString& printerWord);
};
