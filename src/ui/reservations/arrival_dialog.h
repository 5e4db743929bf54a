#pragma once

#include "core/reservations/reservation.h"

#include <QDialog>

class AppState;

// The customer of a booking has come: the cashier picks the device of the
// booked kind whose clock starts now. Devices in use (running, or holding
// orders or a note) are listed but cannot be picked. Buttons
// "arrivalDevice:<name>", "arrivalCancel"; chosen() after acceptance.
class ArrivalDialog final : public QDialog {
    Q_OBJECT
public:
    ArrivalDialog(AppState& state, const Reservation& reservation, QWidget* parent = nullptr);

    QString chosen() const { return m_chosen; }
    // The names getDevicesByType takes for a booked kind.
    static QString kindOf(DeviceCategory category);

private:
    QString m_chosen;
};
