#pragma once

#include "core/reservations/reservation_filter.h"

#include <QWidget>

class QLabel;

// The reservations' header card (at most 800 wide, indigo-to-pink gradient):
// title row and three counters. Numbers in "counterToday",
// "counterUpcoming", "counterActive".
class ReservationHeader final : public QWidget {
    Q_OBJECT
public:
    explicit ReservationHeader(QWidget* parent = nullptr);
    void setCounters(const reservationfilter::Counters& counters);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_today = nullptr;
    QLabel* m_upcoming = nullptr;
    QLabel* m_active = nullptr;
};
