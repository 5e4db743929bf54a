#pragma once

#include "core/common/clock.h"
#include "core/common/local_date_time.h"
#include "core/common/result.h"
#include "core/journal/journal.h"
#include "core/state/order_item.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class AppState;
class Clock;
class SqliteDb;

// A catalogue item whose shelf is counted: how many are left, the mark at or
// below which it shows as running low (none: never), and its cost: costPaid
// dinars for costQuantity of it, as last received (what losses and what is
// left are valued at). Money here is whole dinars.
struct StockItem {
    QString name;
    qint64 count = 0;
    std::optional<qint64> lowMark;
    qint64 costPaid = 0;
    qint64 costQuantity = 1;
    bool counted = true;

    bool isLow() const { return lowMark && count <= *lowMark; }
    // The worth of quantity of it at cost, to the nearest dinar.
    qint64 valueOf(qint64 quantity) const;
    friend bool operator==(const StockItem&, const StockItem&) = default;
};

// One change of a count. quantity is what it added (negative: taken off);
// value is its worth with the same sign (a sale's at the price sold, the rest
// at cost); entry is the journal entry it went with (0: none).
struct StockMove {
    enum class Kind {
        Opening,  // the count the owner started with
        Order,    // ordered on a device (taken off as it is handed over)
        Sale,     // a walk-in basket
        Void,     // an order line deleted: back on the shelf
        Edit,     // an order line's quantity or item changed
        Received, // bought in
        Count,    // a stocktake's difference: a loss or a gain
    };
    qint64 id = 0;
    LocalDateTime time;
    QString item;
    Kind kind = Kind::Opening;
    qint64 quantity = 0;
    qint64 value = 0;
    qint64 entry = 0;
    QString device;

    static QString kindText(Kind kind);
    static std::optional<Kind> kindOf(const QString& text);
};

// A line of receiving: how many came in and what was paid for all of them.
struct StockReceipt {
    QString item;
    qint64 quantity = 0;
    qint64 paid = 0;
};

// A stocktake's difference for one item: what the shelf held against the
// count, and its worth at cost (negative: lost).
struct StockDifference {
    QString item;
    qint64 expected = 0;
    qint64 counted = 0;
    qint64 difference() const { return counted - expected; }
    qint64 value = 0;
};

// An item's figures over a period [from, to).
struct StockReportRow {
    QString item;
    qint64 atStart = 0;
    qint64 opened = 0; // the owner's opening counts set in the period
    qint64 sold = 0;   // net of what came back
    qint64 soldValue = 0;
    qint64 received = 0;
    qint64 receivedPaid = 0;
    qint64 lost = 0;
    qint64 lostValue = 0;
    qint64 gained = 0;
    qint64 gainedValue = 0;
    qint64 atEnd = 0;
    qint64 endValue = 0; // atEnd at the item's cost (today's)
};

// The café's stock: the counted items and every change of their counts, in
// tables of their own in the sales journal's file ("stock_items",
// "stock_moves"; their version under the journal's meta key "stockSchema"),
// so a sale's stock goes in the transaction of its journal entry and the
// journal's copies carry it. A count never changes but with a move beside it:
// every count is the sum of its item's moves.
//
// Fed two ways: as the journal's companion it writes the moves of the
// entries that take or give back goods (walk-in sales, voids, order edits,
// the expense of a receiving); StockRecorder (stock_recorder.h) passes on the
// device orders, which nothing journals until the bill. A session paid, a
// transfer or a wipe moves nothing: the goods left the shelf when ordered.
class StockBook final : public QObject, public JournalCompanion {
    Q_OBJECT
public:
    static constexpr int schemaVersion = 1;
    static inline const QString schemaKey = QStringLiteral("stockSchema");
    static inline const QString refuseKey = QStringLiteral("stockRefusesBelowZero");

    StockBook(Journal& journal, const Clock& clock, QObject* parent = nullptr);
    ~StockBook() override;
    // The book's clock (what the screens' periods are reckoned from).
    LocalDateTime now() const { return m_clock.now(); }

    // Every item ever counted, counted ones first, by name; none when the
    // journal is not open.
    QList<StockItem> items() const;
    std::optional<StockItem> item(const QString& name) const;
    // A counted item of that name (not one the owner stopped counting).
    std::optional<StockItem> counted(const QString& name) const;

    // Marks the item counted with this many on the shelf (an opening move of
    // the difference from its count so far), its low mark and its cost.
    // unitCost: what one cost (kept until a receiving says otherwise).
    Result<void> setCounted(const QString& name, qint64 count, std::optional<qint64> lowMark,
                            qint64 unitCost);
    // The item is no longer counted; its moves stay.
    Result<void> setUncounted(const QString& name);
    Result<void> setLowMark(const QString& name, std::optional<qint64> lowMark);

    // Whether a sale of more than is left is refused (default: allowed, a
    // cashier is never kept from selling what is in the customer's hand).
    bool refusesBelowZero() const;
    Result<void> setRefusesBelowZero(bool refuse);

    // What a sale of quantity would leave to say to the cashier: empty when
    // the item is not counted or enough is left; else the notice (and
    // whether the sale is refused).
    struct Shortage {
        QString message;
        bool refused = false;
        bool isEmpty() const { return message.isEmpty(); }
    };
    Shortage shortage(const QString& name, qint64 quantity) const;

    // Receives the lines: one "مشتريات" expense of what was paid, from the
    // drawer or paid elsewhere, and one received move per line, in the
    // expense's journal transaction (when nothing was paid, moves alone).
    Result<void> receive(AppState& state, const QList<StockReceipt>& lines, bool paidElsewhere,
                         const QString& note);
    // A stocktake: the shelf's count of each named item; every difference
    // from the book is a count move valued at cost. Returns the differences.
    Result<QList<StockDifference>> count(const QMap<QString, qint64>& onShelf);

    QList<StockReportRow> report(const LocalDateTime& from, const LocalDateTime& to) const;
    // Every move of the period (for an export), oldest first.
    QList<StockMove> moves(const LocalDateTime& from, const LocalDateTime& to) const;
    // The sum of the item's moves: what its count must be.
    qint64 sumOfMoves(const QString& name) const;

    // A device order (StockRecorder): the counted items taken off.
    QString ordersAdding(const QString& device, const QList<OrderItem>& items);

    QString storing(SqliteDb& db, const JournalEntry& entry) override;

Q_SIGNALS:
    // A count or an item changed.
    void changed();

private:
    struct Change {
        QString item;
        StockMove::Kind kind;
        qint64 quantity;
        qint64 value;
    };
    // The open database with the stock tables made; null when the journal
    // is not open.
    SqliteDb* db() const;
    void ensureSchema(SqliteDb& db) const;
    // Applies the changes of counted items (the rest are left out) inside the
    // running transaction; a refusal when one would go below zero and the
    // owner refuses that.
    QString apply(SqliteDb& db, const QList<Change>& changes, const LocalDateTime& time,
                  qint64 entry, const QString& device);
    // Runs work in a transaction of its own.
    Result<void> inTransaction(const std::function<QString(SqliteDb&)>& work);
    std::optional<StockItem> readItem(SqliteDb& db, const QString& name) const;

    Journal& m_journal;
    const Clock& m_clock;
    // A receiving waiting for its expense's entry.
    const QList<StockReceipt>* m_pendingReceipt = nullptr;
    bool m_receiptStored = false;
    bool m_movedInEntry = false;
};
