#include "core/state/bill_totals.h"

#include "core/state/whole_dinars.h"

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
    // What is paid is whole dinars: without the owner's rule, the cut the
    // paper makes (a fraction only an old or odd price leaves) is the rounding.
    const double rounded = wholedinars::of(rounding.apply(t.total));
    if (rounded != t.total) {
        t.rounding = rounded - t.total;
        t.total = rounded;
    }
    return t;
}
