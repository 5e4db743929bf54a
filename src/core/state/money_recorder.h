#pragma once

#include "core/state/order_item.h"

#include <QList>
#include <QString>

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
class MoneyRecorder {
public:
    virtual ~MoneyRecorder() = default;
    // The device is about to be emptied; its session is still whole.
    virtual QString deviceEmptying(const QString& device) = 0;
    // A walk-in basket is about to be saved.
    virtual QString walkInSale(const QList<OrderItem>& items) = 0;
    // An order line of the device is about to be deleted.
    virtual QString orderLineRemoving(const QString& device, const OrderItem& line) = 0;
    // The session is about to move.
    virtual QString sessionTransferring(const QString& from, const QString& to) = 0;
};
