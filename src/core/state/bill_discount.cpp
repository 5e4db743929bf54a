#include "core/state/bill_discount.h"

#include "core/state/whole_dinars.h"

#include <cmath>

using namespace Qt::StringLiterals;

QString BillDiscount::refusal(double billAmount) const {
    if (reason.trimmed().isEmpty())
        return u"اكتب سبب الخصم"_s;
    if (!std::isfinite(value) || value <= 0.0)
        return u"قيمة الخصم يجب أن تكون أكبر من صفر"_s;
    if (kind == Kind::Percent && value > 100.0)
        return u"نسبة الخصم لا تتجاوز 100%"_s;
    if (kind == Kind::Amount && value > billAmount)
        return u"الخصم أكبر من المبلغ المستحق"_s;
    return {};
}

double BillDiscount::amountOf(double billAmount) const {
    if (!refusal(billAmount).isEmpty() || !std::isfinite(billAmount) || billAmount <= 0.0)
        return 0.0;
    // Whole dinars off, as the bill prints them.
    if (kind == Kind::Percent)
        return value >= 100.0 ? billAmount : wholedinars::of(billAmount * value / 100.0);
    return wholedinars::of(value);
}
