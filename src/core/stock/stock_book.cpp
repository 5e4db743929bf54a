/*
 * Keeps shelf counts in SQLite tables inside the journal's database, pairing every count change
 * with a move row. Writes take one of two routes: inTransaction opens a transaction for the
 * owner's edits, stocktakes and device orders, while storing joins the one the journal already has
 * open for an entry. Both end in apply, which checks for a refusal first and then writes the move
 * and the count together. A non-empty string coming back from this work means a refusal, and the
 * transaction must then be rolled back. A receiving crosses from receive to storing through
 * m_pendingReceipt and m_receiptStored, so those members matter only during that call. Readers
 * create no tables and mostly answer with empty results when the database cannot be read.
 */
#include "core/stock/stock_book.h"

#include "core/common/log.h"
#include "core/journal/sqlite_db.h"
#include "core/state/app_state.h"
#include "core/state/ledger_entry.h"
#include "core/state/whole_dinars.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// The stock's tables, made beside the journal's the first time they are
// needed; a later version adds its step after this one.
const char* const kStockSchema =
    "CREATE TABLE IF NOT EXISTS stock_items ("
    " name TEXT PRIMARY KEY,"
    " count INTEGER NOT NULL DEFAULT 0,"
    " low_mark INTEGER,"
    " cost_paid INTEGER NOT NULL DEFAULT 0,"
    " cost_quantity INTEGER NOT NULL DEFAULT 1,"
    " counted INTEGER NOT NULL DEFAULT 1);"
    "CREATE TABLE IF NOT EXISTS stock_moves ("
    " id INTEGER PRIMARY KEY,"
    " time TEXT NOT NULL,"
    " item TEXT NOT NULL,"
    " kind TEXT NOT NULL,"
    " quantity INTEGER NOT NULL,"
    " value INTEGER NOT NULL,"
    " entry INTEGER NOT NULL DEFAULT 0,"
    " device TEXT NOT NULL DEFAULT '');"
    "CREATE INDEX IF NOT EXISTS stock_moves_time ON stock_moves(time);"
    "CREATE INDEX IF NOT EXISTS stock_moves_item ON stock_moves(item, id);"
    "INSERT OR REPLACE INTO meta(key, value) VALUES('stockSchema', '1');";

// A price times a quantity as whole dinars (a line priced with a fraction is
// cut as the bill cuts it). Out of range counts as nothing.
qint64 dinars(double amount) {
    const double whole = wholedinars::of(amount);
    // wholedinars::of passes NaN, infinities and huge amounts through unchanged, and casting those
    // to qint64 would be undefined. The limit has to be tested before the cast.
    if (!std::isfinite(whole) || std::abs(whole) > 9e15)
        return 0;
    return static_cast<qint64>(whole);
}

// The price is multiplied first and cut afterwards, so fractions add up across the quantity: 3 at
// 250.5 is 751.5 and gives 751, not 750. The result carries the sign of quantity; callers negate
// it for goods that leave the shelf.
qint64 lineValue(const JournalLine& line, qint64 quantity) {
    return dinars(line.price * static_cast<double>(quantity));
}

// Lets readers tell "no stock kept yet" from an error without creating anything. The schema step
// makes both tables in one transaction, so finding stock_moves also vouches for stock_items.
bool hasTables(SqliteDb& db) {
    return db.integer("SELECT count(*) FROM sqlite_schema WHERE name = 'stock_moves'") > 0;
}

QString digits(qint64 n) {
    return QString::number(n);
}

} // namespace

qint64 StockItem::valueOf(qint64 quantity) const {
    if (costQuantity <= 0)
        return 0;
    // Multiplying before dividing keeps the fraction until the final rounding: with 1000 paid for
    // 3, two are worth 666.67, so 667. llround rounds halves away from zero, so a loss of two
    // gives exactly -667 and gains and losses mirror each other.
    const long double v = static_cast<long double>(quantity) * costPaid / costQuantity;
    return static_cast<qint64>(std::llround(v));
}

// These words are what stock_moves.kind holds, so changing one would leave the rows already
// written unrecognised by kindOf.
QString StockMove::kindText(Kind kind) {
    switch (kind) {
    case Kind::Opening:
        return u"opening"_s;
    case Kind::Order:
        return u"order"_s;
    case Kind::Sale:
        return u"sale"_s;
    case Kind::Void:
        return u"void"_s;
    case Kind::Edit:
        return u"edit"_s;
    case Kind::Received:
        return u"received"_s;
    case Kind::Count:
        return u"count"_s;
    }
    return {};
}

std::optional<StockMove::Kind> StockMove::kindOf(const QString& text) {
    // Searching through kindText keeps the two directions in step, but a new Kind must also be
    // added to this list. Otherwise its rows are written and then read back as nullopt, which
    // moves and report treat as Opening.
    for (Kind k : {Kind::Opening, Kind::Order, Kind::Sale, Kind::Void, Kind::Edit, Kind::Received,
                   Kind::Count})
        if (kindText(k) == text)
            return k;
    return std::nullopt;
}

StockBook::StockBook(Journal& journal, const Clock& clock, QObject* parent)
    : QObject(parent), m_journal(journal), m_clock(clock) {
    journal.setCompanion(this);
    connect(&journal, &Journal::appended, this, [this] {
        // storing raises the flag before the journal's transaction has ended, so listeners are
        // told only here, once the entry is appended. exchange clears it in the same step, so a
        // later entry without stock does not announce a change.
        if (std::exchange(m_movedInEntry, false))
            Q_EMIT changed();
    });
    connect(&journal, &Journal::replaced, this, &StockBook::changed);
}

StockBook::~StockBook() {
    // Another companion may have been set since; only this book's own registration is withdrawn,
    // so the journal is not left with a dangling pointer.
    if (m_journal.companion() == this)
        m_journal.setCompanion(nullptr);
}

// Hands out the journal's database as it is and does not create the stock tables. Readers
// therefore ask hasTables first, and writers call ensureSchema.
SqliteDb* StockBook::db() const {
    return m_journal.database();
}

void StockBook::ensureSchema(SqliteDb& db) const {
    SqliteDb::Statement s(db, "SELECT value FROM meta WHERE key = 'stockSchema'");
    // A missing row counts as version 0, which leads to the creation step below. That step also
    // writes the version, so later calls return at the comparison.
    const qint64 version = s.step() ? s.text(0).toLongLong() : 0;
    if (version == schemaVersion)
        return;
    // Tables written by a newer schema are refused rather than written to under rules this code
    // does not know.
    if (version > schemaVersion)
        throw SqliteError(1,
                          u"stock tables of a newer version ("_s + QString::number(version) + u')');
    // Inside the journal's transaction the tables join it; else one of their own.
    const bool own = !db.inTransaction();
    // SQLite does not nest BEGIN, so a transaction is opened only when none is running, as when
    // inTransaction calls. Called from storing, the tables become part of the journal's
    // transaction and vanish with it if it rolls back.
    if (own)
        db.exec("BEGIN IMMEDIATE");
    try {
        db.exec(kStockSchema);
        if (own)
            db.exec("COMMIT");
    } catch (...) {
        if (own) {
            try {
                db.exec("ROLLBACK");
            } catch (const SqliteError&) {
            }
        }
        // The first error is the one worth reporting, so a failing ROLLBACK is swallowed above and
        // the original exception goes on. When the transaction belongs to the journal, rolling
        // back is left to whoever opened it.
        throw;
    }
}

std::optional<StockItem> StockBook::readItem(SqliteDb& db, const QString& name) const {
    SqliteDb::Statement s(db, "SELECT name, count, low_mark, cost_paid, cost_quantity, counted "
                              "FROM stock_items WHERE name = ?");
    s.bind(1, name);
    if (!s.step())
        return std::nullopt;
    StockItem item;
    item.name = s.text(0);
    item.count = s.integer(1);
    // NULL means no mark at all, which differs from 0: a mark of 0 shows the item as low once the
    // shelf is empty.
    if (!s.isNull(2))
        item.lowMark = s.integer(2);
    item.costPaid = s.integer(3);
    item.costQuantity = s.integer(4);
    item.counted = s.integer(5) != 0;
    return item;
}

QList<StockItem> StockBook::items() const {
    QList<StockItem> list;
    SqliteDb* d = db();
    if (!d)
        return list;
    try {
        if (!hasTables(*d))
            return list;
        SqliteDb::Statement s(*d, "SELECT name FROM stock_items ORDER BY counted DESC, name");
        // A read error partway through ends the loop in the catch below, so the caller gets the
        // items read so far rather than an empty list.
        while (s.step())
            if (std::optional<StockItem> i = readItem(*d, s.text(0)))
                list.append(*i);
    } catch (const SqliteError& e) {
        qCWarning(lcJournal).noquote() << u"❌ تعذرت قراءة المخزون: "_s + e.message();
    }
    return list;
}

std::optional<StockItem> StockBook::item(const QString& name) const {
    SqliteDb* d = db();
    if (!d)
        return std::nullopt;
    try {
        if (!hasTables(*d))
            return std::nullopt;
        return readItem(*d, name);
    } catch (const SqliteError& e) {
        qCWarning(lcJournal).noquote() << u"❌ تعذرت قراءة المخزون: "_s + e.message();
        return std::nullopt;
    }
}

std::optional<StockItem> StockBook::counted(const QString& name) const {
    std::optional<StockItem> i = item(name);
    // Stopping the count keeps the row, so item still finds it; this filter is what makes such an
    // item behave as unknown to sales and receiving.
    return i && i->counted ? i : std::nullopt;
}

// Runs work between BEGIN and COMMIT: an empty string commits, any other text rolls back and
// becomes the failure the caller sees. A SqliteError turns into a failure as well, while other
// exceptions are rolled back and passed on. It must not be called while a transaction is already
// running on this database, because its BEGIN would fail.
Result<void> StockBook::inTransaction(const std::function<QString(SqliteDb&)>& work) {
    if (m_journal.isReadOnly() || !db())
        return Result<void>::failure(m_journal.isReadOnly() ? u"سجل المبيعات للقراءة فقط"_s
                                                            : m_journal.openError());
    SqliteDb& d = *db();
    try {
        // Done before BEGIN, so newly made tables are committed on their own and stay even when
        // work is then refused.
        ensureSchema(d);
        // IMMEDIATE takes the write lock at once, so the counts that work reads cannot be changed
        // by another connection before it writes.
        d.exec("BEGIN IMMEDIATE");
        QString refused;
        try {
            refused = work(d);
            d.exec(refused.isEmpty() ? "COMMIT" : "ROLLBACK");
        } catch (...) {
            try {
                d.exec("ROLLBACK");
            } catch (const SqliteError&) {
            }
            throw;
        }
        if (!refused.isEmpty())
            return Result<void>::failure(refused);
    } catch (const SqliteError& e) {
        qCWarning(lcJournal).noquote() << u"❌ تعذر حفظ المخزون: "_s + e.message();
        return Result<void>::failure(e.reason());
    }
    // Reached only after a successful COMMIT, so listeners that re-read the book find the new
    // figures.
    Q_EMIT changed();
    return {};
}

QString StockBook::apply(SqliteDb& db, const QList<Change>& changes, const LocalDateTime& time,
                         qint64 entry, const QString& device) {
    // Summed per item first: a basket with the same item twice is one check.
    QMap<QString, qint64> taken;
    // Quantities are signed and summed per item. With 3 left, two lines of 2 would each pass
    // alone, but together they take 4 and are caught; a return and a sale of the same item offset
    // each other.
    for (const Change& c : changes)
        taken[c.item] += c.quantity;
    if (refusesBelowZero()) {
        for (auto it = taken.cbegin(); it != taken.cend(); ++it) {
            const std::optional<StockItem> i = readItem(db, it.key());
            // Only a net removal can be refused. Goods coming back to a count of -5 are accepted
            // although the result, say -3, is still below zero.
            if (i && i->counted && it.value() < 0 && i->count + it.value() < 0)
                return u"لم يبقَ من "_s + it.key() + u" إلا "_s +
                       digits(std::max<qint64>(i->count, 0)) + u" في المخزون"_s;
        }
    }
    SqliteDb::Statement move(db, "INSERT INTO stock_moves(time, item, kind, quantity, value, "
                                 "entry, device) VALUES(?, ?, ?, ?, ?, ?, ?)");
    SqliteDb::Statement count(db, "UPDATE stock_items SET count = count + ? WHERE name = ?");
    for (const Change& c : changes) {
        if (c.quantity == 0)
            continue;
        // Read again for each change because unknown and uncounted items must leave neither a move
        // nor a count change; a basket may mix them with counted ones.
        const std::optional<StockItem> i = readItem(db, c.item);
        if (!i || !i->counted)
            continue;
        // A stepped statement has to be reset before new values can be bound, so both prepared
        // statements are reset on every round.
        move.reset();
        move.bind(1, time.toString())
            .bind(2, c.item)
            .bind(3, StockMove::kindText(c.kind))
            .bind(4, c.quantity)
            .bind(5, c.value)
            .bind(6, entry)
            .bind(7, device);
        move.step();
        count.reset();
        // The same quantity goes into the move and onto the count. Writing one without the other
        // would break the rule that a count equals the sum of its moves.
        count.bind(1, c.quantity).bind(2, c.item);
        count.step();
    }
    return {};
}

Result<void> StockBook::setCounted(const QString& name, qint64 count, std::optional<qint64> lowMark,
                                   qint64 unitCost) {
    if (name.trimmed().isEmpty())
        return Result<void>::failure(u"اسم الصنف فارغ"_s);
    if (count < 0 || (lowMark && *lowMark < 0) || unitCost < 0)
        return Result<void>::failure(u"يرجى إدخال أعداد صحيحة غير سالبة"_s);
    return inTransaction([&](SqliteDb& d) {
        // Must be read before the upsert, since afterwards a new item could not be told from an
        // existing one.
        const std::optional<StockItem> before = readItem(d, name);
        // A new row starts at 0 and an existing one keeps its count; the opening move below makes
        // up the difference. Setting counted here also matters for that move, because apply skips
        // items that are not counted.
        SqliteDb::Statement s(d, "INSERT INTO stock_items(name, count, low_mark, cost_paid, "
                                 "cost_quantity, counted) VALUES(?, 0, ?, ?, 1, 1) "
                                 "ON CONFLICT(name) DO UPDATE SET low_mark = excluded.low_mark, "
                                 "cost_paid = excluded.cost_paid, cost_quantity = 1, counted = 1");
        s.bind(1, name);
        if (lowMark)
            s.bind(2, *lowMark);
        else
            s.bindNull(2);
        s.bind(3, unitCost);
        s.step();
        // A book count of 7 set to 10 gives a move of +3, worth 750 at a unit cost of 250. Setting
        // the count it already has gives 0, and apply writes no move. An item counted again after
        // a pause starts from the count it had when stopped.
        const qint64 was = before ? before->count : 0;
        StockItem priced;
        priced.costPaid = unitCost;
        return apply(d,
                     {{name, StockMove::Kind::Opening, count - was, priced.valueOf(count - was)}},
                     m_clock.now(), 0, QString());
    });
}

Result<void> StockBook::setUncounted(const QString& name) {
    return inTransaction([&](SqliteDb& d) {
        // Only the flag changes. The count stays in the row because setCounted later works out its
        // opening move from it.
        SqliteDb::Statement s(d, "UPDATE stock_items SET counted = 0 WHERE name = ?");
        s.bind(1, name).step();
        return QString();
    });
}

Result<void> StockBook::setLowMark(const QString& name, std::optional<qint64> lowMark) {
    if (lowMark && *lowMark < 0)
        return Result<void>::failure(u"يرجى إدخال أعداد صحيحة غير سالبة"_s);
    return inTransaction([&](SqliteDb& d) {
        SqliteDb::Statement s(d, "UPDATE stock_items SET low_mark = ? WHERE name = ?");
        if (lowMark)
            s.bind(1, *lowMark);
        else
            s.bindNull(1);
        s.bind(2, name).step();
        return QString();
    });
}

bool StockBook::refusesBelowZero() const {
    try {
        // A missing key or any value other than "1" means sales are allowed, and a failed read
        // falls back to the same default.
        return m_journal.meta(refuseKey).value_or(QString()) == u"1"_s;
    } catch (const SqliteError&) {
        return false;
    }
}

Result<void> StockBook::setRefusesBelowZero(bool refuse) {
    return inTransaction([&](SqliteDb& d) {
        SqliteDb::Statement s(d, "INSERT OR REPLACE INTO meta(key, value) VALUES(?, ?)");
        s.bind(1, refuseKey).bind(2, refuse ? u"1"_s : u"0"_s).step();
        return QString();
    });
}

StockBook::Shortage StockBook::shortage(const QString& name, qint64 quantity) const {
    const std::optional<StockItem> i = counted(name);
    // Taking the last one is fine: with 3 left, 3 gives no notice and 4 does. This is advice read
    // outside a transaction; apply decides again when the sale is written.
    if (!i || quantity <= 0 || i->count - quantity >= 0)
        return {};
    Shortage s;
    s.refused = refusesBelowZero();
    const QString left = digits(std::max<qint64>(i->count, 0));
    s.message = s.refused ? u"لم يبقَ من "_s + name + u" إلا "_s + left + u" في المخزون"_s
                          : u"⚠️ المخزون من "_s + name + u" "_s + left +
                                u" فقط، وسيصبح بالسالب: يُرجى عدّه أو استلام بضاعة"_s;
    return s;
}

Result<void> StockBook::receive(AppState& state, const QList<StockReceipt>& lines,
                                bool paidElsewhere, const QString& note) {
    if (lines.isEmpty())
        return Result<void>::failure(u"لا توجد أصناف للاستلام"_s);
    qint64 total = 0;
    QStringList what;
    for (const StockReceipt& r : lines) {
        if (r.quantity <= 0 || r.paid < 0)
            return Result<void>::failure(u"يرجى إدخال كمية ومبلغ صحيحين"_s);
        if (!counted(r.item))
            return Result<void>::failure(u"الصنف غير معدود في المخزون: "_s + r.item);
        // total never exceeds half the qint64 range, so this subtraction cannot overflow and
        // neither can the addition that follows.
        if (r.paid > std::numeric_limits<qint64>::max() / 2 - total)
            return Result<void>::failure(u"المبلغ كبير جداً"_s);
        total += r.paid;
        what.append(r.item + u" ×"_s + digits(r.quantity));
    }
    if (total == 0) {
        // Nothing paid (a gift, a return from the supplier): the moves alone.
        m_pendingReceipt = &lines;
        // Both kinds of receiving are written by storing. The blank entry has number 0, so the
        // moves take their time from the clock and carry no journal entry.
        const Result<void> r = inTransaction([&](SqliteDb& d) {
            JournalEntry none;
            return storing(d, none);
        });
        m_pendingReceipt = nullptr;
        return r;
    }
    QString description = u"استلام مخزون: "_s + what.join(u"، "_s);
    if (!note.trimmed().isEmpty())
        description += u" - "_s + note.trimmed();
    const LedgerEntry expense = LedgerEntry::expense(u"مشتريات"_s, double(total), description,
                                                     m_clock.now(), paidElsewhere);
    // The pointer borrows the caller's list, which is valid only during this call. addExpense must
    // reach storing before it returns, as the pointer is cleared right after it.
    m_pendingReceipt = &lines;
    m_receiptStored = false;
    const Recorded recorded = state.addExpense(expense);
    const bool stored = m_receiptStored;
    m_pendingReceipt = nullptr;
    m_receiptStored = false;
    // Tested before stored, because storing may have raised its flag in a transaction that failed
    // afterwards.
    if (!recorded)
        return Result<void>::failure(recorded.message());
    if (!stored)
        // The expense went in without the journal (no recorder): nothing to hold the moves.
        return Result<void>::failure(u"سجل المبيعات غير متاح لتسجيل المخزون"_s);
    Q_EMIT changed();
    return {};
}

Result<QList<StockDifference>> StockBook::count(const QMap<QString, qint64>& onShelf) {
    QList<StockDifference> differences;
    for (auto it = onShelf.cbegin(); it != onShelf.cend(); ++it)
        if (it.value() < 0)
            return Result<QList<StockDifference>>::failure(u"يرجى إدخال أعداد صحيحة غير سالبة"_s);
    const Result<void> r = inTransaction([&](SqliteDb& d) {
        QList<Change> changes;
        for (auto it = onShelf.cbegin(); it != onShelf.cend(); ++it) {
            const std::optional<StockItem> i = readItem(d, it.key());
            // Items left out of the stocktake, uncounted ones and those that match keep their
            // counts and get no move.
            if (!i || !i->counted || i->count == it.value())
                continue;
            StockDifference diff{it.key(), i->count, it.value(), 0};
            // With 12 in the book, 10 on the shelf and a cost of 1000 for 4, the difference is -2
            // and its value -500.
            diff.value = i->valueOf(diff.difference());
            differences.append(diff);
            changes.append({it.key(), StockMove::Kind::Count, diff.difference(), diff.value});
        }
        return apply(d, changes, m_clock.now(), 0, QString());
    });
    if (!r)
        return Result<QList<StockDifference>>::failure(r.error());
    return differences;
}

QString StockBook::ordersAdding(const QString& device, const QList<OrderItem>& items) {
    QList<Change> changes;
    for (const OrderItem& o : items)
        if (o.quantity > 0)
            changes.append({o.name, StockMove::Kind::Order, -o.quantity,
                            -dinars(o.price * static_cast<double>(o.quantity))});
    if (changes.isEmpty())
        return {};
    // Nothing counted among them: no transaction to open.
    if (std::none_of(changes.cbegin(), changes.cend(),
                     [this](const Change& c) { return counted(c.item).has_value(); }))
        return {};
    // No journal entry exists yet for a device order, so its moves carry entry 0 and the device's
    // name instead. Values are at the ordered price and negative, like the quantities.
    const Result<void> r =
        inTransaction([&](SqliteDb& d) { return apply(d, changes, m_clock.now(), 0, device); });
    return r.error();
}

// Turns a journal entry into stock changes and writes them in the transaction already open on db.
// An empty return lets the entry stand. SqliteError is not caught here, so it reaches the caller
// that owns the transaction.
QString StockBook::storing(SqliteDb& db, const JournalEntry& entry) {
    QList<Change> changes;
    switch (entry.type) {
    case JournalEntry::Type::Sale:
        for (const JournalLine& l : entry.lines)
            changes.append({l.name, StockMove::Kind::Sale, -l.quantity, -lineValue(l, l.quantity)});
        break;
    case JournalEntry::Type::Void:
        // Only what the line still stood for: a walk-in list's clean-up is
        // its own entry and puts nothing back.
        for (const JournalLine& l : entry.lines)
            changes.append({l.name, StockMove::Kind::Void, l.quantity, lineValue(l, l.quantity)});
        break;
    case JournalEntry::Type::OrderEdit:
        if (entry.lineBefore && entry.lineAfter) {
            const JournalLine& b = *entry.lineBefore;
            const JournalLine& a = *entry.lineAfter;
            if (b.name == a.name) {
                // The move is before minus after: raising a line from 2 to 5 at 500 takes 3 more
                // off the shelf, with a value of 1000 - 2500 = -1500.
                changes.append({a.name, StockMove::Kind::Edit, b.quantity - a.quantity,
                                lineValue(b, b.quantity) - lineValue(a, a.quantity)});
            } else {
                // When the item itself changes, the old one comes back in full and the new one is
                // taken in full, each at its own line's price.
                changes.append(
                    {b.name, StockMove::Kind::Edit, b.quantity, lineValue(b, b.quantity)});
                changes.append(
                    {a.name, StockMove::Kind::Edit, -a.quantity, -lineValue(a, a.quantity)});
            }
        }
        break;
    case JournalEntry::Type::Expense:
        // Ordinary expenses have no receipt waiting, and an expense entry with another action must
        // not bring the goods in a second time.
        if (!m_pendingReceipt || entry.action != u"added"_s)
            return {};
        break;
    default:
        // Only the receiving of nothing paid comes without an entry.
        if (!m_pendingReceipt || entry.number != 0)
            return {};
        break;
    }
    if (changes.isEmpty() && !m_pendingReceipt)
        return {};
    // Nothing of the stock is touched for an entry of uncounted items.
    if (!hasTables(db))
        return {};
    ensureSchema(db);
    const LocalDateTime time = entry.number > 0 ? entry.time : m_clock.now();
    if (m_pendingReceipt) {
        const QList<StockReceipt>& lines = *m_pendingReceipt;
        // Cleared at once so one receipt is written once; lines still refers to the caller's list.
        m_pendingReceipt = nullptr;
        SqliteDb::Statement cost(
            db, "UPDATE stock_items SET cost_paid = ?, cost_quantity = ? WHERE name = ?");
        for (const StockReceipt& r : lines) {
            changes.append({r.item, StockMove::Kind::Received, r.quantity, r.paid});
            // Lines that came free get a move but leave the last known cost alone. A paid line
            // replaces it whole: 6000 for 24 makes each worth 250 from then on. If an item appears
            // on several paid lines, the last one sets its cost.
            if (r.paid > 0) {
                cost.reset();
                cost.bind(1, r.paid).bind(2, r.quantity).bind(3, r.item);
                cost.step();
            }
        }
        m_receiptStored = true;
    }
    const QString refused = apply(db, changes, time, entry.number, entry.device);
    // Told once the transaction is through (the journal's appended follows).
    m_movedInEntry = refused.isEmpty() && !changes.isEmpty();
    return refused;
}

qint64 StockBook::sumOfMoves(const QString& name) const {
    SqliteDb* d = db();
    // Unlike the other readers, this one has no catch, so a SqliteError reaches the caller.
    if (!d || !hasTables(*d))
        return 0;
    SqliteDb::Statement s(*d, "SELECT coalesce(sum(quantity), 0) FROM stock_moves WHERE item = ?");
    s.bind(1, name);
    return s.step() ? s.integer(0) : 0;
}

QList<StockMove> StockBook::moves(const LocalDateTime& from, const LocalDateTime& to) const {
    QList<StockMove> list;
    SqliteDb* d = db();
    if (!d)
        return list;
    try {
        if (!hasTables(*d))
            return list;
        SqliteDb::Statement s(*d, "SELECT id, time, item, kind, quantity, value, entry, device "
                                  "FROM stock_moves WHERE time >= ? AND time < ? ORDER BY id");
        // Times are compared as text, so the period is right only while LocalDateTime::toString
        // gives strings that sort in time order, in the same form apply stored.
        s.bind(1, from.toString()).bind(2, to.toString());
        while (s.step()) {
            StockMove m;
            m.id = s.integer(0);
            m.time = LocalDateTime::parse(s.text(1)).value_or(LocalDateTime());
            m.item = s.text(2);
            // A kind this code does not know is shown as an opening rather than dropped, so the
            // listed quantities still add up.
            m.kind = StockMove::kindOf(s.text(3)).value_or(StockMove::Kind::Opening);
            m.quantity = s.integer(4);
            m.value = s.integer(5);
            m.entry = s.integer(6);
            m.device = s.text(7);
            list.append(m);
        }
    } catch (const SqliteError& e) {
        qCWarning(lcJournal).noquote() << u"❌ تعذرت قراءة حركات المخزون: "_s + e.message();
    }
    return list;
}

QList<StockReportRow> StockBook::report(const LocalDateTime& from, const LocalDateTime& to) const {
    QList<StockReportRow> rows;
    SqliteDb* d = db();
    if (!d)
        return rows;
    const QList<StockItem> all = items();
    try {
        if (!hasTables(*d))
            return rows;
        SqliteDb::Statement before(
            *d, "SELECT coalesce(sum(quantity), 0) FROM stock_moves WHERE item = ? AND time < ?");
        // Grouping by sign as well as kind keeps stocktake losses and gains apart: differences of
        // -3 and +1 become lost 3 and gained 1, not a net loss of 2.
        SqliteDb::Statement within(
            *d, "SELECT kind, quantity < 0 AS off, sum(quantity), sum(value) FROM stock_moves "
                "WHERE item = ? AND time >= ? AND time < ? GROUP BY kind, off");
        for (const StockItem& i : all) {
            StockReportRow row;
            row.item = i.name;
            before.reset();
            before.bind(1, i.name).bind(2, from.toString());
            row.atStart = before.step() ? before.integer(0) : 0;
            within.reset();
            within.bind(1, i.name).bind(2, from.toString()).bind(3, to.toString());
            while (within.step()) {
                const std::optional<StockMove::Kind> kind = StockMove::kindOf(within.text(0));
                const bool off = within.integer(1) != 0;
                const qint64 quantity = within.integer(2);
                const qint64 value = within.integer(3);
                switch (kind.value_or(StockMove::Kind::Opening)) {
                case StockMove::Kind::Opening:
                    row.opened += quantity;
                    break;
                case StockMove::Kind::Order:
                case StockMove::Kind::Sale:
                case StockMove::Kind::Void:
                case StockMove::Kind::Edit:
                    // Sales are stored negative and returns positive, so subtracting gives the
                    // net: an order of -5 and a void of +2 make 3 sold. If goods ordered earlier
                    // come back in this period, the figure can be negative.
                    row.sold -= quantity;
                    row.soldValue -= value;
                    break;
                case StockMove::Kind::Received:
                    row.received += quantity;
                    row.receivedPaid += value;
                    break;
                case StockMove::Kind::Count:
                    if (off) {
                        row.lost -= quantity;
                        row.lostValue -= value;
                    } else {
                        row.gained += quantity;
                        row.gainedValue += value;
                    }
                    break;
                }
            }
            // Every move in the period falls into one of these figures, unknown kinds under
            // opened, so the row balances: 10 at the start, 4 sold, 24 received and 1 lost leave
            // 29.
            row.atEnd = row.atStart + row.opened - row.sold + row.received - row.lost + row.gained;
            row.endValue = i.valueOf(row.atEnd);
            rows.append(row);
        }
    } catch (const SqliteError& e) {
        qCWarning(lcJournal).noquote() << u"❌ تعذر حساب تقرير المخزون: "_s + e.message();
    }
    return rows;
}
