#pragma once

#include "core/reservations/reservation.h"

#include <QList>
#include <QString>

// The tab's filters by key: "all", "today", "upcoming", "active", "overdue".
// Any other key keeps everything.
namespace reservationfilter {

struct Filter {
    QString key;
    QString label;
};
// The chips in their order, with their labels.
const QList<Filter>& filters();

bool keeps(const QString& key, const Reservation& r, const LocalDateTime& now);
bool isToday(const Reservation& r, const LocalDateTime& now);

// A new list, in the order of the given one.
QList<Reservation> apply(const QList<Reservation>& list, const QString& key,
                         const LocalDateTime& now);

// The header's three counts over a whole list.
struct Counters {
    int today = 0;
    int upcoming = 0;
    int active = 0;
    friend bool operator==(const Counters&, const Counters&) = default;
};
Counters count(const QList<Reservation>& list, const LocalDateTime& now);

} // namespace reservationfilter
