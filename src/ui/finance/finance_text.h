#pragma once

#include <QString>
#include <QStringList>

// Texts the finance screens share: amounts, month and weekday names.
namespace financetext {

// An amount in its shortest exact form with ".0" on whole numbers (750.0, 12.5).
QString amount(double value);
// amount() followed by " د.ع".
QString dinars(double value);
// dinars() for a signed figure. A negative number is set in a left-to-right
// isolate, so that a right-to-left line shows its minus sign in front of the
// digits ("-250.0") rather than after them; the marks are invisible.
QString signedDinars(double value);
// Whole dinars (cut as the paper cuts, see wholedinars::of), no decimal
// point, then " د.ع"; a negative figure in a left-to-right isolate. The
// sales journal's figures are written this way: they are whole.
QString wholeDinars(double value);
// The nearest whole number, halves away from zero (2.5 -> 3, -2.5 -> -3), no
// decimal point; "0" for a value that is not finite.
QString rounded(double value);

// "يناير" ... "ديسمبر" for months 1 to 12.
QString monthName(int month);
// "السبت" ... "الجمعة", Saturday first.
const QStringList& weekdayNames();

} // namespace financetext
