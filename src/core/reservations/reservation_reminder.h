#pragma once

#include "core/reservations/reservation.h"

#include <QList>
#include <QString>

// One pass of the 60-second reminder over the whole list, in list order:
// a confirmed booking whose start is 15 whole minutes away (truncated), and
// every booking still in progress after its end (again at each pass).
// Statuses are never changed here.
namespace reservationreminder {

inline constexpr int kPeriodMs = 60 * 1000;

struct Notice {
    QString title;
    QString message;
    friend bool operator==(const Notice&, const Notice&) = default;
};

QList<Notice> check(const QList<Reservation>& list, const LocalDateTime& now);

} // namespace reservationreminder
