#pragma once

#include <QString>

class Preferences;

// The owner's choice of how a console's switch of play mode is priced.
// Whole (the default): the whole session at the rate of the mode it is in.
// Segments: the play before a switch keeps its mode's rate, the new rate
// counts from the switch on, and the bill shows each stretch. The choice is
// taken at each switch: stretches already closed stay priced as they were
// when the owner changes it.
//
// Stored as prefkeys::modeChangePricing "segments"; the default removes the key,
// and anything else stored reads as the default.
struct ModeChangePricing {
    bool segments = false;

    static ModeChangePricing from(const Preferences& prefs);
    // Stores the choice and commits; false when the store could not be written.
    bool store(Preferences& prefs) const;

    friend bool operator==(const ModeChangePricing&, const ModeChangePricing&) = default;
};
