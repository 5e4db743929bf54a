#pragma once

#include "core/branches/pg_session.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The owner's view of every branch over a span of business days (a business
// day is dated by its first entry; it runs to the branch's next close):
// takings per branch, per kind of device and per category, each branch's
// closes with their counted cash, and takings per branch per day. Read with
// the owner's login, from the server's daily sums and its close rows. A
// branch is its login, shown under the name the login has now.
struct OwnerFigures {
    enum class Span { Day, Week, Month };

    QDate from;
    QDate to; // inclusive

    struct BranchTotal {
        QString branch;
        double takings = 0.0;
    };
    // Every branch with entries in the span, by name.
    QList<BranchTotal> branches;

    struct Share {
        QString branch;
        QString key; // a device kind ("Pc", "Arabia", "Table", "" or the walk-in name), a category
        qint64 quantity = 0;
        double amount = 0.0;
    };
    QList<Share> byKind;     // by branch, then key
    QList<Share> byCategory; // by branch, then key

    struct Close {
        QString branch;
        qint64 number = 0;
        QDate day;
        QDateTime time;
        double takings = 0.0;
        double expenses = 0.0;
        double expected = 0.0;
        double counted = 0.0;
        double difference() const { return counted - expected; }
    };
    QList<Close> closes; // by day, then branch, then number

    struct DayPoint {
        QString branch;
        QDate day;
        double takings = 0.0;
    };
    QList<DayPoint> perDay; // by day, then branch

    // How long ago, by the server's clock, each branch's newest entry
    // arrived (every branch that ever sent, whatever the span): a branch
    // that went quiet is told from one with low takings.
    struct Silence {
        QString branch;
        qint64 seconds = 0;
    };
    QList<Silence> silences; // by branch

    // Branches whose chain on the server breaks (an entry whose entry
    // before is missing, or a journal that started again beside the first
    // run): both runs are counted, each entry once, and the owner is told.
    struct ChainBreak {
        QString branch;
        qint64 firstNumber = 0; // the lowest number where it breaks
        qint64 entries = 0;     // entries at a break
    };
    QList<ChainBreak> chainBreaks; // by branch

    double takings() const;
    double takingsOf(const QString& branch) const;

    // The span holding `date`: that day, its week (from Saturday) or month.
    static std::pair<QDate, QDate> spanOf(Span span, const QDate& date);

    static std::optional<OwnerFigures> load(PgSession& owner, const QDate& from, const QDate& to,
                                            PgError* error);
};
