/*
 * Rounds played seconds up to the owner's step, lifts a price to the minimum and words both rules
 * for the bill. Zero in either field switches its rule off. Storing removes the key of a rule that
 * is off.
 */
#include "core/state/billing_step.h"

#include "core/preferences/preference_keys.h"

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

qint64 BillingStep::billedSeconds(qint64 played) const {
    if (stepMinutes <= 0 || played <= 0)
        return std::max<qint64>(played, 0);
    const qint64 step = stepMinutes * 60;
    // Keeps the sum below from overflowing; play this close to the limit stays unrounded.
    if (played > std::numeric_limits<qint64>::max() - step)
        return played;
    // With a 5 minute step, 301 seconds give 600 / 300 * 300 = 600, while exactly 300 stay 300.
    return (played + step - 1) / step * step;
}

double BillingStep::atLeastMinimum(double price, qint64 played) const {
    // The negated test also leaves the price alone when the minimum is NaN.
    if (played <= 0 || !(minimum > 0.0))
        return price;
    return std::max(price, minimum);
}

QString BillingStep::text() const {
    QStringList parts;
    if (stepMinutes == 1)
        parts.append(u"يُحسب كل دقيقة"_s);
    else if (stepMinutes > 1)
        parts.append(u"يُحسب كل "_s + QString::number(stepMinutes) + u" دقيقة"_s);
    if (minimum > 0.0)
        parts.append(u"الحد الأدنى "_s + QString::number(qint64(minimum)) + u" د.ع"_s);
    return parts.join(u"، "_s);
}

BillingStep BillingStep::from(const Preferences& prefs) {
    BillingStep b;
    const qint64 step = prefkeys::billingStepMinutes.read(prefs);
    // An unlisted step, say 7, leaves the default 0, which bills per second.
    if (std::find(std::begin(steps), std::end(steps), step) != std::end(steps))
        b.stepMinutes = step;
    const qint64 minimum = prefkeys::billingMinimum.read(prefs);
    // A minimum of a hundred million dinars is no lounge's: a typing slip.
    if (minimum > 0 && minimum < 100'000'000)
        b.minimum = static_cast<double>(minimum);
    return b;
}

bool BillingStep::store(Preferences& prefs) const {
    if (stepMinutes > 0)
        prefkeys::billingStepMinutes.write(prefs, stepMinutes);
    else
        prefkeys::billingStepMinutes.remove(prefs);
    if (minimum > 0.0)
        prefkeys::billingMinimum.write(prefs, static_cast<qint64>(minimum));
    else
        prefkeys::billingMinimum.remove(prefs);
    return prefs.commit();
}
