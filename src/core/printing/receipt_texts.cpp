// The receipt's number and date texts. Screens show amounts the same way, so
// these live in the program itself, not in the printing library.
#include "core/printing/receipt_layout.h"

#include <QLocale>

#include <cmath>

using namespace Qt::StringLiterals;

QString ReceiptLayout::amountText(double amount) {
    if (!std::isfinite(amount))
        return u"0"_s;
    double whole = std::trunc(amount);
    if (whole == 0.0)
        whole = 0.0; // no "-0"
    return QString::number(whole, 'f', 0);
}

QString ReceiptLayout::signedAmountText(double amount) {
    const QString text = amountText(amount);
    return text.startsWith(u'-') || text == u"0"_s ? text : u"+"_s + text;
}

namespace {

enum class PaperKind { Pc, Console, Table };

PaperKind paperKind(const QString& deviceName) {
    if (deviceName.startsWith(u"pc"_s, Qt::CaseInsensitive))
        return PaperKind::Pc;
    if (deviceName.startsWith(u"arabia"_s, Qt::CaseInsensitive))
        return PaperKind::Console;
    return PaperKind::Table;
}

} // namespace

QString ReceiptLayout::deviceLineText(const QString& deviceName) {
    switch (paperKind(deviceName)) {
    case PaperKind::Pc:
        return u"الحاسوب: "_s + deviceName;
    case PaperKind::Console:
        return u"البلايستيشن: "_s + deviceName;
    case PaperKind::Table:
        break;
    }
    return u"الطاولة: "_s + deviceName;
}

QString ReceiptLayout::billTitle(const QString& deviceName) {
    switch (paperKind(deviceName)) {
    case PaperKind::Pc:
        return u"حساب الحاسوب"_s;
    case PaperKind::Console:
        return u"حساب البلايستيشن"_s;
    case PaperKind::Table:
        break;
    }
    return u"حساب الطاولة"_s;
}

QString ReceiptLayout::dateText(const QDateTime& now) {
    return QLocale(u"ar"_s).toString(now, u"yyyy/MM/dd - HH:mm"_s);
}

QString ReceiptLayout::clockText(const QDateTime& now) {
    const QTime t = now.time();
    return u"%1:%2:%3"_s.arg(t.hour(), 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.second(), 2, 10, QLatin1Char('0'));
}
