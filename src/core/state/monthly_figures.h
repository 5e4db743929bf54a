#pragma once

#include "core/state/ledger_entry.h"

#include <QDate>
#include <QList>
#include <QString>

// The monthly arithmetic of the reports screen over a ledger's entries.
// An entry whose "date" is missing or does not parse belongs to no month.
class MonthlyFigures {
public:
    // The entries dated in year/month (1-12), in ledger order.
    static QList<LedgerEntry> entriesOfMonth(const QList<LedgerEntry>& ledger, int year, int month);
    // Left-to-right sum of their "amount" from 0.0.
    static double sumOfMonth(const QList<LedgerEntry>& ledger, int year, int month);
    // Revenue minus expenses of the month.
    static double netProfit(const QList<LedgerEntry>& revenues, const QList<LedgerEntry>& expenses,
                            int year, int month);
    // "yyyy-MM" with Latin digits, the closed-month key.
    static QString monthKey(const QDate& date);
};
