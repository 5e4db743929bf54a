#pragma once

#include "core/journal/journal_entry.h"
#include "core/state/money_recorder.h"

#include <QObject>

#include <optional>

class AppState;
class Journal;
struct OrderItem;

// Writes the state's money events into the journal before they happen: a
// device emptied with something to charge, a walk-in basket saved, an order
// line deleted or edited, a session moved, a charge wiped without a bill, a
// ledger entry added, edited or deleted, a month closed. It is the state's money recorder: an event
// the journal could not store is refused with the journal's reason, and the
// state does not change. Nothing is kept in memory to be written later.
class JournalRecorder final : public QObject, public MoneyRecorder {
    Q_OBJECT
public:
    JournalRecorder(AppState& state, Journal& journal, QObject* parent = nullptr);
    ~JournalRecorder() override;

    QString deviceEmptying(const QString& name, const BillTotals& bill,
                           const std::optional<LedgerEntry>& debt) override;
    QString walkInSale(const QList<OrderItem>& items) override;
    QString orderLineRemoving(const QString& device, const OrderItem& line) override;
    QString sessionTransferring(const QString& from, const QString& to) override;
    QString chargeWiping(const QString& device, Wipe why, const QString& source) override;
    QString orderLineEditing(const QString& device, const OrderItem& before,
                             const OrderItem& after) override;
    QString ledgerChanging(Ledger ledger, const std::optional<LedgerEntry>& before,
                           const std::optional<LedgerEntry>& after) override;
    QString monthClosing(const QString& key) override;
    QString closedTimeChosen(const QString& device, qint64 seconds, bool added) override;
    QString prepaidPaying(const QString& device, const PrepaidPayment& payment) override;

    // What a wipe of the device would record (see MoneyRecorder::chargeWiping);
    // nullopt when nothing would be lost.
    static std::optional<JournalEntry> wipeEntry(AppState& state, const QString& device, Wipe why,
                                                 const QString& source);
    // The month's totals as the reports screen shows them, ready to append.
    static JournalEntry monthEntry(const AppState& state, const QString& key);

    // The device's session as the bill prices it, ready to append; nullopt
    // when it has no play time, no order and no priced note.
    static std::optional<JournalEntry> sessionEntry(AppState& state, const QString& device);
    // The same settled as the bill says: with its discount and rounding, and
    // the total paid, when it was adjusted.
    static std::optional<JournalEntry> sessionEntry(AppState& state, const QString& device,
                                                    const BillTotals& bill);
    // The bill a journalled session was settled with (for a reprint).
    static BillTotals billOf(const JournalEntry& session);
    // The line with its category in the catalogue ("" when it is in none).
    static JournalLine lineOf(const AppState& state, const OrderItem& item);

private:
    QString record(const JournalEntry& entry);

    AppState& m_state;
    Journal& m_journal;
};
