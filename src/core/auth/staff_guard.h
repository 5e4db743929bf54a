#pragma once

#include "core/auth/staff_role.h"
#include "core/state/money_recorder.h"

class AppState;
class AuthService;

// Stands between the state and the journal's recorder and refuses what the
// account at the counter may not do unaided, whichever screen asked: a void
// of a saved line, a final stop that drops play time, a discount above the
// cashier's limit, deleting an expense or a revenue, closing a month.
// An owner's approval in force (ApprovalScope) lets the counter's ones
// through. Everything else goes on to the next recorder unchanged.
class StaffGuard final : public MoneyRecorder {
public:
    // Takes the state's recorder (the journal's, or none) as the next one
    // and puts itself in its place; gives the place back when destroyed.
    StaffGuard(AppState& state, const AuthService& auth);
    ~StaffGuard() override;
    StaffGuard(const StaffGuard&) = delete;
    StaffGuard& operator=(const StaffGuard&) = delete;

    QString deviceEmptying(const QString& device, const BillTotals& bill,
                           const std::optional<LedgerEntry>& debt) override;
    QString walkInSale(const QList<OrderItem>& items) override;
    QString orderLineRemoving(const QString& device, const OrderItem& line) override;
    QString sessionTransferring(const QString& from, const QString& to) override;
    QString chargeWiping(const QString& device, Wipe why, const QString& source) override;
    QString orderLineEditing(const QString& device, const OrderItem& before,
                             const OrderItem& after) override;
    QString ledgerChanging(Ledger ledger, const std::optional<LedgerEntry>& before,
                           const std::optional<LedgerEntry>& after) override;
    QString closedTimeChosen(const QString& device, qint64 seconds, bool added) override;
    QString prepaidPaying(const QString& device, const PrepaidPayment& payment) override;
    QString monthClosing(const QString& key) override;
    QString ordersAdding(const QString& device, const QList<OrderItem>& items) override;

private:
    // Empty when the action may go ahead, else why not.
    QString refusal(StaffAction action) const;

    AppState& m_state;
    const AuthService& m_auth;
    MoneyRecorder* m_next;
};
