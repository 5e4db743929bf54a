#pragma once

#include "core/journal/journal_entry.h"

#include <QObject>

#include <optional>

class AppState;
class Journal;
struct OrderItem;

// Writes the state's money events into the journal as they happen: a device
// emptied with something to charge, a walk-in basket saved, an order line
// deleted, a session moved. It listens to AppState's signals, which come
// before the change is notified, so the journal is up to date when screens
// redraw.
class JournalRecorder final : public QObject {
    Q_OBJECT
public:
    JournalRecorder(AppState& state, Journal& journal, QObject* parent = nullptr);

    // The device's session as the bill prices it, ready to append; nullopt
    // when it has no play time, no order and no priced note.
    static std::optional<JournalEntry> sessionEntry(AppState& state, const QString& device);
    // The line with its category in the catalogue ("" when it is in none).
    static JournalLine lineOf(const AppState& state, const OrderItem& item);

private:
    void deviceEmptying(const QString& name);
    void ordersAdded(const QString& device, const QList<OrderItem>& items);
    void orderLineRemoved(const QString& device, const OrderItem& line);
    void sessionTransferred(const QString& from, const QString& to);

    AppState& m_state;
    Journal& m_journal;
};
