#include "core/printing/printer_address.h"

#include <QRegularExpression>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

bool validIpv4(const QString& host) {
    const QStringList parts = host.split(u'.');
    if (parts.size() != 4)
        return false;
    for (const QString& part : parts) {
        if (part.isEmpty() || part.size() > 3 || (part.size() > 1 && part.startsWith(u'0')))
            return false;
        bool ok = false;
        const int value = part.toInt(&ok);
        if (!ok || value < 0 || value > 255)
            return false;
    }
    return true;
}

bool validHost(const QString& host) {
    if (host.isEmpty() || host.size() > 253)
        return false;
    // Only digits and dots: it must be a whole IPv4 address.
    static const QRegularExpression numeric(u"^[0-9.]+$"_s);
    if (numeric.match(host).hasMatch())
        return validIpv4(host);
    static const QRegularExpression label(u"^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"_s);
    const QStringList labels = host.split(u'.');
    for (const QString& l : labels)
        if (!label.match(l).hasMatch())
            return false;
    return true;
}

bool validPort(const QString& port) {
    static const QRegularExpression digits(u"^[0-9]{1,5}$"_s);
    if (!digits.match(port).hasMatch())
        return false;
    const int value = port.toInt();
    return value >= 1 && value <= 65535;
}

// "host" or "host:port"; the parts when valid.
bool splitHostPort(const QString& text, QString* host, QString* port) {
    const qsizetype colon = text.indexOf(u':');
    *host = colon < 0 ? text : text.left(colon);
    *port = colon < 0 ? QString() : text.mid(colon + 1);
    if (!validHost(*host))
        return false;
    return colon < 0 || validPort(*port);
}

} // namespace

QString PrinterAddress::allowedCharacters() {
    return u"A-Za-z0-9.:/_-"_s;
}

std::optional<QString> PrinterAddress::toUri(const QString& address) {
    QString host;
    QString port;
    static const QRegularExpression full(u"^(ipps?)://([^/]+)(/[A-Za-z0-9._/-]*)$"_s);
    if (const QRegularExpressionMatch m = full.match(address); m.hasMatch()) {
        if (!splitHostPort(m.captured(2), &host, &port) || m.captured(3).contains(u"//"_s) ||
            m.captured(3).contains(u".."_s))
            return std::nullopt;
        return address;
    }
    if (!splitHostPort(address, &host, &port))
        return std::nullopt;
    return u"ipp://"_s + host + (port.isEmpty() ? QString() : u":"_s + port) + u"/ipp/print"_s;
}

bool PrinterAddress::isValid(const QString& address) {
    return toUri(address).has_value();
}
