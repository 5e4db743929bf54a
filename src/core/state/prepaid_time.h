#pragma once

#include <QMap>
#include <QString>
#include <nlohmann/json.hpp>

#include <optional>

class Preferences;

// Play time a customer paid for before playing, on one device. The device's
// own clock still counts the whole play; this says which part of it was paid
// up front. The block of paid time begins at `startSeconds` of the device's
// play and lasts `paidSeconds`; play outside it is open time, billed at the
// device's rate when the customer leaves. `openSeconds` is open play already
// owed from before the block (play before the purchase, or time run past the
// end before an extension).
struct PrepaidTime {
    qint64 startSeconds = 0;
    qint64 paidSeconds = 0;
    double paidAmount = 0.0; // whole dinars, every purchase and extension
    qint64 openSeconds = 0;

    // Seconds of paid time still to play at `played` seconds of the device's play.
    qint64 timeLeft(qint64 played) const;
    // The paid play at `played`, and the open play owed beside it.
    qint64 coveredSeconds(qint64 played) const;
    qint64 openPlay(qint64 played) const;
    bool ended(qint64 played) const { return timeLeft(played) == 0; }

    // Adds seconds paid for amount at `played`. Time run past the end stays
    // owed as open play, and the new time counts from now.
    void extend(qint64 played, qint64 seconds, double amount);
    // The time still to play re-priced from one hourly rate to another: the
    // money it stood for buys time at the new rate. With `whole` (the owner
    // prices a mode switch as the whole session at the new mode) everything
    // paid is re-priced, the time played included.
    void reprice(qint64 played, double oldRate, double newRate, bool whole);

    nlohmann::ordered_json toJson() const;
    // nullopt for anything that is not such an object.
    static std::optional<PrepaidTime> fromJson(const nlohmann::ordered_json& json);

    friend bool operator==(const PrepaidTime&, const PrepaidTime&) = default;
};

namespace prepaidtime {

// How many whole seconds `amount` dinars buy at an hourly rate (0 when the
// rate is not a price).
qint64 secondsFor(double amount, double hourlyRate);
// What `seconds` cost at an hourly rate, in whole dinars (cut, as bills are).
double priceFor(qint64 seconds, double hourlyRate);

// Every device's paid time, as kept beside the state (prefkeys::prepaidSessions):
// a JSON object from device name to PrepaidTime's object. A value that does
// not read is left out.
QString mapToText(const QMap<QString, PrepaidTime>& map);
QMap<QString, PrepaidTime> mapFromText(const QString& text);

} // namespace prepaidtime

// The owner's rules for paid time: what happens at its end (the clock stops
// and the device waits to be emptied, or play goes on as open time) and how
// many minutes before the end the cashier is warned.
struct PrepaidRules {
    bool openAfterEnd = false;
    qint64 alertLeadMinutes = 5;

    static PrepaidRules from(const Preferences& prefs);
    // Stores the rules and commits; false when the store could not be written.
    bool store(Preferences& prefs) const;

    friend bool operator==(const PrepaidRules&, const PrepaidRules&) = default;
};
