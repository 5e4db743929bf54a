/*
 * Filters money events by role before they reach the recorder that was installed earlier. An empty
 * string means go ahead and any other text is the reason for refusing; checks run before m_next is
 * called, so a refused event is not passed on. refusal() asks AuthService afresh each time, so a
 * login or an approval takes effect at the next event.
 */
#include "core/auth/staff_guard.h"

#include "core/auth/auth_service.h"
#include "core/common/log.h"
#include "core/state/app_state.h"

using namespace Qt::StringLiterals;

// m_next is read before the guard installs itself; the other way round it would forward to itself.
// The state, the auth service and the next recorder must outlive the guard.
StaffGuard::StaffGuard(AppState& state, const AuthService& auth)
    : m_state(state), m_auth(auth), m_next(state.moneyRecorder()) {
    state.setMoneyRecorder(this);
}

// If another recorder has since taken the place, it is left there instead of being overwritten.
StaffGuard::~StaffGuard() {
    if (m_state.moneyRecorder() == this)
        m_state.setMoneyRecorder(m_next);
}

// An approval in force helps only with approvable actions. The others need an owner's login, and
// the returned text tells the two cases apart.
QString StaffGuard::refusal(StaffAction action) const {
    if (m_auth.may(action))
        return {};
    if (staffrole::approvable(action) && !m_auth.approver().isEmpty())
        return {};
    qCWarning(lcAuth).noquote() << "⚠️ refused without an owner:" << staffrole::title(action)
                                << "by" << m_auth.currentUser();
    return staffrole::approvable(action) ? u"يحتاج موافقة المالك: "_s + staffrole::title(action)
                                         : staffrole::ownerOnlyReason();
}

QString StaffGuard::deviceEmptying(const QString& device, const BillTotals& bill,
                                   const std::optional<LedgerEntry>& debt) {
    // mayDiscount() applies the limit; refusal() alone would stop a cashier's discounts below it
    // too.
    if (!m_auth.mayDiscount(bill.discount) && m_auth.approver().isEmpty())
        if (QString why = refusal(StaffAction::DiscountAboveLimit); !why.isEmpty())
            return why;
    return m_next ? m_next->deviceEmptying(device, bill, debt) : QString();
}

QString StaffGuard::walkInSale(const QList<OrderItem>& items) {
    return m_next ? m_next->walkInSale(items) : QString();
}

QString StaffGuard::orderLineRemoving(const QString& device, const OrderItem& line) {
    if (QString why = refusal(StaffAction::VoidLine); !why.isEmpty())
        return why;
    return m_next ? m_next->orderLineRemoving(device, line) : QString();
}

QString StaffGuard::sessionTransferring(const QString& from, const QString& to) {
    return m_next ? m_next->sessionTransferring(from, to) : QString();
}

QString StaffGuard::chargeWiping(const QString& device, Wipe why, const QString& source) {
    // Only a final stop is the cashier's choice to drop time; a transfer
    // bills it on the target and a device is deleted by the owner.
    if (why == Wipe::FinalStop && m_state.getElapsedTime(device).count() > 0)
        if (QString no = refusal(StaffAction::WipeTime); !no.isEmpty())
            return no;
    return m_next ? m_next->chargeWiping(device, why, source) : QString();
}

QString StaffGuard::orderLineEditing(const QString& device, const OrderItem& before,
                                     const OrderItem& after) {
    return m_next ? m_next->orderLineEditing(device, before, after) : QString();
}

// before without after is a deletion; an addition has no before and an edit has both, so neither
// is checked here.
QString StaffGuard::ledgerChanging(Ledger ledger, const std::optional<LedgerEntry>& before,
                                   const std::optional<LedgerEntry>& after) {
    // Deleting an expense or a revenue is the owner's. A debt leaves the
    // ledger the same way when it is repaid in full (the counter's work), so
    // its delete button is the debts screen's to refuse.
    if (ledger != Ledger::Debt && before && !after)
        if (QString why = refusal(StaffAction::DeleteLedgerEntry); !why.isEmpty())
            return why;
    return m_next ? m_next->ledgerChanging(ledger, before, after) : QString();
}

QString StaffGuard::closedTimeChosen(const QString& device, qint64 seconds, bool added) {
    return m_next ? m_next->closedTimeChosen(device, seconds, added) : QString();
}

QString StaffGuard::prepaidPaying(const QString& device, const PrepaidPayment& payment) {
    return m_next ? m_next->prepaidPaying(device, payment) : QString();
}

QString StaffGuard::ordersAdding(const QString& device, const QList<OrderItem>& items) {
    return m_next ? m_next->ordersAdding(device, items) : QString();
}

// CloseMonth is not approvable, so an approval in force does not let a cashier through.
QString StaffGuard::monthClosing(const QString& key) {
    if (QString why = refusal(StaffAction::CloseMonth); !why.isEmpty())
        return why;
    return m_next ? m_next->monthClosing(key) : QString();
}
