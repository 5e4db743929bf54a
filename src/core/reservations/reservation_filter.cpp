#include "core/reservations/reservation_filter.h"

using namespace Qt::StringLiterals;

namespace reservationfilter {

const QList<Filter>& filters() {
    static const QList<Filter> list{{u"all"_s, u"الكل"_s},
                                    {u"today"_s, u"اليوم"_s},
                                    {u"upcoming"_s, u"قادمة"_s},
                                    {u"active"_s, u"جارية"_s},
                                    {u"overdue"_s, u"متأخرة"_s}};
    return list;
}

bool isToday(const Reservation& r, const LocalDateTime& now) {
    return r.time.date() == now.date();
}

bool keeps(const QString& key, const Reservation& r, const LocalDateTime& now) {
    if (key == u"today")
        return isToday(r, now);
    if (key == u"upcoming")
        return r.isUpcoming(now);
    if (key == u"active")
        return r.status == ReservationStatus::inProgress;
    if (key == u"overdue")
        return r.isOverdue(now);
    return true;
}

QList<Reservation> apply(const QList<Reservation>& list, const QString& key,
                         const LocalDateTime& now) {
    QList<Reservation> kept;
    for (const Reservation& r : list)
        if (keeps(key, r, now))
            kept.append(r);
    return kept;
}

Counters count(const QList<Reservation>& list, const LocalDateTime& now) {
    Counters c;
    for (const Reservation& r : list) {
        c.today += isToday(r, now) ? 1 : 0;
        c.upcoming += r.isUpcoming(now) ? 1 : 0;
        c.active += r.status == ReservationStatus::inProgress ? 1 : 0;
    }
    return c;
}

} // namespace reservationfilter
