#pragma once

#include "core/journal/journal_entry.h"

#include <QList>

class Journal;

// What came in over one calendar month, from the sales journal: the play,
// the orders (with priced notes) of the sessions billed in it, the walk-in
// sales net of their deleted and edited lines, and the bills' discounts and
// rounding, and the time paid up front (counted when paid; play is the open
// play billed at the end). total is the sum of the day closes' takings over
// the same entries: play + prepaid + orders + walkIn + adjustments.
struct MonthTakings {
    qint64 sessions = 0;
    double play = 0.0;
    double prepaid = 0.0;
    double orders = 0.0;
    double walkIn = 0.0;
    double adjustments = 0.0; // rounding less discounts
    double total = 0.0;

    static MonthTakings of(const QList<JournalEntry>& entries);
    // The entries recorded in that month (local time), by their time; the
    // reason in *error when the journal could not be read.
    static MonthTakings ofMonth(const Journal& journal, int year, int month,
                                QString* error = nullptr);

    friend bool operator==(const MonthTakings&, const MonthTakings&) = default;
};
