#pragma once

#include <QList>

// Money the cashier sees, prints and records is whole dinars. A price worked
// out per second, a percent off or an old entry stored with a fraction is cut
// to the dinars the paper prints (toward zero); the float noise of a sum
// (2009.9999999999993) counts as the whole number it stands for.
namespace wholedinars {

// The whole dinars of an amount; one that is not a finite number, or too
// large to hold a fraction, is left as it is.
double of(double amount);
bool isWhole(double amount);

// Whole parts that add up to `whole` and stay as close to the exact parts as
// whole numbers can (largest remainder): each part is cut, and the dinars
// still missing go one each to the parts that lost most by the cut. The parts
// are not negative; `whole` lies between the cut sum and the exact sum.
QList<double> split(const QList<double>& exact, double whole);

} // namespace wholedinars
