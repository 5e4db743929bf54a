#pragma once

#include <QString>

#include <optional>

// Numbers as a cashier types them: Latin, Eastern Arabic (٠-٩) or Persian
// (۰-۹) digits, and "." "," or the Arabic decimal mark "٫" before the
// fraction.
namespace typednumber {

// The text with every Eastern Arabic and Persian digit turned into 0-9.
QString latinDigits(const QString& text);

// The text read as a finite decimal number (blanks around it allowed);
// nullopt when it does not read as one.
std::optional<double> parse(const QString& text);

// A whole number of dinars with thousands grouped by commas, halves away from
// zero: 1500 -> "1,500", 2009.9999 -> "2,010".
QString groupedWhole(double value);

// What a digits-only field starts with: a whole amount without a fraction
// (2000.0 -> "2000"), anything else in its shortest exact form (12.5). A
// ".0" there would be kept as a digit by the field's filter and multiply the
// amount by ten at the first key.
QString digitFieldText(double value);

} // namespace typednumber
