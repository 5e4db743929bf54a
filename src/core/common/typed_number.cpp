#include "core/common/typed_number.h"

#include "core/common/number_text.h"
#include "core/common/rounding.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace typednumber {

QString latinDigits(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u >= 0x0660 && u <= 0x0669)
            c = QChar(u'0' + (u - 0x0660));
        else if (u >= 0x06f0 && u <= 0x06f9)
            c = QChar(u'0' + (u - 0x06f0));
    }
    return out;
}

std::optional<double> parse(const QString& text) {
    QString t = latinDigits(text.trimmed());
    t.replace(QChar(0x066b), u'.');
    t.replace(u',', u'.');
    bool ok = false;
    const double value = t.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString groupedWhole(double value) {
    if (!std::isfinite(value))
        return QStringLiteral("0");
    const double whole = roundHalfAway(value);
    if (std::abs(whole) < 9.0e15)
        return QLocale(QLocale::English).toString(static_cast<qlonglong>(whole));
    return QLocale(QLocale::English).toString(whole, 'f', 0);
}

QString digitFieldText(double value) {
    if (std::isfinite(value) && value == std::trunc(value) && std::abs(value) < 1e15)
        return QString::number(static_cast<qlonglong>(value));
    return shortestNumberText(value);
}

} // namespace typednumber
