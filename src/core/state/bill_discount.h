#pragma once

#include <QString>

// A discount the cashier gives on one bill: an amount in dinars or a percent
// of the bill, always with its reason. It never takes more than the bill.
struct BillDiscount {
    enum class Kind { Amount, Percent };

    Kind kind = Kind::Amount;
    double value = 0.0; // dinars, or percent (0 to 100)
    QString reason;

    // Why the discount cannot be given on a bill of that amount; empty when it can.
    QString refusal(double billAmount) const;
    // What it takes off a bill of that amount (0 when refused).
    double amountOf(double billAmount) const;

    friend bool operator==(const BillDiscount&, const BillDiscount&) = default;
};
