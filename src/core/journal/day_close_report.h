#pragma once

#include "core/journal/day_close.h"
#include "core/state/order_item.h"

#include <QList>
#include <QString>

// The printed day report as receipt lines for the cashier's printer: the play
// of each device kind, priced notes and the orders of each category (these
// rows add up to the takings), then the takings with the walk-in sales and
// deleted lines in their note, the expenses, the expected and the counted
// cash and their difference.
class DayCloseReport {
public:
    // "تقرير إغلاق اليوم", with "(نسخة)" for a reprint, and the period below.
    static QString title(const std::optional<LocalDateTime>& dayStart,
                         const LocalDateTime& closedAt, bool copy);
    static QList<OrderItem> lines(const DayCloseFigures& day, double countedCash,
                                  const LocalDateTime& closedAt);

    // "PC", "بلايستيشن", "طاولات", "أجهزة أخرى" for the kind prefixes.
    static QString kindName(const QString& kindPrefix);
    // Hours and minutes of play, "H:MM" ("12:05").
    static QString hoursText(qint64 seconds);
    // "yyyy/MM/dd - HH:mm".
    static QString timeText(const LocalDateTime& t);
};
