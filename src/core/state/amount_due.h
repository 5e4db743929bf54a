#pragma once

#include <QString>

class AppState;

// What a device's session would be charged right now, added up the way its
// bill adds it: the play price, every order line's price x quantity, the
// note's products, and their real sum. Shown before anything that wipes the
// session, so no charge disappears without the cashier seeing it.
struct AmountDue {
    double play = 0.0;
    double orders = 0.0;
    double note = 0.0;
    double total = 0.0; // play + each order line + note, summed in bill order

    bool hasPlayTime = false;
    bool hasOrders = false;
    bool hasPricedNote = false;

    // Play time, orders or a priced note: something a bill would charge for.
    bool anything() const { return hasPlayTime || hasOrders || hasPricedNote; }

    static AmountDue of(AppState& state, const QString& device);
};
