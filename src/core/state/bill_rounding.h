#pragma once

#include <QString>

class Preferences;

// The owner's rounding of every bill: to a step of 250, 500 or 1000 dinars,
// up, down or to the nearest step (a half step goes up); step 0 rounds
// nothing, which is the default. What is rounded is the amount as the bill
// prints it, in whole dinars (truncated), after any discount, so the
// customer pays a figure the bill shows.
//
// Stored as prefkeys::billRoundingStep (0, 250, 500, 1000) and
// prefkeys::billRoundingDirection ("up", "down", "nearest"); anything else
// stored reads as no rounding.
struct BillRounding {
    enum class Direction { Up, Down, Nearest };

    int step = 0;
    Direction direction = Direction::Nearest;

    bool isNone() const { return step <= 0; }
    // The amount rounded; unchanged when nothing is rounded, or when it is
    // not a finite number in a range a bill can hold.
    double apply(double amount) const;

    static bool isStep(qint64 step) {
        return step == 0 || step == 250 || step == 500 || step == 1000;
    }
    static QString directionText(Direction d);
    static bool directionFromText(const QString& text, Direction* d);

    static BillRounding from(const Preferences& prefs);
    // Stores both keys (no rounding removes them) and commits.
    bool store(Preferences& prefs) const;

    friend bool operator==(const BillRounding&, const BillRounding&) = default;
};
