#include "ui/finance/finance_text.h"

#include "core/common/number_text.h"
#include "core/common/rounding.h"
#include "core/state/whole_dinars.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace financetext {

QString amount(double value) {
    return shortestNumberText(value);
}

QString dinars(double value) {
    return amount(value) + u" د.ع"_s;
}

QString signedDinars(double value) {
    if (!std::signbit(value) || std::isnan(value))
        return dinars(value);
    return QChar(0x2066) + amount(value) + QChar(0x2069) + u" د.ع"_s;
}

QString wholeDinars(double value) {
    const double whole = wholedinars::of(value);
    const QString text = QString::number(whole, 'f', 0) + u" د.ع"_s;
    return whole < 0 ? QChar(0x2066) + QString::number(whole, 'f', 0) + QChar(0x2069) + u" د.ع"_s
                     : text;
}

QString rounded(double value) {
    if (!std::isfinite(value))
        return u"0"_s;
    double r = roundHalfAway(value); // halves away from zero
    if (r == 0.0)
        r = 0.0; // no "-0"
    return QString::number(r, 'f', 0);
}

QString monthName(int month) {
    static const QStringList names{u"يناير"_s,  u"فبراير"_s, u"مارس"_s,   u"أبريل"_s,
                                   u"مايو"_s,   u"يونيو"_s,  u"يوليو"_s,  u"أغسطس"_s,
                                   u"سبتمبر"_s, u"أكتوبر"_s, u"نوفمبر"_s, u"ديسمبر"_s};
    return month >= 1 && month <= 12 ? names.at(month - 1) : QString();
}

const QStringList& weekdayNames() {
    static const QStringList names{u"السبت"_s,    u"الأحد"_s,  u"الاثنين"_s, u"الثلاثاء"_s,
                                   u"الأربعاء"_s, u"الخميس"_s, u"الجمعة"_s};
    return names;
}

} // namespace financetext
