#pragma once

#include "core/state/bill_totals.h"
#include "core/state/ledger_entry.h"
#include "core/state/order_item.h"

#include <QList>
#include <QString>

#include <optional>

// What a money operation of AppState came to: done, or not done because its
// event could not be recorded in the sales journal (failure says why).
struct Recorded {
    QString failure;

    bool ok() const { return failure.isEmpty(); }
    explicit operator bool() const { return ok(); }
    // The cashier's red bar.
    QString message() const {
        return QStringLiteral("تعذر تسجيل العملية في سجل المبيعات: ") + failure;
    }
};

// Records the state's money events before they happen (the sales journal's
// recorder). An operation whose event could not be recorded does not go
// ahead: the device keeps its time and orders, the line stays, the session
// stays where it was. Each call returns the reason, or an empty text when
// the event was recorded (or there was nothing to record).
//
// A call added here must be forwarded by StaffGuard (core/auth), which stands
// before the journal's recorder: it is not recorded otherwise.
class MoneyRecorder {
public:
    virtual ~MoneyRecorder() = default;
    // The device is about to be emptied; its session is still whole. bill:
    // what the customer pays, with a discount and the owner's rounding when
    // adjusted(). debt: the bill goes to the debts as this entry instead of
    // into the drawer; both are recorded, or neither.
    virtual QString deviceEmptying(const QString& device, const BillTotals& bill,
                                   const std::optional<LedgerEntry>& debt) = 0;
    // A walk-in basket is about to be saved.
    virtual QString walkInSale(const QList<OrderItem>& items) = 0;
    // An order line of the device is about to be deleted.
    virtual QString orderLineRemoving(const QString& device, const OrderItem& line) = 0;
    // The session is about to move.
    virtual QString sessionTransferring(const QString& from, const QString& to) = 0;

    // Why a device's charge is about to go without a bill.
    enum class Wipe { FinalStop, Transfer, DeviceDeleted };
    // The device's play time (FinalStop) or its whole charge (Transfer: the
    // session of source is about to overwrite it; DeviceDeleted) is about
    // to be lost. Nothing to record when it holds nothing of that.
    virtual QString chargeWiping(const QString& device, Wipe why, const QString& source) {
        Q_UNUSED(device);
        Q_UNUSED(why);
        Q_UNUSED(source);
        return {};
    }
    // An order line is about to take new values.
    virtual QString orderLineEditing(const QString& device, const OrderItem& before,
                                     const OrderItem& after) {
        Q_UNUSED(device);
        Q_UNUSED(before);
        Q_UNUSED(after);
        return {};
    }

    enum class Ledger { Expense, Revenue, Debt };
    // A ledger entry is about to be added (no before), edited or deleted (no after).
    virtual QString ledgerChanging(Ledger ledger, const std::optional<LedgerEntry>& before,
                                   const std::optional<LedgerEntry>& after) {
        Q_UNUSED(ledger);
        Q_UNUSED(before);
        Q_UNUSED(after);
        return {};
    }
    // At start: the cashier answered whether the seconds the device's clock
    // ran while the program was closed are added to its play.
    virtual QString closedTimeChosen(const QString& device, qint64 seconds, bool added) {
        Q_UNUSED(device);
        Q_UNUSED(seconds);
        Q_UNUSED(added);
        return {};
    }
    // Play time is about to be paid up front on the device, in its current
    // mode: seconds bought for amount (whole dinars), at the session's start
    // or as an extension of its paid time; package names a package sold.
    struct PrepaidPayment {
        qint64 seconds = 0;
        double amount = 0.0;
        bool extension = false;
        QString package;
    };
    virtual QString prepaidPaying(const QString& device, const PrepaidPayment& payment) {
        Q_UNUSED(device);
        Q_UNUSED(payment);
        return {};
    }
    // The month of key ("yyyy-MM") is about to be closed and the ledgers emptied.
    virtual QString monthClosing(const QString& key) {
        Q_UNUSED(key);
        return {};
    }
    // Orders are about to be added to a device's lines (never the walk-in
    // list: its basket is walkInSale). Nothing is journalled for them until
    // the bill, but what they take off the shelf goes now.
    virtual QString ordersAdding(const QString& device, const QList<OrderItem>& items) {
        Q_UNUSED(device);
        Q_UNUSED(items);
        return {};
    }
};

// Two recorders as one, the first asked first: an event the first refuses
// never reaches the second. A refusal of the second after the first recorded
// leaves the first's record standing (the journal keeps what it was told).
class MoneyRecorderPair final : public MoneyRecorder {
public:
    MoneyRecorderPair(MoneyRecorder& first, MoneyRecorder& second)
        : m_first(first), m_second(second) {}

    QString deviceEmptying(const QString& device, const BillTotals& bill,
                           const std::optional<LedgerEntry>& debt) override {
        return both([&](MoneyRecorder& r) { return r.deviceEmptying(device, bill, debt); });
    }
    QString walkInSale(const QList<OrderItem>& items) override {
        return both([&](MoneyRecorder& r) { return r.walkInSale(items); });
    }
    QString orderLineRemoving(const QString& device, const OrderItem& line) override {
        return both([&](MoneyRecorder& r) { return r.orderLineRemoving(device, line); });
    }
    QString sessionTransferring(const QString& from, const QString& to) override {
        return both([&](MoneyRecorder& r) { return r.sessionTransferring(from, to); });
    }
    QString chargeWiping(const QString& device, Wipe why, const QString& source) override {
        return both([&](MoneyRecorder& r) { return r.chargeWiping(device, why, source); });
    }
    QString orderLineEditing(const QString& device, const OrderItem& before,
                             const OrderItem& after) override {
        return both([&](MoneyRecorder& r) { return r.orderLineEditing(device, before, after); });
    }
    QString ledgerChanging(Ledger ledger, const std::optional<LedgerEntry>& before,
                           const std::optional<LedgerEntry>& after) override {
        return both([&](MoneyRecorder& r) { return r.ledgerChanging(ledger, before, after); });
    }
    QString closedTimeChosen(const QString& device, qint64 seconds, bool added) override {
        return both([&](MoneyRecorder& r) { return r.closedTimeChosen(device, seconds, added); });
    }
    QString monthClosing(const QString& key) override {
        return both([&](MoneyRecorder& r) { return r.monthClosing(key); });
    }
    QString prepaidPaying(const QString& device, const PrepaidPayment& payment) override {
        return both([&](MoneyRecorder& r) { return r.prepaidPaying(device, payment); });
    }
    QString ordersAdding(const QString& device, const QList<OrderItem>& items) override {
        return both([&](MoneyRecorder& r) { return r.ordersAdding(device, items); });
    }

private:
    template <typename Call> QString both(Call&& call) {
        if (QString failure = call(m_first); !failure.isEmpty())
            return failure;
        return call(m_second);
    }

    MoneyRecorder& m_first;
    MoneyRecorder& m_second;
};
