#include "core/state/amount_due.h"

#include "core/state/app_state.h"
#include "core/state/note_pricing.h"

AmountDue AmountDue::of(AppState& state, const QString& device) {
    AmountDue due;
    const AppState::Micros elapsed = state.getElapsedTime(device);
    due.hasPlayTime = elapsed.count() > 0;
    due.play = state.sessionPrice(device);
    // The bill's grand total adds its lines one by one in print order; the
    // same order of additions gives the same last dinar.
    due.total = due.play;
    const QList<OrderItem>& orders = state.getOrders(device);
    due.hasOrders = !orders.isEmpty();
    for (const OrderItem& item : orders) {
        const double line = item.price * static_cast<double>(item.quantity);
        due.orders += line;
        due.total += line;
    }
    const QString note = state.getNote(device);
    if (!note.isEmpty()) {
        due.note = NotePricing::calculateNoteTotal(note);
        due.total += due.note;
    }
    due.hasPricedNote = due.note != 0.0;
    return due;
}
