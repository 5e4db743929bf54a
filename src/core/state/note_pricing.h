#pragma once

#include <QString>

// The price of a device's free note on the bill: every "a * b" product
// written in it (ASCII digits, blanks allowed around the asterisk) adds a x b;
// other text is ignored. "2*500 pepsi, 1 * 750 cake" is 1750, "3*4*5" is 12
// (the second asterisk has no digits of its own before it), words alone 0.
// Shared by the bill and anything else that totals a session's money.
class NotePricing {
public:
    static double calculateNoteTotal(const QString& note);
};
