#pragma once

#include "core/journal/journal_entry.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>

// Pure sums over journal entries, shared by the day close and the device
// statistics. Nothing here reads a file or the state; pick the entries first
// (Journal::openDay(), Journal::dayClosedBy() or JournalTotals::between())
// and sum them:
//
//   const DayTotals day = JournalTotals::summarize(journal.openDay());
//   day.kind(u"Pc"_s).playIncome; day.takings(); day.expectedCash(expenses);
//
// Every sum is of whole dinars (see inWholeDinars), so each figure a report
// shows adds up to the totals it shows.
//
// Money rules:
//   - a session's play, orders and note count when its device is emptied;
//   - time paid up front (and each extension of it) counts when it is paid,
//     and the session's bill then charges only its open play, so every
//     dinar counts once;
//   - a walk-in sale counts when its basket is saved, and a walk-in line
//     deleted later (a void of the walk-in device) takes its worth back;
//   - a device's order line deleted before the device is emptied was never
//     charged: the void is counted and shown, but takes nothing back;
//   - transfers move no money (the session counts where it is emptied);
//   - a walk-in void takes back at most what the open day sold of the item;
//     the rest of a merged list line is a clean-up, no money;
//   - a charge wiped without a bill (final stop, transfer onto a busy device,
//     a device deleted) is shown as wiped, never as takings;
//   - an order line edited on a device changes nothing until the device is
//     emptied (shown with the voids); on the walk-in list it changes takings;
//   - ledger changes count in the day they are recorded, by what they change:
//     expenses paid from the drawer lower the expected cash, expenses paid
//     elsewhere and manual revenues are shown only, a debt raised is a debt
//     given (the drawer holds less), a debt lowered or deleted is repaid.

// Sessions of one kind, one device or one day.
struct SessionTotals {
    qint64 count = 0;
    qint64 seconds = 0;
    double playIncome = 0.0;   // play as billed
    double ordersIncome = 0.0; // the session's order lines
    double noteIncome = 0.0;   // priced notes
    double income = 0.0;       // the sessions' totals: play + orders + note - discounts + rounding
    qint64 discountCount = 0;
    double discounts = 0.0; // given on bills
    double rounding = 0.0;  // what the owner's rounding added (negative: took off)
    // Time paid up front: the purchases and extensions, the time they bought
    // and what they paid (in income too), and the sessions' play they covered.
    qint64 prepaidCount = 0;
    qint64 prepaidBoughtSeconds = 0;
    double prepaidIncome = 0.0;
    qint64 prepaidPlaySeconds = 0;

    // A session, or a purchase of prepaid time.
    void add(const JournalEntry& session);
    // Play billed as open time (seconds less the part paid up front).
    qint64 openSeconds() const { return seconds - prepaidPlaySeconds; }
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
    qint64 cleanupCount = 0;
    double cleanupAmount = 0.0; // list worth cleaned up, not money
    qint64 wipedCount = 0;
    qint64 wipedSeconds = 0;
    double wipedAmount = 0.0;
    qint64 orderEditCount = 0;
    double orderEditAmount = 0.0;  // after less before, every device
    double walkInEditAmount = 0.0; // the part on walk-in lines
    qint64 drawerExpenseCount = 0; // ledger changes that moved drawer expenses
    double drawerExpenses = 0.0;   // paid from the drawer
    qint64 elsewhereExpenseCount = 0;
    double elsewhereExpenses = 0.0; // paid elsewhere: shown, not in cash
    qint64 revenueCount = 0;
    double revenues = 0.0; // manual revenues: shown, not in cash
    qint64 debtsGivenCount = 0;
    double debtsGiven = 0.0;
    qint64 debtsRepaidCount = 0;
    double debtsRepaid = 0.0;
    qint64 monthCloseCount = 0;
    // Clocks that ran while the program was closed: the devices whose time
    // was added (each once), and the time added.
    qint64 closedTimeCount = 0;
    qint64 closedTimeAddedSeconds = 0;

    const SessionTotals& kind(const QString& kindPrefix) const;
    // What came in: the sessions' totals plus walk-in sales, less deleted
    // walk-in lines, with walk-in line edits.
    double takings() const {
        return sessions.income + walkInAmount - walkInVoidAmount + walkInEditAmount;
    }
    // What the drawer should hold after paying the given drawer expenses and
    // the day's debts given and repaid.
    double expectedCash(double expenses) const {
        return takings() - expenses - debtsGiven + debtsRepaid;
    }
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
    // The entry's money in whole dinars, its parts adding up to its whole
    // total: the entry itself when it already is (everything this version
    // records), else a copy in *storage. Entries of older versions carry
    // per-second prices and fractions of percents; each amount is read as
    // the dinars its paper printed, the total's cut included, and the bill's
    // rounding is what makes its whole parts reach its whole total.
    static const JournalEntry& inWholeDinars(const JournalEntry& entry,
                                             std::optional<JournalEntry>& storage);
    // What an expense ledger object takes from the drawer: its amount, or 0
    // when it was paid elsewhere ("paidFrom": "elsewhere").
    static double drawerPart(const nlohmann::ordered_json& expense);
    static double ledgerAmount(const std::optional<nlohmann::ordered_json>& object);
    // What the entries (one business day) sold of the walk-in item, net of
    // its walk-in voids and edits: the most a walk-in void may take back.
    static qint64 walkInSoldInDay(const QList<JournalEntry>& entries, const QString& item);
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
