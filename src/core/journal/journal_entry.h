#pragma once

#include "core/common/local_date_time.h"
#include "core/state/mode_segment.h"

#include <QList>
#include <QString>
#include <nlohmann/json.hpp>

#include <optional>

// One sold line as the journal keeps it: what it was, which catalogue
// category it belonged to when it was sold (empty when none), its unit price
// and quantity, and the line's own note, which the bill prints under it.
// JSON: {"name", "category", "price" (a float), "quantity", "notes" (string or
// null)}.
struct JournalLine {
    QString name;
    QString category;
    double price = 0.0;
    qint64 quantity = 0;
    std::optional<QString> notes;

    double amount() const { return price * static_cast<double>(quantity); }

    nlohmann::ordered_json toJson() const;
    // Throws JsonFormatError.
    static JournalLine fromJson(const nlohmann::ordered_json& json);

    friend bool operator==(const JournalLine&, const JournalLine&) = default;
};

// One money event of the sales journal. Every entry has its running number
// (1, 2, ... in the order recorded; also its key in the journal's box) and
// the local time it was recorded. Which other fields it carries follows from
// its type; the JSON object holds only those, in this order:
//
//   "session"  a device was emptied that had play time, orders or a priced
//              note: "device", "kind" ("Pc", "Arabia", "Table" or "" for a
//              name of no kind), "mode", "customerCount", "playSeconds",
//              "playPrice" (as the bill prices the play), only for a console
//              whose play was split by mode switches "segments" (each stretch
//              oldest first: {"mode", "seconds", "price"}, the prices adding
//              up to "playPrice"), "lines" (the order
//              lines), "note", "notePrice", then, only when given on the
//              bill, "discount" (dinars taken off), "discountPercent" (only
//              for a discount given as a percent) and "discountReason", and
//              "rounding" (what the owner's rounding added, negative when it
//              took off), and "total" (play + lines + note - discount +
//              rounding: what was paid). A session that began with time paid
//              up front has "prepaidSeconds" after "playPrice" (the play that
//              time covered; "playPrice" is then the open play alone, since
//              the time itself was recorded when it was paid).
//   "sale"     a walk-in sale: "lines" (the basket as saved), "total".
//   "void"     an order line deleted: "device" (the walk-in name for a
//              walk-in line), "lines" (that one line), "total" (its worth).
//   "transfer" a session moved: "device" (from), "target" (to).
//   "close"    the day was closed: "dayStart" (the previous close's time, or
//              the first entry's time of the day; absent for an empty first
//              day), "previousClose" (its number, 0 when none), "expenses",
//              "expenseCount", "expectedCash", "countedCash".
//   "cleanup"  a walk-in list line deleted beyond what the open day sold of
//              it: "device", "lines" (the part cleaned up), "total" (its list
//              worth; no money moves).
//   "wipe"     a charge that left a device without a bill: "device", "kind",
//              "reason" ("finalStop", "transfer", "deviceDeleted"), "source"
//              (only for a transfer: the device moved onto it),
//              "playSeconds", "playPrice", "lines", "note", "notePrice",
//              "total".
//   "orderEdit" an order line edited: "device", "before", "after" (the line
//              each time), "total" (after's worth less before's).
//   "expense", "revenue", "debt"  a ledger change: "action" ("added",
//              "edited", "deleted"), "before" (the ledger's JSON object;
//              absent when added), "after" (absent when deleted).
//   "closedTime" at start, the time a device's clock was running while the
//              program was closed, and the cashier's answer: "device",
//              "kind", "seconds", "added" (true: added to its play).
//   "prepaid"  play time paid up front on a device: "device", "kind",
//              "mode", "action" ("start", or "extend" for time added to it),
//              "seconds" (the time bought), "total" (what was paid), and,
//              for a package, "package" (its name).
//   "change"   something not sold was changed (the books' settings): "area"
//              ("prices", "catalogue", "devices", "printers", "settings"),
//              "subject" (what in it: a device, an item, a printer, a key),
//              "before" and "after" (the values as JSON; absent when there
//              was none, as for something added or removed).
//   "month"    a month closed, before its ledgers were emptied: "month"
//              ("yyyy-MM"), "revenues", "revenueCount", "expenses",
//              "expenseCount", "net", and "takings" (the month's takings in
//              the journal; absent in entries of older versions).
//
// Common keys come first: {"number", "time", "type", ...}, then, in entries
// made since accounts have roles, "by" (the account at the counter) and
// "approvedBy" (the owner who approved it there), each only when known; the
// versions before read past them. Amounts are
// floats ("2000.0"); the reader refuses a missing key or a value of the wrong
// JSON kind, as every stored record's reader does.
struct JournalEntry {
    enum class Type {
        Session,
        Sale,
        Void,
        Transfer,
        Close,
        Cleanup,
        Wipe,
        OrderEdit,
        Expense,
        Revenue,
        Debt,
        Month,
        ClosedTime,
        Prepaid,
        Change
    };
    static constexpr Type allTypes[] = {
        Type::Session, Type::Sale,  Type::Void,       Type::Transfer, Type::Close,
        Type::Cleanup, Type::Wipe,  Type::OrderEdit,  Type::Expense,  Type::Revenue,
        Type::Debt,    Type::Month, Type::ClosedTime, Type::Prepaid,  Type::Change};

    qint64 number = 0;
    LocalDateTime time;
    Type type = Type::Session;
    // Who: the account that made it, the owner who approved it (empty: none).
    QString by;
    QString approvedBy;

    QString device;
    QString target;
    QString kind;
    QString mode;
    qint64 customerCount = 0;
    qint64 playSeconds = 0;
    double playPrice = 0.0;
    // session: the play covered by time paid up front
    qint64 prepaidSeconds = 0;
    // prepaid: the package sold, empty for plain time
    QString package;
    // session: the play by mode, when it was priced by stretches
    QList<PricedSegment> segments;
    QList<JournalLine> lines;
    QString note;
    double notePrice = 0.0;
    // session: a discount given on the bill (reason empty: none) and the
    // owner's rounding
    double discount = 0.0;
    std::optional<double> discountPercent;
    QString discountReason;
    double rounding = 0.0;
    double total = 0.0;

    std::optional<LocalDateTime> dayStart;
    qint64 previousClose = 0;
    double expenses = 0.0;
    qint64 expenseCount = 0;
    double expectedCash = 0.0;
    double countedCash = 0.0;

    // wipe
    QString reason;
    QString source;
    // orderEdit
    std::optional<JournalLine> lineBefore;
    std::optional<JournalLine> lineAfter;
    // expense, revenue, debt
    QString action;
    std::optional<nlohmann::ordered_json> before;
    std::optional<nlohmann::ordered_json> after;
    // month
    QString month;
    double revenues = 0.0;
    qint64 revenueCount = 0;
    double net = 0.0;
    std::optional<double> monthTakings;
    // change (with before and after)
    QString area;
    QString subject;
    // closedTime
    qint64 closedSeconds = 0;
    bool closedTimeAdded = false;

    // Sum of the lines' amounts.
    double linesAmount() const;
    bool hasDiscount() const { return !discountReason.isEmpty(); }

    // "session", "sale", "void", "transfer", "close", "cleanup", "wipe",
    // "orderEdit", "expense", "revenue", "debt", "month", "closedTime",
    // "prepaid", "change".
    static QString typeText(Type type);

    nlohmann::ordered_json toJson() const;
    // Throws JsonFormatError.
    static JournalEntry fromJson(const nlohmann::ordered_json& json);
    // The stored text; throws JsonFormatError for text that is not such an entry.
    QString toText() const;
    static JournalEntry fromText(const QString& text);

    friend bool operator==(const JournalEntry&, const JournalEntry&) = default;
};
