#pragma once

#include "core/state/bill_discount.h"
#include "core/state/bill_rounding.h"

#include <QString>

#include <optional>

// How a bill is settled: the cashier's discount, if any, and the owner's
// rounding.
struct BillTerms {
    std::optional<BillDiscount> discount;
    BillRounding rounding;
};

// What one bill comes to: its lines' sum (subtotal), less a discount, then
// rounded by the owner's rule. total is what the customer pays and what the
// sales journal counts as taken:
//   total = subtotal - discount + rounding
// where rounding (positive or negative) is exactly what the rule added.
struct BillTotals {
    double subtotal = 0.0;
    double discount = 0.0;
    std::optional<BillDiscount> discountGiven; // as the cashier gave it
    double rounding = 0.0;
    double total = 0.0;

    // A discount or a rounding changes what is paid.
    bool adjusted() const { return discountGiven.has_value() || rounding != 0.0; }

    // A discount that cannot be given (see BillDiscount::refusal) is left out.
    static BillTotals of(double subtotal, const std::optional<BillDiscount>& discount,
                         const BillRounding& rounding);
    static BillTotals of(double subtotal, const BillTerms& terms) {
        return of(subtotal, terms.discount, terms.rounding);
    }
};
