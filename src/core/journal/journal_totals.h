#pragma once

#include "core/journal/journal_entry.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>

// Pure sums over journal entries, shared by the day close and the device
// statistics. Nothing here reads a file or the state; pick the entries first
// (Journal::openDay(), Journal::dayClosedBy() or JournalTotals::between())
// and sum them:
//
//   const DayTotals day = JournalTotals::summarize(journal.openDay());
//   day.kind(u"Pc"_s).playIncome; day.takings(); day.expectedCash(expenses);
//
// Money rules:
//   - a session's play, orders and note count when its device is emptied;
//   - a walk-in sale counts when its basket is saved, and a walk-in line
//     deleted later (a void of the walk-in device) takes its worth back;
//   - a device's order line deleted before the device is emptied was never
//     charged: the void is counted and shown, but takes nothing back;
//   - transfers move no money (the session counts where it is emptied).

// Sessions of one kind, one device or one day.
struct SessionTotals {
    qint64 count = 0;
    qint64 seconds = 0;
    double playIncome = 0.0;   // play as billed
    double ordersIncome = 0.0; // the session's order lines
    double noteIncome = 0.0;   // priced notes
    double income = 0.0;       // the sessions' totals: play + orders + note

    void add(const JournalEntry& session);
    double hours() const { return static_cast<double>(seconds) / 3600.0; }
};

// One catalogue category: device orders and walk-in sales together, net of
// deleted walk-in lines. Lines sold under no category are summed under "".
struct CategoryTotals {
    QString category;
    qint64 quantity = 0;
    double amount = 0.0;
};

struct DayTotals {
    // The device kinds in their fixed order "Pc", "Arabia", "Table", then ""
    // for names of no kind; every kind is present, also with no sessions.
    QList<QPair<QString, SessionTotals>> sessionsByKind;
    SessionTotals sessions; // all kinds
    // In the order first sold.
    QList<CategoryTotals> ordersByCategory;
    qint64 walkInCount = 0;
    double walkInAmount = 0.0; // saved baskets, before deleted lines
    qint64 voidCount = 0;
    double voidAmount = 0.0;       // every deleted line's worth
    double walkInVoidAmount = 0.0; // the part deleted from walk-in sales
    qint64 transferCount = 0;

    const SessionTotals& kind(const QString& kindPrefix) const;
    // What came in: the sessions' totals plus walk-in sales, less deleted
    // walk-in lines.
    double takings() const { return sessions.income + walkInAmount - walkInVoidAmount; }
    // What the drawer should hold after paying the given expenses.
    double expectedCash(double expenses) const { return takings() - expenses; }
};

// One device on one local date (the date its sessions were closed).
struct DeviceDayTotals {
    QString device;
    QString kind;
    QDate date;
    SessionTotals sessions;
};

class JournalTotals {
public:
    static DayTotals summarize(const QList<JournalEntry>& entries);
    // The entries recorded at or after from and before to.
    static QList<JournalEntry> between(const QList<JournalEntry>& entries,
                                       const LocalDateTime& from, const LocalDateTime& to);
    // Sessions per device and date, ordered by date, then device name.
    static QList<DeviceDayTotals> perDevicePerDay(const QList<JournalEntry>& entries);
    // Sessions per device over all the entries, ordered by income, highest
    // first (equal incomes by device name).
    static QList<DeviceDayTotals> perDevice(const QList<JournalEntry>& entries);
};
