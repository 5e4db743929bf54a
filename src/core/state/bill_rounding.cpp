#include "core/state/bill_rounding.h"

#include "core/preferences/preference_keys.h"
#include "core/state/whole_dinars.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {
// Far beyond any bill, well inside what a double holds exactly in whole dinars.
constexpr double largestRounded = 1e15;
} // namespace

double BillRounding::apply(double amount) const {
    if (isNone() || !std::isfinite(amount) || std::abs(amount) > largestRounded)
        return amount;
    // The whole dinars the bill prints.
    const auto whole = static_cast<qint64>(wholedinars::of(amount));
    const qint64 s = step;
    qint64 below = whole / s * s;
    if (whole < 0 && below != whole)
        below -= s;
    qint64 rounded = below;
    switch (direction) {
    case Direction::Down:
        break;
    case Direction::Up:
        if (below != whole)
            rounded = below + s;
        break;
    case Direction::Nearest:
        if ((whole - below) * 2 >= s)
            rounded = below + s;
        break;
    }
    return static_cast<double>(rounded);
}

QString BillRounding::directionText(Direction d) {
    switch (d) {
    case Direction::Up:
        return u"up"_s;
    case Direction::Down:
        return u"down"_s;
    case Direction::Nearest:
        return u"nearest"_s;
    }
    return {};
}

bool BillRounding::directionFromText(const QString& text, Direction* d) {
    for (Direction candidate : {Direction::Up, Direction::Down, Direction::Nearest})
        if (directionText(candidate) == text) {
            *d = candidate;
            return true;
        }
    return false;
}

BillRounding BillRounding::from(const Preferences& prefs) {
    BillRounding r;
    const qint64 step = prefkeys::billRoundingStep.read(prefs);
    Direction d = Direction::Nearest;
    if (!isStep(step) || !directionFromText(prefkeys::billRoundingDirection.read(prefs), &d))
        return r;
    r.step = static_cast<int>(step);
    r.direction = d;
    return r;
}

bool BillRounding::store(Preferences& prefs) const {
    if (isNone() || !isStep(step)) {
        prefkeys::billRoundingStep.remove(prefs);
        prefkeys::billRoundingDirection.remove(prefs);
    } else {
        prefkeys::billRoundingStep.write(prefs, step);
        prefkeys::billRoundingDirection.write(prefs, directionText(direction));
    }
    return prefs.commit();
}
