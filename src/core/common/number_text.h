#pragma once

#include <QString>

// The shortest decimal text that reads back to the same double, with a
// trailing ".0" on whole numbers: 750 -> "750.0", 12.5 -> "12.5",
// 1/3 -> "0.3333333333333333", 1e21 -> "1e+21", 1e-7 -> "1e-7". The form the
// stored documents and several screens show amounts in.
QString shortestNumberText(double value);
