#include "core/state/bill_totals.h"

BillTotals BillTotals::of(double subtotal, const std::optional<BillDiscount>& discount,
                          const BillRounding& rounding) {
    BillTotals t;
    t.subtotal = subtotal;
    t.total = subtotal;
    if (discount && discount->refusal(subtotal).isEmpty()) {
        t.discountGiven = discount;
        t.discount = discount->amountOf(subtotal);
        t.total = subtotal - t.discount;
    }
    const double rounded = rounding.apply(t.total);
    if (rounded != t.total) {
        t.rounding = rounded - t.total;
        t.total = rounded;
    }
    return t;
}
