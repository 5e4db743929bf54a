#pragma once

#include "core/journal/day_close.h"
#include "core/state/order_item.h"

#include <QList>
#include <QString>

// The printed day report as rows of its own table (PrinterService::
// printDayReport): each row's price is its amount, its quantity the count
// (0 where no count applies), its notes the detail under its name. The play
// of each device kind, priced notes and the orders of each category (these
// rows add up to the takings), then the walk-in sales, deleted lines, order
// edits, list clean-ups and wiped charges, the takings, the expenses from
// the drawer and elsewhere, manual revenues, debts given and repaid, the
// expected and the counted cash and their difference.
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
