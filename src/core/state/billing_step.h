#pragma once

#include <QString>

class Preferences;

// The owner's billing of open play: per second (as always, the default), or
// per 1, 5, 10 or 15 begun minutes, and a minimum charge for a session that
// was played at all. Applied where the session's price is made, so every
// screen, bill and journal entry charges the same.
struct BillingStep {
    qint64 stepMinutes = 0;
    double minimum = 0.0; // whole dinars; 0: none

    // The seconds charged for played seconds: rounded up to the step.
    qint64 billedSeconds(qint64 played) const;
    // The price charged for a session priced at price: at least the minimum
    // once anything was played.
    double atLeastMinimum(double price, qint64 played) const;
    bool any() const { return stepMinutes > 0 || minimum > 0.0; }
    // What the bill says of it: "يُحسب كل 15 دقيقة، الحد الأدنى 1000 د.ع";
    // empty when billing per second with no minimum.
    QString text() const;

    static constexpr qint64 steps[] = {0, 1, 5, 10, 15};
    // Stored as prefkeys::billingStepMinutes and prefkeys::billingMinimum; a
    // step that is not one of steps, or a minimum below 0, reads as none.
    static BillingStep from(const Preferences& prefs);
    bool store(Preferences& prefs) const;

    friend bool operator==(const BillingStep&, const BillingStep&) = default;
};
