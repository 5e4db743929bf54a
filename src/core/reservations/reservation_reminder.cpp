#include "core/reservations/reservation_reminder.h"

using namespace Qt::StringLiterals;

namespace reservationreminder {

QList<Notice> check(const QList<Reservation>& list, const LocalDateTime& now) {
    QList<Notice> notices;
    for (const Reservation& r : list) {
        // Integer division truncates towards zero: 15 min 59 s away is 15.
        const qint64 minutes = (r.time - now).count() / 60'000'000;
        if (minutes == 15 && r.status == ReservationStatus::confirmed)
            notices.append(
                {u"تذكير حجز"_s, QString(u"حجز "_s + r.name + u" سيبدأ خلال 15 دقيقة"_s)});
        if (r.endTime() < now && r.status == ReservationStatus::inProgress)
            notices.append({u"انتهاء وقت الحجز"_s, QString(u"انتهى وقت حجز "_s + r.name)});
    }
    return notices;
}

} // namespace reservationreminder
