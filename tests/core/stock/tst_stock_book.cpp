/*
 * A whole lounge is run against a real journal file in a temporary folder, and after each
 * operation the shelf count is compared with the sum of its recorded moves. Orders reach the stock
 * through the recorders attached to the state, while receivings and stocktakes go to the StockBook
 * directly. Stock moves and journal entries must succeed or fail together, which the tests provoke
 * by holding the database's write lock from a second connection. The last test plays random days
 * and rebuilds the counts from the journal and the open orders.
 */
#include "core/journal/day_close.h"
#include "core/journal/journal.h"
#include "core/journal/journal_recorder.h"
#include "core/journal/sqlite_db.h"
#include "core/state/state_test_helpers.h"
#include "core/stock/stock_book.h"
#include "core/stock/stock_recorder.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString pepsi = u"بيبسي"_s;
const QString water = u"ماء"_s;
const QString tea = u"شاي"_s; // made to order: never counted

// Both order times are the same moment, as for a line just added, and there are no notes.
OrderItem line(const QString& name, double price, qint64 quantity) {
    const LocalDateTime now = LocalDateTime::now();
    return OrderItem{name, price, quantity, now, now, std::nullopt};
}

// A lounge with its journal and stock, as the program wires them.
struct Lounge {
    // Members are destroyed in reverse order, so the recorders and the stock go before the
    // journal, the state and the clock they were built on. Keep the order when adding a member.
    SystemClock clock;
    StateFixture state;
    Journal journal;
    std::unique_ptr<JournalRecorder> recorder;
    std::unique_ptr<StockBook> stock;
    std::unique_ptr<StockRecorder> stockRecorder;

    explicit Lounge(const QString& folder) : journal(folder) {
        // The journal is loaded before anything that writes to it is built.
        journal.load();
        recorder = std::make_unique<JournalRecorder>(*state, journal);
        stock = std::make_unique<StockBook>(journal, clock);
        stockRecorder = std::make_unique<StockRecorder>(*state, *stock);
        // Being on the menu does not make an item counted. That takes setCounted, which the tests
        // call for Pepsi and water and not for tea.
        state->addItemToCategory(u"مشروبات"_s, pepsi, 1000);
        state->addItemToCategory(u"مشروبات"_s, water, 500);
        state->addItemToCategory(u"مشروبات"_s, tea, 750);
    }
    AppState& s() { return *state; }
    // The item is dereferenced unchecked, so ask only for items that are already counted.
    qint64 left(const QString& name) const { return stock->item(name)->count; }
};

using Operation = std::function<void(AppState&)>;

} // namespace

// Lets a test table hold a function in a column, so each row can bring its own operation.
Q_DECLARE_METATYPE(Operation)

class TestStockBook final : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    int m_case = 0;
    // Each call gives a new path, so no case sees another's journal. A test that opens the same
    // journal twice has to keep the returned path.
    QString folder() { return m_tmp.filePath(QString::number(++m_case)); }

private Q_SLOTS:
    // Each order event moves the shelf as the goods move: off when handed
    // over (a device order, a walk-in basket), back when a line is deleted,
    // by the difference when a line is edited; a bill, a transfer or a
    // deleted device moves nothing. Ten Pepsi to start; Pc 1 has three.
    void ordersMoveTheShelf_data() {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<qint64>("left");
        // The starting point for the other rows: ten less the three on Pc 1.
        QTest::newRow("nothing more") << Operation([](AppState&) {}) << qint64(7);
        QTest::newRow("a walk-in of two") << Operation([](AppState& s) {
            s.addOrders(AppState::directSaleName(), {line(pepsi, 1000, 2)});
        }) << qint64(5);
        // Down to five with the sale, then back to seven when its line goes.
        QTest::newRow("a walk-in and its line deleted") << Operation([](AppState& s) {
            s.addOrders(AppState::directSaleName(), {line(pepsi, 1000, 2)});
            s.removeOrder(s.getOrders(AppState::directSaleName()).first());
        }) << qint64(7);
        QTest::newRow("the device's line deleted")
            << Operation([](AppState& s) { s.removeOrderByIndex(u"Pc 1"_s, 0); }) << qint64(10);
        // Three become five, so just the difference of two leaves the shelf: 7 - 2.
        QTest::newRow("the line edited to five") << Operation([](AppState& s) {
            OrderItem edited = s.getOrders(u"Pc 1"_s).first();
            edited.quantity = 5;
            // In a lambda a failed QVERIFY returns from the lambda alone. The test function goes
            // on, but the row is still marked as failed.
            QVERIFY(s.editOrder(u"Pc 1"_s, 0, edited));
        }) << qint64(5);
        // The three Pepsi come back, 7 + 3, and three water go instead. The water side is covered
        // by the comparison with its moves in the test body.
        QTest::newRow("the line edited to water") << Operation([](AppState& s) {
            OrderItem edited = s.getOrders(u"Pc 1"_s).first();
            edited.name = water;
            edited.price = 500;
            QVERIFY(s.editOrder(u"Pc 1"_s, 0, edited));
        }) << qint64(10);
        QTest::newRow("the session moved")
            << Operation([](AppState& s) { QVERIFY(s.transferDeviceData(u"Pc 1"_s, u"Pc 2"_s)); })
            << qint64(7);
        QTest::newRow("the bill paid")
            << Operation([](AppState& s) { QVERIFY(s.resetDevice(u"Pc 1"_s)); }) << qint64(7);
        // After the bill Pc 2 has no lines, so the removal at index 0 finds nothing and must not
        // put sold goods back on the shelf.
        QTest::newRow("the moved session paid") << Operation([](AppState& s) {
            QVERIFY(s.transferDeviceData(u"Pc 1"_s, u"Pc 2"_s));
            QVERIFY(s.resetDevice(u"Pc 2"_s));
            s.removeOrderByIndex(u"Pc 2"_s, 0);
        }) << qint64(7);
        QTest::newRow("the device deleted") << Operation([](AppState& s) {
            // An empty failure text means that the device was removed.
            QCOMPARE(failureOf(s.removeDevice(u"Pc 1"_s)), QString());
        }) << qint64(7);
        QTest::newRow("tea alone") << Operation([](AppState& s) {
            s.addOrders(u"Pc 1"_s, {line(tea, 750, 4)});
            s.addOrders(AppState::directSaleName(), {line(tea, 750, 4)});
        }) << qint64(7);
    }
    void ordersMoveTheShelf() {
        QFETCH(Operation, operation);
        QFETCH(qint64, left);
        Lounge l(folder());
        // The optional third argument is the mark at which an item counts as low.
        QVERIFY(l.stock->setCounted(pepsi, 10, 3, 600));
        QVERIFY(l.stock->setCounted(water, 20, std::nullopt, 250));
        QVERIFY(l.s().addOrders(u"Pc 1"_s, {line(pepsi, 1000, 3)}));
        operation(l.s());
        QCOMPARE(l.left(pepsi), left);
        // The opening count is a move too, so the sum starts from ten and not from zero.
        QCOMPARE(l.stock->sumOfMoves(pepsi), left);
        QCOMPARE(l.stock->sumOfMoves(water), l.left(water));
        // Selling an item that is not counted must not create a stock record for it.
        QVERIFY(!l.stock->item(tea));
    }

    // The walk-in's stock goes in its journal entry's transaction: a sale the
    // journal refuses takes nothing off, and a sale the stock refuses (the
    // owner's choice, at zero) is not journalled.
    void saleAndStockTogether() {
        Lounge l(folder());
        QVERIFY(l.stock->setCounted(pepsi, 2, std::nullopt, 600));
        const qint64 entries = l.journal.count();
        {
            SqliteDb other(l.journal.path(), SqliteDb::Mode::OpenExisting);
            // SQLite allows one writer at a time. With the write lock held here, the lounge's own
            // connection cannot write, which makes the journal fail on demand.
            other.exec("BEGIN IMMEDIATE");
            QVERIFY(!l.s().addOrders(AppState::directSaleName(), {line(pepsi, 1000, 1)}));
            // A device order writes no sale yet, but its stock move goes to the same locked file.
            // When that fails the order must not stay on the device either.
            QVERIFY(!l.s().addOrders(u"Pc 1"_s, {line(pepsi, 1000, 1)}));
            // The lock has to be released before the next part, which expects its writes to
            // succeed.
            other.exec("ROLLBACK");
        }
        QCOMPARE(l.left(pepsi), 2);
        QVERIFY(l.s().getOrders(u"Pc 1"_s).isEmpty());
        QCOMPARE(l.journal.count(), entries);

        // Allowed below zero by default, with a notice.
        QVERIFY(!l.stock->refusesBelowZero());
        // Three are asked for and two are there: a shortage is reported, but not as a refusal.
        const StockBook::Shortage notice = l.stock->shortage(pepsi, 3);
        QVERIFY(!notice.isEmpty());
        QVERIFY(!notice.refused);
        QVERIFY(l.s().addOrders(AppState::directSaleName(), {line(pepsi, 1000, 3)}));
        // 2 - 3: the count is allowed to go below zero and is not held at 0.
        QCOMPARE(l.left(pepsi), -1);
        QCOMPARE(l.journal.count(), entries + 1);

        QVERIFY(l.stock->setRefusesBelowZero(true));
        QVERIFY(l.stock->shortage(pepsi, 1).refused);
        const Recorded refused =
            l.s().addOrders(AppState::directSaleName(), {line(pepsi, 1000, 1)});
        QVERIFY(!refused);
        // The failure text names the item that ran short.
        QVERIFY2(refused.failure.contains(pepsi), qPrintable(refused.failure));
        QVERIFY(!l.s().addOrders(u"Pc 1"_s, {line(pepsi, 1000, 1)}));
        QCOMPARE(l.journal.count(), entries + 1);
        QCOMPARE(l.left(pepsi), -1);
        // Putting back is never refused.
        QVERIFY(l.s().removeOrder(l.s().getOrders(AppState::directSaleName()).first()));
        // The deleted line is the earlier sale of three, so -1 + 3 gives 2, even with refusal
        // below zero switched on.
        QCOMPARE(l.left(pepsi), 2);
    }

    // Receiving: one purchases expense of what was paid, from the drawer or
    // paid elsewhere, and the received moves under that expense's entry; the
    // cost of the last receiving values a stocktake's loss.
    void receivingAndCounting_data() {
        QTest::addColumn<bool>("elsewhere");
        QTest::newRow("from the drawer") << false;
        QTest::newRow("paid elsewhere") << true;
    }
    void receivingAndCounting() {
        QFETCH(bool, elsewhere);
        Lounge l(folder());
        QVERIFY(l.stock->setCounted(pepsi, 0, 6, 0));
        QVERIFY(l.stock->setCounted(water, 0, std::nullopt, 0));
        const LocalDateTime from = LocalDateTime::now();
        // Each line gives the item, the quantity and the total paid for it, not a price for one.
        QVERIFY(l.stock->receive(l.s(), {{pepsi, 24, 12000}, {water, 12, 3000}}, elsewhere,
                                 u"مورد الحي"_s));
        QCOMPARE(l.left(pepsi), 24);
        QCOMPARE(l.left(water), 12);
        const QList<LedgerEntry> expenses = l.s().todayExpenses();
        QCOMPARE(expenses.size(), 1);
        // 12000 and 3000 are booked as one expense.
        QCOMPARE(expenses.first().amount(), 15000.0);
        QCOMPARE(expenses.first().text("type"), u"مشتريات"_s);
        QCOMPARE(expenses.first().paidElsewhere(), elsewhere);
        const std::optional<JournalEntry> last = l.journal.entriesAfter(0, 100).last();
        QCOMPARE(last->type, JournalEntry::Type::Expense);
        // A second is added so that moves made just now fall inside the period.
        const LocalDateTime to = LocalDateTime::now() + 1s;
        // Other kinds of move may lie in the same period and do not belong to the expense, so they
        // are passed over.
        for (const StockMove& m : l.stock->moves(from, to))
            if (m.kind == StockMove::Kind::Received)
                QCOMPARE(m.entry, last->number);

        // Four are sold and paid, which leaves 20 on the books. The stocktake below finds 18, so
        // two are lost.
        l.s().addOrders(u"Pc 1"_s, {line(pepsi, 1000, 4)});
        QVERIFY(l.s().resetDevice(u"Pc 1"_s));
        // Two cans missing, one bottle too many.
        const Result<QList<StockDifference>> counted =
            l.stock->count({{pepsi, 18}, {water, 13}, {tea, 5}});
        QVERIFY(counted);
        // Tea is in the stocktake but is not a counted item, so it gives no difference and gets no
        // record.
        QCOMPARE(counted.value().size(), 2);
        QCOMPARE(l.left(pepsi), 18);
        QCOMPARE(l.left(water), 13);
        QVERIFY(!l.stock->item(tea));

        const QList<StockReportRow> report = l.stock->report(from, LocalDateTime::now() + 1s);
        QCOMPARE(report.size(), 2);
        // The rows are found by name, so the test does not depend on the order of the report.
        const StockReportRow& p = report.at(0).item == pepsi ? report.at(0) : report.at(1);
        const StockReportRow& w = report.at(0).item == pepsi ? report.at(1) : report.at(0);
        QCOMPARE(p.received, 24);
        QCOMPARE(p.receivedPaid, 12000);
        QCOMPARE(p.sold, 4);
        // Sales are valued at the selling price, 4 x 1000, while losses, gains and the rest at the
        // end use the cost.
        QCOMPARE(p.soldValue, 4000);
        QCOMPARE(p.lost, 2);
        QCOMPARE(p.lostValue, 1000); // 12000 for 24: 500 a can
        QCOMPARE(p.atEnd, 18);
        // 18 left at 500 each.
        QCOMPARE(p.endValue, 9000);
        QCOMPARE(w.gained, 1);
        // 3000 paid for 12 makes 250 for the one bottle too many.
        QCOMPARE(w.gainedValue, 250);
        // The low mark was set to 6: 18 is above it, and exactly 6, counted next, is already low.
        QVERIFY(l.stock->counted(pepsi)->isLow() == false);
        QVERIFY(l.stock->count({{pepsi, 6}}));
        QVERIFY(l.stock->counted(pepsi)->isLow());
    }

    // A receiving the journal refuses leaves no expense and no stock.
    void receivingRefusedTogether() {
        Lounge l(folder());
        QVERIFY(l.stock->setCounted(pepsi, 1, std::nullopt, 0));
        SqliteDb other(l.journal.path(), SqliteDb::Mode::OpenExisting);
        // The lock makes the write fail although the receiving itself is valid.
        other.exec("BEGIN IMMEDIATE");
        const Result<void> r = l.stock->receive(l.s(), {{pepsi, 24, 12000}}, false, QString());
        other.exec("ROLLBACK");
        QVERIFY(!r);
        QVERIFY(l.s().todayExpenses().isEmpty());
        QCOMPARE(l.left(pepsi), 1);
        QCOMPARE(l.stock->sumOfMoves(pepsi), 1);
        // Bad lines are refused before anything is written.
        QVERIFY(!l.stock->receive(l.s(), {{pepsi, 0, 100}}, false, QString()));
        // Tea is not a counted item, so it cannot be received.
        QVERIFY(!l.stock->receive(l.s(), {{tea, 5, 100}}, false, QString()));
        // An opening count may not be negative, nor may a stocktake in the next line, although
        // sales can bring a count below zero.
        QVERIFY(!l.stock->setCounted(pepsi, -1, std::nullopt, 0));
        QVERIFY(!l.stock->count({{pepsi, -3}}));
    }

    // A journal made before there was stock opens as it is; its tables come
    // with the first counted item, and the journal's entries are untouched.
    // Tables of a newer stock version are left alone and nothing is written.
    void olderAndNewerFiles() {
        // Kept in a variable because the same folder is opened three times.
        const QString f = folder();
        {
            Journal journal(f);
            QVERIFY(journal.load());
            // Any entry will do: it stands for a history that was there before the stock.
            JournalEntry moved;
            moved.type = JournalEntry::Type::Transfer;
            QVERIFY(journal.append(moved));
        }
        {
            Lounge l(f);
            QCOMPARE(l.journal.count(), 1);
            QVERIFY(l.stock->items().isEmpty());
            // A sale works without any counted item and becomes the journal's second entry.
            QVERIFY(l.s().addOrders(AppState::directSaleName(), {line(pepsi, 1000, 1)}));
            QVERIFY(l.stock->setCounted(pepsi, 5, std::nullopt, 0));
            QCOMPARE(l.journal.meta(StockBook::schemaKey), u"1"_s);
            // Imitates a file written with a later stock version. From here the stock refuses to
            // write, and an order for a counted item is refused with it.
            l.journal.setMeta(StockBook::schemaKey, u"9"_s);
            QVERIFY(!l.stock->setCounted(water, 5, std::nullopt, 0));
            QVERIFY(!l.s().addOrders(u"Pc 1"_s, {line(pepsi, 1000, 1)}));
            // The count is still the five from before, so the refused order took nothing off.
            QCOMPARE(l.left(pepsi), 5);
        }
        Journal again(f);
        QVERIFY(again.load());
        // The transfer and the walk-in sale. Setting up the stock added no entry of its own, and
        // neither did the refused calls.
        QCOMPARE(again.count(), 2);
    }

    // Random days of orders, baskets, deletions, edits, moves, bills,
    // receivings, stocktakes and closes: every count is the sum of its moves,
    // and equals what the journal and the devices say independently.
    void randomDaysNeverDrift_data() {
        QTest::addColumn<quint32>("seed");
        // The seed is the row's name, so a failing run can be repeated from the test output alone.
        for (quint32 seed : {1u, 7u, 2027u, 90210u})
            QTest::newRow(qPrintable(QString::number(seed))) << seed;
    }
    void randomDaysNeverDrift() {
        QFETCH(quint32, seed);
        // With a fixed seed the generator gives the same sequence on each run.
        QRandomGenerator rng(seed);
        Lounge l(folder());
        const QStringList counted{pepsi, water};
        QVERIFY(l.stock->setCounted(pepsi, 40, 5, 600));
        QVERIFY(l.stock->setCounted(water, 40, 5, 250));
        const QStringList devices{u"Pc 1"_s, u"Pc 2"_s, u"Arabia 1"_s, u"Table 1"_s};
        const QStringList items{pepsi, water, tea};
        const auto price = [&](const QString& n) { return l.s().getOrderPrice(n); };
        for (int day = 0; day < 6; ++day) {
            for (int step = 0; step < 40; ++step) {
                const QString d = devices.at(rng.bounded(devices.size()));
                const QString item = items.at(rng.bounded(items.size()));
                const qint64 q = 1 + rng.bounded(4);
                // Nine outcomes for eight actions: 0 and 1 both add a device order, so there are
                // usually lines for the other steps to work on.
                switch (rng.bounded(9)) {
                case 0:
                case 1:
                    l.s().addOrders(d, {line(item, price(item), q)});
                    break;
                case 2:
                    l.s().addOrders(AppState::directSaleName(), {line(item, price(item), q)});
                    break;
                case 3:
                    // The index may point past the end, and the result is ignored. Steps that find
                    // nothing to do are part of the mix, because only the final totals are judged.
                    l.s().removeOrderByIndex(d, rng.bounded(3));
                    break;
                case 4: {
                    const QList<OrderItem>& lines = l.s().getOrders(d);
                    if (!lines.isEmpty()) {
                        // A copy is edited and handed in, so the list in the state changes through
                        // editOrder alone.
                        OrderItem e = lines.first();
                        e.quantity = 1 + rng.bounded(5);
                        l.s().editOrder(d, 0, e);
                    }
                    break;
                }
                case 5:
                    // Source and target can be the same device or both be in use. A transfer that
                    // is turned down is as good a step as one that works.
                    l.s().transferDeviceData(d, devices.at(rng.bounded(devices.size())));
                    break;
                case 6:
                    l.s().resetDevice(d);
                    break;
                case 7: {
                    const QList<OrderItem>& walkIn = l.s().getOrders(AppState::directSaleName());
                    if (!walkIn.isEmpty())
                        l.s().removeOrder(walkIn.at(rng.bounded(walkIn.size())));
                    break;
                }
                case 8:
                    // Half of these steps receive 6 to 24 pieces, with Pepsi in place of tea since
                    // tea cannot be received. The other half set the count to between 0 and 29.
                    if (rng.bounded(2))
                        QVERIFY(l.stock->receive(l.s(), {{item == tea ? pepsi : item, q * 6, 0}},
                                                 false, QString()));
                    else
                        QVERIFY(l.stock->count({{item, qint64(rng.bounded(30))}}));
                    break;
                }
            }
            // The tally below has no term for a close, so a close that moved stock would show up
            // as a difference.
            QVERIFY(DayClose::close(l.journal, 0.0));
        }

        // The journal's and the devices' own account of each counted item.
        QMap<QString, qint64> expected{{pepsi, 40}, {water, 40}};
        for (const StockMove& m : l.stock->moves(LocalDateTime(), LocalDateTime::now() + 24h))
            if (m.kind == StockMove::Kind::Received || m.kind == StockMove::Kind::Count)
                expected[m.item] += m.quantity;
        for (const JournalEntry& e : l.journal.entriesAfter(0, 100000)) {
            const bool walkIn = e.device == AppState::directSaleName();
            switch (e.type) {
            case JournalEntry::Type::Sale:
                // Goods sold at the counter leave the shelf with the sale's entry.
                for (const JournalLine& x : e.lines)
                    expected[x.name] -= x.quantity;
                break;
            case JournalEntry::Type::Void:
                // Putting back is counted here for walk-ins alone. A line deleted from a device is
                // gone from its open orders, so it was not subtracted in the first place.
                if (walkIn)
                    for (const JournalLine& x : e.lines)
                        expected[x.name] += x.quantity;
                break;
            case JournalEntry::Type::OrderEdit:
                if (walkIn) {
                    // The old line comes back in full and the new one goes off, which also covers
                    // an edit that changes the item.
                    expected[e.lineBefore->name] += e.lineBefore->quantity;
                    expected[e.lineAfter->name] -= e.lineAfter->quantity;
                }
                break;
            case JournalEntry::Type::Session:
                // A paid bill lists the goods that left the device's open orders, so each piece is
                // subtracted once, here or in the loop over the devices.
                for (const JournalLine& x : e.lines)
                    expected[x.name] -= x.quantity;
                break;
            default:
                break;
            }
        }
        // Lines not yet paid are off the shelf but have no sale in the journal, so they are taken
        // from the devices.
        for (const QString& d : devices)
            for (const OrderItem& o : l.s().getOrders(d))
                expected[o.name] -= o.quantity;
        // Tea may have gathered a number in the map as well, but it has no count to compare with,
        // so the loop keeps to the counted items.
        for (const QString& name : counted) {
            QCOMPARE(l.left(name), l.stock->sumOfMoves(name));
            QCOMPARE(l.left(name), expected.value(name));
        }
    }
};

QTEST_GUILESS_MAIN(TestStockBook)
#include "tst_stock_book.moc"
