#include "core/state/whole_dinars.h"

#include "core/common/rounding.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace wholedinars {

namespace {
// Far below a dinar, far above what adding a few thousand prices leaves behind.
constexpr double noise = 1e-6;
// Beyond this a double has no fraction left to cut.
constexpr double largeAmount = 4.5e15;
} // namespace

double of(double amount) {
    if (!std::isfinite(amount) || std::abs(amount) >= largeAmount)
        return amount;
    const double nearest = roundHalfAway(amount);
    double whole = std::abs(amount - nearest) < noise ? nearest : std::trunc(amount);
    if (whole == 0.0)
        whole = 0.0; // no "-0"
    return whole;
}

bool isWhole(double amount) {
    return std::isfinite(amount) && std::trunc(amount) == amount;
}

QList<double> split(const QList<double>& exact, double whole) {
    QList<double> parts;
    parts.reserve(exact.size());
    for (double e : exact)
        parts.append(of(e));
    double missing = whole - std::accumulate(parts.begin(), parts.end(), 0.0);
    if (missing <= 0.0 || parts.isEmpty())
        return parts;
    QList<qsizetype> order(exact.size());
    std::iota(order.begin(), order.end(), 0);
    const auto lost = [&](qsizetype i) {
        return std::isfinite(exact.at(i)) ? exact.at(i) - parts.at(i) : 0.0;
    };
    // Ties go to the earlier part, so the same stretches always split alike.
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return lost(a) > lost(b); });
    for (qsizetype k = 0; missing > 0.0; k = (k + 1) % order.size()) {
        parts[order.at(k)] += 1.0;
        missing -= 1.0;
    }
    return parts;
}

} // namespace wholedinars
