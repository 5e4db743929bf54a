#include "core/printing/printer_connection.h"

using namespace Qt::StringLiterals;

QString PrinterConnection::kindName(Kind kind) {
    switch (kind) {
    case Kind::Queue:
        return u"queue"_s;
    case Kind::Ipp:
        return u"ipp"_s;
    case Kind::EscPosNetwork:
        return u"escpos_network"_s;
    case Kind::EscPosUsb:
        return u"escpos_usb"_s;
    }
    return u"ipp"_s;
}

PrinterConnection::Kind PrinterConnection::kindFromName(const QString& name, Kind fallback) {
    for (Kind k : {Kind::Queue, Kind::Ipp, Kind::EscPosNetwork, Kind::EscPosUsb})
        if (name == kindName(k))
            return k;
    return fallback;
}
