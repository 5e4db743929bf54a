#pragma once

#include <cmath>

// The nearest whole number, halves away from zero, as std::round promises.
// MinGW's std::round adds a half first and so takes 0.49999999999999994 to 1;
// the fraction left by std::trunc is exact, so this is right everywhere.
inline double roundHalfAway(double value) {
    const double whole = std::trunc(value);
    return std::fabs(value - whole) >= 0.5 ? whole + std::copysign(1.0, value) : whole;
}
