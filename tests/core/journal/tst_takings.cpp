/*
 * Plays days of ordinary actions on an application state and checks what the journal makes of
 * them. A JournalRecorder ties the state to a journal in a fresh folder, and run() turns short
 * text events into state calls while a fake clock moves on. The resulting day close is compared
 * with fixed figures in a table, or with a separate tally kept through a long random run. Further
 * checks follow each bill from the screen to the paper and the journal, and require the parts of
 * the reports to add up. Stored entries with fractions are read through the same reports at the
 * end.
 */
#include "core/branches/branch_rows.h"
#include "core/journal/day_close.h"
#include "core/journal/day_close_report.h"
#include "core/journal/device_statistics.h"
#include "core/journal/journal.h"
#include "core/journal/journal_recorder.h"
#include "core/journal/month_takings.h"
#include "core/printing/receipt_layout.h"
#include "core/state/amount_due.h"
#include "core/state/bill_totals.h"
#include "core/state/json_format_error.h"
#include "core/state/monthly_figures.h"
#include "core/state/state_test_helpers.h"
#include "core/state/whole_dinars.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <map>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString hot = u"مشروبات ساخنة"_s;
// Item names travel inside the event strings, so they must not contain the | that run() splits on.
// The Arabic comma in the cola name is harmless there.
const QString tea = u"شاي بالحليب"_s;
const QString cola = u"كولا، علبة"_s;
// A function, not a constant: the name is itself a constant of another file.
QString walkIn() {
    return AppState::directSaleName();
}

// Both times come from the test clock, so a line made after later() carries the moved time.
OrderItem line(const QString& name, double price, qint64 quantity) {
    const LocalDateTime now = LocalDateTime::now();
    return OrderItem{name, price, quantity, now, now, std::nullopt};
}

// Must agree with the catalogue prices set in makeWorld. A name other than tea costs 1000, so a
// third item would need its own case here.
double priceOf(const QString& item) {
    return item == tea ? 750.0 : 1000.0;
}

// Returns a pointer into the totals passed in, valid only while they live, or null when nothing
// was sold in that category.
const CategoryTotals* category(const DayTotals& d, const QString& name) {
    for (const CategoryTotals& c : d.ordersByCategory)
        if (c.category == name)
            return &c;
    return nullptr;
}

} // namespace

// The day close against days of ordinary actions: every dinar that comes in,
// goes out or is wiped is in the journal once, and the close is the journal's
// sum alone.
class TestTakings final : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;
    // The recorder is built on the state and the journal, so it is declared after both. Members
    // are destroyed in reverse order, which takes the recorder away first.
    std::unique_ptr<StateFixture> m_state;
    std::unique_ptr<Journal> m_journal;
    std::unique_ptr<JournalRecorder> m_recorder;
    // The clock source set in makeWorld reads this member at each call, so assigning to it moves
    // the time for the state and the journal at once.
    LocalDateTime m_now;
    // The temporary folder is shared by the whole class. Counting up gives each test its own
    // journal folder, with no entries left by the test before.
    int m_folders = 0;

    // The first dereference gives the fixture, the second the AppState it holds.
    AppState& s() { return **m_state; }
    void later(std::chrono::minutes m) {
        m_now = LocalDateTime::fromQDateTime(m_now.toQDateTime().addSecs(m.count() * 60));
    }

    // Finds the first walk-in line with that name, or -1 when there is none. Callers look it up
    // anew each time because deletions shift the indexes.
    qsizetype walkInIndex(const QString& item) {
        const QList<OrderItem>& lines = s().getOrders(walkIn());
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (lines.at(i).name == item)
                return i;
        return -1;
    }

    // One event of a day, as words: see the table for each form.
    void run(const QString& event) {
        // The first word is the action and the rest are its fields by position. A missing field
        // trips the range assertion of at() in debug builds, so each event has to be written in
        // full.
        const QStringList w = event.split(u'|');
        const QString& op = w.at(0);
        // Each event takes place five minutes after the one before, so entries come in a clear
        // order of time.
        later(5min);
        if (op == u"play"_s) { // play|device|seconds
            // Sets the elapsed time and does not add to it: a second play event on the same device
            // replaces the first.
            s().getDeviceData(w.at(1)).elapsedTime = std::chrono::seconds(w.at(2).toLongLong());
        } else if (op == u"note"_s) { // note|device|text
            s().setNote(w.at(1), w.at(2));
        } else if (op == u"order"_s) { // order|device|item|quantity
            QVERIFY(
                s().addOrders(w.at(1), {line(w.at(2), priceOf(w.at(2)), w.at(3).toLongLong())}));
        } else if (op == u"empty"_s) {
            QVERIFY(s().resetDevice(w.at(1)));
        } else if (op == u"final"_s) {
            QVERIFY(s().resetTimerOnly(w.at(1)));
        } else if (op == u"transfer"_s) { // transfer|from|to
            QVERIFY(s().transferDeviceData(w.at(1), w.at(2)));
        } else if (op == u"delete"_s) {
            QCOMPARE(failureOf(s().removeDevice(w.at(1))), QString());
        } else if (op == u"void"_s) { // void|device|index
            QVERIFY(s().removeOrderByIndex(w.at(1), w.at(2).toLongLong()));
        } else if (op == u"walkInDelete"_s) { // walkInDelete|item
            // The event names the item, not its position, and a name with no line fails here
            // instead of deleting another line.
            const qsizetype i = walkInIndex(w.at(1));
            QVERIFY(i >= 0);
            QVERIFY(s().removeOrder(s().getOrders(walkIn()).at(i)));
        } else if (op == u"edit"_s) { // edit|device|index|quantity
            // A copy of the line with only the quantity changed, so a difference in the journal
            // comes from the quantity alone.
            OrderItem edited = s().getOrders(w.at(1)).at(w.at(2).toLongLong());
            edited.quantity = w.at(3).toLongLong();
            QVERIFY(s().editOrder(w.at(1), w.at(2).toLongLong(), edited));
        } else if (op == u"expense"_s) { // expense|amount|drawer or elsewhere
            // Only the exact word elsewhere marks money from outside the drawer; another word
            // there counts as drawer.
            QVERIFY(s().addExpense(LedgerEntry::expense(u"مصروف"_s, w.at(1).toDouble(), QString(),
                                                        m_now, w.at(2) == u"elsewhere"_s)));
        } else if (op == u"expenseEdit"_s) { // expenseEdit|index|amount|drawer or elsewhere
            // Copied, not referenced, because updateExpense changes the list it comes from. The
            // type and date are carried over, so the edit touches only the amount and where the
            // money came from.
            const LedgerEntry old = s().todayExpenses().at(w.at(1).toLongLong());
            QVERIFY(s().updateExpense(
                old, LedgerEntry::expense(old.text("type"), w.at(2).toDouble(), QString(),
                                          *old.date(), w.at(3) == u"elsewhere"_s)));
        } else if (op == u"expenseDelete"_s) {
            QVERIFY(s().removeExpense(s().todayExpenses().at(w.at(1).toLongLong())));
        } else if (op == u"revenue"_s) {
            QVERIFY(s().addRevenue(
                LedgerEntry::revenue(w.at(1).toDouble(), u"إيراد يوم السبت"_s, m_now)));
        } else if (op == u"debt"_s) { // debt|name|amount
            QVERIFY(s().addDebt(w.at(1), w.at(2).toDouble()));
        } else if (op == u"debtEdit"_s) { // debtEdit|index|amount
            // The name is read back and passed on unchanged, so the edit is one of the amount
            // alone.
            const qsizetype i = w.at(1).toLongLong();
            QVERIFY(s().updateDebt(i, s().debts().at(i).text("name"), w.at(2).toDouble()));
        } else if (op == u"repaid"_s) { // repaid|index
            QVERIFY(s().removeDebt(w.at(1).toLongLong()));
        } else if (op == u"month"_s) {
            // The order matters: the closing is recorded while the month's figures are still
            // there, then the month is marked as completed, and only then is its data cleared.
            const QString key = MonthlyFigures::monthKey(m_now.date());
            QVERIFY(s().recordMonthClosing(key));
            s().addCompletedMonth(key);
            s().clearCurrentMonthData();
        } else if (op == u"close"_s) { // close|counted
            QVERIFY(DayClose::close(*m_journal, w.at(1).toDouble()));
        } else {
            // A misspelt action fails the test. If it were skipped, a row could pass without
            // having done what it says.
            QFAIL(qPrintable(u"unknown event "_s + event));
        }
    }

    // These four counters are raised during the random run and checked at its end, to show that
    // the run really met such bills and sales.
    int m_wholeBills = 0;
    int m_prepaidSales = 0;
    int m_coveredBills = 0;
    int m_adjustedBills = 0;

    // Half of the draws give no discount (0 and 3), a quarter a percentage and a quarter a fixed
    // amount. Rounding is drawn apart from that, so a bill may have either, both or neither.
    static BillTerms randomTerms(QRandomGenerator& rng) {
        BillTerms terms;
        switch (rng.bounded(4)) {
        case 0:
            break;
        case 1:
            // The upper bound is exclusive, so this gives 0.125 to 49.875 percent in steps of an
            // eighth. Such percentages give discounts with fractions, which the bill has to turn
            // into whole dinars.
            terms.discount = BillDiscount{BillDiscount::Kind::Percent,
                                          double(rng.bounded(1, 400)) / 8.0, u"زبون دائم"_s};
            break;
        case 2:
            // One of 250, 500 or 750 dinars, which may be more than a small bill comes to.
            terms.discount =
                BillDiscount{BillDiscount::Kind::Amount, 250.0 * rng.bounded(1, 4), u"عرض"_s};
            break;
        case 3:
            break;
        }
        if (rng.bounded(2)) {
            const int steps[] = {250, 500, 1000};
            terms.rounding.step = steps[rng.bounded(3)];
            const BillRounding::Direction directions[] = {BillRounding::Direction::Up,
                                                          BillRounding::Direction::Down,
                                                          BillRounding::Direction::Nearest};
            terms.rounding.direction = directions[rng.bounded(3)];
        }
        return terms;
    }

    // One bill: what the amount-due panel shows, what the paper prints and
    // what the journal records are the same whole dinars, and the paper's
    // lines add up to its total.
    void checkWholeBill(const QString& device, const BillTotals& shown, const JournalEntry& bill) {
        // Must run before the device is reset: the amount due is read from the live state, while
        // shown and bill were worked out from that state just before.
        ++m_wholeBills;
        const AmountDue due = AmountDue::of(s(), device);
        QVERIFY2(wholedinars::isWhole(due.play), qPrintable(QString::number(due.play, 'g', 17)));
        QVERIFY(wholedinars::isWhole(shown.total));
        QVERIFY(wholedinars::isWhole(shown.discount));
        QVERIFY(wholedinars::isWhole(shown.rounding));
        // The subtotal is the amount before the terms. The total follows from it: 9000 less a
        // discount of 900 plus a rounding of 400 gives 8500.
        QCOMPARE(shown.subtotal, due.total);
        QCOMPARE(shown.total, shown.subtotal - shown.discount + shown.rounding);
        QCOMPARE(bill.total, shown.total);
        QCOMPARE(bill.playPrice, due.play);
        // The stretches must be whole one by one and also add up to the play price. Dropping the
        // fraction of each stretch separately could lose a dinar against the sum.
        double stretches = 0.0;
        for (const PricedSegment& p : bill.segments) {
            QVERIFY(wholedinars::isWhole(p.price));
            stretches += p.price;
        }
        if (!bill.segments.isEmpty())
            QCOMPARE(stretches, bill.playPrice);

        // The paper, laid out as the cashier's bill is.
        ReceiptLayout::Content paper;
        // The paper is filled from the journal entry, not from the figures on the screen, so the
        // printed sum below ties the two together.
        paper.showTotal = true;
        paper.lines.append(ReceiptLine{u"PC"_s, bill.playPrice, 1, std::nullopt});
        for (const JournalLine& l : bill.lines)
            paper.lines.append(ReceiptLine{l.name, l.price, l.quantity, l.notes});
        // The note is printed as a line of quantity 1 whenever it has text. Its price has to be
        // among the lines or they would fall short of the subtotal.
        if (!bill.note.isEmpty())
            paper.lines.append(ReceiptLine{u"ملاحظة"_s, bill.notePrice, 1, bill.note});
        double printedLines = 0.0;
        for (const ReceiptLine& l : paper.lines) {
            QVERIFY(wholedinars::isWhole(l.price));
            printedLines += l.price * double(l.quantity);
        }
        QCOMPARE(printedLines, shown.subtotal);
        // Only a bill with a discount or a rounding gets a settlement. Without one the paper ends
        // in its plain total, and the search below looks for that role instead.
        if (shown.adjusted()) {
            ++m_adjustedBills;
            ReceiptLayout::Content::Settlement settled;
            settled.discount = shown.discount;
            // A bill can be adjusted by rounding alone, and then there is no discount to take a
            // reason from.
            if (shown.discountGiven)
                settled.discountReason = shown.discountGiven->reason;
            settled.rounding = shown.rounding;
            settled.due = shown.total;
            paper.settlement = settled;
        }
        const ReceiptLayout layout = ReceiptLayout::build(paper);
        const QString role = shown.adjusted() ? u"due"_s : u"total"_s;
        bool found = false;
        // The role prefix alone could also match a label, so the text must end in the currency as
        // well. The found flag catches a paper on which no such element exists, where the
        // comparison would never run.
        for (const ReceiptElement& el : layout.elements())
            if (el.role.startsWith(role) && el.text.endsWith(u" د.ع"_s)) {
                QCOMPARE(el.text, QString::number(shown.total, 'f', 0) + u" د.ع"_s);
                found = true;
            }
        QVERIFY2(found, qPrintable(role));
    }

    // Every report built from the day: whole figures whose parts add up.
    void checkReportsAddUp(const DayCloseFigures& f) {
        // Adds up the takings from their parts: play and prepaid income by kind, orders by
        // category, and notes less discounts plus rounding. The discounts are taken off once for
        // the whole day, not inside the kinds.
        const DayTotals& d = f.totals;
        double parts = d.sessions.noteIncome - d.sessions.discounts + d.sessions.rounding;
        double kinds = 0.0, income = 0.0;
        for (const auto& [kind, t] : d.sessionsByKind) {
            parts += t.playIncome + t.prepaidIncome;
            kinds += t.income;
        }
        for (const CategoryTotals& c : d.ordersByCategory)
            parts += c.amount;
        QCOMPARE(parts, d.takings());
        // A kind's income is the full amount of its bills, so the kinds must add up to the income
        // of the sessions, apart from the parts above.
        QCOMPARE(kinds, d.sessions.income);
        for (const OrderItem& row : DayCloseReport::lines(f, 0.0, m_now))
            QVERIFY2(wholedinars::isWhole(row.price), qPrintable(row.name));
        // The statistics and the head office count the same bills.
        for (const DeviceDayTotals& device : JournalTotals::perDevice(f.entries)) {
            // Counts the same entries again by device. It must reach the same income as the count
            // by kind.
            QVERIFY(wholedinars::isWhole(device.sessions.income));
            income += device.sessions.income;
        }
        QCOMPARE(income, d.sessions.income);
        // Adds the takings sent for each entry of the day, whatever its type. Entries that bring
        // in no money must therefore add nothing, and voids of walk-in sales must take their
        // amount back.
        double sent = 0.0;
        for (const JournalEntry& e : f.entries) {
            const double takings = BranchRows::row(e)["takings"].get<double>();
            QVERIFY(wholedinars::isWhole(takings));
            sent += takings;
        }
        QCOMPARE(sent, d.takings());
    }

    // The five parts must give the total exactly, with nothing counted twice or left over. Below,
    // income per day is set against rows per device and day for the same month.
    void checkMonthAddsUp(const QList<JournalEntry>& entries) {
        const MonthTakings t = MonthTakings::of(entries);
        for (double v : {t.play, t.prepaid, t.orders, t.walkIn, t.adjustments, t.total})
            QVERIFY(wholedinars::isWhole(v));
        QCOMPARE(t.play + t.prepaid + t.orders + t.walkIn + t.adjustments, t.total);
        double perDay = 0.0, sessions = 0.0;
        for (double v : DeviceStatistics::incomePerDay(entries, m_now.date()))
            perDay += v;
        // The chart covers the month of the given date only, so rows from other months are left
        // out before the two sums are compared.
        for (const DeviceDayTotals& row : JournalTotals::perDevicePerDay(entries))
            if (row.date.month() == m_now.date().month() && row.date.year() == m_now.date().year())
                sessions += row.sessions.income;
        QCOMPARE(perDay, sessions);
    }

    void makeWorld() {
        m_now = LocalDateTime(2025, 3, 14, 18, 0);
        // The clock is set before the state and the journal are made, so that they start on 14
        // March 2025 and not on the real date.
        LocalDateTime::setNowSourceForTesting([this] { return m_now; });
        m_state = std::make_unique<StateFixture>();
        m_journal = std::make_unique<Journal>(m_tmp.filePath(u"data%1"_s.arg(++m_folders)));
        QVERIFY(m_journal->load());
        // The recorder comes before the catalogue and the events, so what the tests do afterwards
        // happens with it in place.
        m_recorder = std::make_unique<JournalRecorder>(s(), *m_journal);
        // The same prices as priceOf() gives. Both items share one category, so the category's
        // amount covers tea and cola together.
        s().addItemToCategory(hot, tea, 750.0);
        s().addItemToCategory(hot, cola, 1000.0);
    }

private Q_SLOTS:
    void init() { makeWorld(); }
    void cleanup() {
        // Taken down in the reverse order of building. The clock source goes last, since the
        // objects may still ask for the time while they are destroyed.
        m_recorder.reset();
        m_journal.reset();
        m_state.reset();
        LocalDateTime::setNowSourceForTesting({});
    }

    // Pc price 1500 an hour. Each row: the events, then the open day's close.
    void dayCloses_data() {
        // The values of a row follow these columns in order. Wiped money and voids stand apart
        // from the takings, and expected cash is takings less drawer expenses and debts given,
        // plus debts repaid.
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<double>("takings");
        QTest::addColumn<qint64>("wipedCount");
        QTest::addColumn<double>("wiped");
        QTest::addColumn<double>("walkInVoids");
        QTest::addColumn<qint64>("cleanups");
        QTest::addColumn<double>("drawerExpenses");
        QTest::addColumn<double>("debtsGiven");
        QTest::addColumn<double>("debtsRepaid");
        QTest::addColumn<qint64>("teaQuantity");
        QTest::addColumn<double>("expectedCash");

        // One hour gives 1500 and two teas give 1500, so 3000 is both taken and expected in the
        // drawer.
        QTest::newRow("a session billed")
            << QStringList{u"play|Pc 1|3600"_s, u"order|Pc 1|"_s + tea + u"|2"_s, u"empty|Pc 1"_s}
            << 3000.0 << qint64(0) << 0.0 << 0.0 << qint64(0) << 0.0 << 0.0 << 0.0 << qint64(2)
            << 3000.0;
        // The hour of 1500 moves to the wiped amount and leaves the bill, while the tea of 750 is
        // still charged when the device is emptied.
        QTest::newRow("final stop wipes the hour, the orders stay billed")
            << QStringList{u"play|Pc 1|3600"_s, u"order|Pc 1|"_s + tea + u"|1"_s, u"final|Pc 1"_s,
                           u"empty|Pc 1"_s}
            << 750.0 << qint64(1) << 1500.0 << 0.0 << qint64(0) << 0.0 << 0.0 << 0.0 << qint64(1)
            << 750.0;
        // The note 2*500 is worth 1000. It outlives the final stop and is billed on its own.
        QTest::newRow("final stop wipes the hour, the priced note stays billed")
            << QStringList{u"play|Pc 1|3600"_s, u"note|Pc 1|2*500"_s, u"final|Pc 1"_s,
                           u"empty|Pc 1"_s}
            << 1000.0 << qint64(1) << 1500.0 << 0.0 << qint64(0) << 0.0 << 0.0 << 0.0 << qint64(0)
            << 1000.0;
        // Pc 5 loses its hour and its note, 1500 + 1000 = 2500. The 60 seconds from Pc 3 arrive in
        // their place and are billed at 1500 / 60 = 25.
        QTest::newRow("transfer onto a busy device wipes its time and note")
            << QStringList{u"play|Pc 5|3600"_s, u"note|Pc 5|2*500"_s, u"play|Pc 3|60"_s,
                           u"transfer|Pc 3|Pc 5"_s, u"empty|Pc 5"_s}
            << 25.0 << qint64(1) << 2500.0 << 0.0 << qint64(0) << 0.0 << 0.0 << 0.0 << qint64(0)
            << 25.0;
        QTest::newRow("transfer onto an idle device wipes nothing")
            << QStringList{u"play|Pc 3|3600"_s, u"transfer|Pc 3|Pc 6"_s, u"empty|Pc 6"_s} << 1500.0
            << qint64(0) << 0.0 << 0.0 << qint64(0) << 0.0 << 0.0 << 0.0 << qint64(0) << 1500.0;
        // Two hours and a tea, 3000 + 750 = 3750, are lost with the device. Nothing was billed, so
        // the takings stay at 0.
        QTest::newRow("a stopped device with time deleted")
            << QStringList{u"play|Pc 2|7200"_s, u"order|Pc 2|"_s + tea + u"|1"_s, u"delete|Pc 2"_s}
            << 0.0 << qint64(1) << 3750.0 << 0.0 << qint64(0) << 0.0 << 0.0 << 0.0 << qint64(0)
            << 0.0;
        // The deleted line covers 3 teas of the closed day and 1 of the open day. Only that one is
        // voided, 750 - 750 = 0, and the other three are recorded as a clean-up so the closed day
        // keeps its 2250.
        QTest::newRow("walk-in line deleted after a close takes back only today's")
            << QStringList{u"order|"_s + walkIn() + u"|"_s + tea + u"|3"_s, u"close|2250"_s,
                           u"order|"_s + walkIn() + u"|"_s + tea + u"|1"_s,
                           u"walkInDelete|"_s + tea}
            << 0.0 << qint64(0) << 0.0 << 750.0 << qint64(1) << 0.0 << 0.0 << 0.0 << qint64(0)
            << 0.0;
        // Nothing on the line was sold today, so there is no void. A void here would push today's
        // takings to -2250.
        QTest::newRow("walk-in line of closed days only: a clean-up")
            << QStringList{u"order|"_s + walkIn() + u"|"_s + tea + u"|3"_s, u"close|2250"_s,
                           u"walkInDelete|"_s + tea}
            << 0.0 << qint64(0) << 0.0 << 0.0 << qint64(1) << 0.0 << 0.0 << 0.0 << qint64(0) << 0.0;
        // The teas are sold and voided within the day, 1500 in and 1500 back, which leaves the
        // cola. No quantity is from an earlier day, so there is no clean-up.
        QTest::newRow("walk-in sold and deleted the same day")
            << QStringList{u"order|"_s + walkIn() + u"|"_s + tea + u"|2"_s,
                           u"order|"_s + walkIn() + u"|"_s + cola + u"|1"_s,
                           u"walkInDelete|"_s + tea}
            << 1000.0 << qint64(0) << 0.0 << 1500.0 << qint64(0) << 0.0 << 0.0 << 0.0 << qint64(0)
            << 1000.0;
        // Orders on a device count when they are billed, so only the remaining tea of 750 is
        // taken; the two edited away are neither taken nor wiped.
        QTest::newRow("order edited before billing")
            << QStringList{u"order|Pc 1|"_s + tea + u"|3"_s, u"edit|Pc 1|0|1"_s, u"empty|Pc 1"_s}
            << 750.0 << qint64(0) << 0.0 << 0.0 << qint64(0) << 0.0 << 0.0 << 0.0 << qint64(1)
            << 750.0;
        // Only money from the drawer lowers the expected cash: 10000 - 2000 = 8000, and the 500000
        // paid elsewhere leaves it alone.
        QTest::newRow("expenses from the drawer and elsewhere")
            << QStringList{u"order|"_s + walkIn() + u"|"_s + cola + u"|10"_s,
                           u"expense|2000|drawer"_s, u"expense|500000|elsewhere"_s}
            << 10000.0 << qint64(0) << 0.0 << 0.0 << qint64(0) << 2000.0 << 0.0 << 0.0 << qint64(0)
            << 8000.0;
        // The delete uses the indexes as they stand after the edit. Reaching 0 from the drawer
        // requires it to hit the expense still paid from the drawer, not the edited one.
        QTest::newRow("expense edited to elsewhere, another deleted")
            << QStringList{u"expense|2000|drawer"_s, u"expense|700|drawer"_s,
                           u"expenseEdit|0|2500|elsewhere"_s, u"expenseDelete|0"_s}
            << 0.0 << qint64(0) << 0.0 << 0.0 << qint64(0) << 0.0 << 0.0 << 0.0 << qint64(0) << 0.0;
        // The expenses on both sides of the month closing count, 1500 + 500 = 2000. The revenue of
        // 9000 enters neither the takings nor the cash: 7000 - 2000 = 5000.
        QTest::newRow("month closed in the middle of the day")
            << QStringList{u"order|"_s + walkIn() + u"|"_s + cola + u"|7"_s,
                           u"expense|1500|drawer"_s, u"revenue|9000"_s, u"month"_s,
                           u"expense|500|drawer"_s}
            << 7000.0 << qint64(0) << 0.0 << 0.0 << qint64(0) << 2000.0 << 0.0 << 0.0 << qint64(0)
            << 5000.0;
        // Lowering a debt counts as a repayment of the difference. Given is 1500 + 4000 = 5500,
        // and repaid is 4000 - 2500 = 1500 from the edit plus 1500 for the settled debt. The cash
        // is 1500 - 5500 + 3000 = -1000, so it may go below zero.
        QTest::newRow("debts given and repaid") << QStringList{u"play|Pc 1|3600"_s,
                                                               u"empty|Pc 1"_s,
                                                               u"debt|أبو علي، الطاولة|1500"_s,
                                                               u"debt|سامي|4000"_s,
                                                               u"debtEdit|1|2500"_s,
                                                               u"repaid|0"_s}
                                                << 1500.0 << qint64(0) << 0.0 << 0.0 << qint64(0)
                                                << 0.0 << 5500.0 << 3000.0 << qint64(0) << -1000.0;
    }
    void dayCloses() {
        QFETCH(QStringList, events);
        // A failed check inside run() returns only from run(), so the loop has to look at the
        // test's state itself before it goes on.
        for (const QString& e : events) {
            run(e);
            if (QTest::currentTestFailed())
                return;
        }
        const DayCloseFigures day = DayClose::openDay(*m_journal);
        const DayTotals& d = day.totals;
        QTEST(d.takings(), "takings");
        QTEST(d.wipedCount, "wipedCount");
        QTEST(d.wipedAmount, "wiped");
        QTEST(d.walkInVoidAmount, "walkInVoids");
        QTEST(d.cleanupCount, "cleanups");
        QTEST(day.expenses, "drawerExpenses");
        QTEST(d.debtsGiven, "debtsGiven");
        QTEST(d.debtsRepaid, "debtsRepaid");
        const CategoryTotals* c = category(d, hot);
        QFETCH(qint64, teaQuantity);
        // Counts the teas from the raw entries, apart from the totals. Wipes and clean-ups are no
        // sales, and a void takes back only for walk-in, because a line voided on a device was
        // never billed.
        qint64 teaSold = 0;
        for (const JournalEntry& e : day.entries)
            for (const JournalLine& l : e.lines)
                if (l.name == tea && e.type != JournalEntry::Type::Wipe &&
                    e.type != JournalEntry::Type::Cleanup)
                    teaSold += e.type == JournalEntry::Type::Void
                                   ? (e.device == walkIn() ? -l.quantity : 0)
                                   : l.quantity;
        QCOMPARE(teaSold, teaQuantity);
        // A day without orders has no such category, and then there is nothing to check.
        if (c)
            QVERIFY(c->amount >= 0.0);
        QTEST(day.expectedCash(), "expectedCash");
        QVERIFY(d.takings() >= 0.0);
    }

    // What a wipe records: the seconds, the price, the note and the orders lost.
    void wipeRecordsWhatWasLost() {
        // Gives Pc 5 time, a priced note and orders, so the transfer onto it shows which of the
        // three are lost and which are kept.
        run(u"play|Pc 5|3600"_s);
        run(u"note|Pc 5|3*250 ماء"_s);
        run(u"order|Pc 5|"_s + tea + u"|2"_s);
        run(u"play|Pc 3|60"_s);
        run(u"transfer|Pc 3|Pc 5"_s);
        // The transfer is recorded first and the wipe it caused second. The wipe names Pc 5 as the
        // device that lost something and Pc 3 as the source.
        QCOMPARE(m_journal->openDay().at(0).type, JournalEntry::Type::Transfer);
        const JournalEntry wipe = m_journal->openDay().at(1);
        QCOMPARE(wipe.type, JournalEntry::Type::Wipe);
        QCOMPARE(wipe.reason, u"transfer"_s);
        QCOMPARE(wipe.device, u"Pc 5"_s);
        QCOMPARE(wipe.source, u"Pc 3"_s);
        QCOMPARE(wipe.playSeconds, 3600);
        QCOMPARE(wipe.playPrice, 1500.0);
        QCOMPARE(wipe.note, u"3*250 ماء"_s);
        QCOMPARE(wipe.notePrice, 750.0);
        QVERIFY(wipe.lines.isEmpty()); // the orders are merged, not lost
        // The hour and the note make up the loss: 1500 + 3 * 250 = 2250. The teas stay out of it.
        QCOMPARE(wipe.total, 2250.0);
        QCOMPARE(JournalEntry::fromText(wipe.toText()), wipe);

        // What is left on Pc 5 is now lost too: the 60 seconds that came from Pc 3 and the two
        // teas kept by the merge.
        run(u"delete|Pc 5"_s);
        const JournalEntry gone = m_journal->openDay().last();
        QCOMPARE(gone.reason, u"deviceDeleted"_s);
        QCOMPARE(gone.playSeconds, 60);
        QCOMPARE(gone.lines.size(), 1);
        QCOMPARE(gone.lines.first().quantity, 2);
        QCOMPARE(gone.total, 25.0 + 1500.0); // the note went with the transfer
    }

    void walkInIsNoTransferTarget() {
        run(u"play|Pc 1|3600"_s);
        QVERIFY(s().transferDeviceData(u"Pc 1"_s, walkIn())); // refused quietly
        // The call returns true although nothing moves, so the return value proves little. The
        // empty journal, the untouched time and the empty walk-in list show the refusal.
        QCOMPARE(m_journal->count(), 0);
        QCOMPARE(s().getElapsedTime(u"Pc 1"_s), std::chrono::microseconds(3600s));
        QVERIFY(s().getOrders(walkIn()).isEmpty());
    }

    // Month closing leaves every day close as it was and keeps its totals.
    void monthClosingKeepsTotals() {
        run(u"expense|1500|drawer"_s);
        run(u"expense|200|elsewhere"_s);
        run(u"revenue|9000"_s);
        // Taken before the month is closed, so the comparison shows that clearing the month's
        // expenses from the state does not reach the open day.
        const double before = DayClose::openDay(*m_journal).expectedCash();
        run(u"month"_s);
        QCOMPARE(DayClose::openDay(*m_journal).expectedCash(), before);
        QVERIFY(s().todayExpenses().isEmpty());
        const QList<JournalEntry> months = m_journal->monthCloses();
        QCOMPARE(months.size(), 1);
        QCOMPARE(months.first().month, u"2025-03"_s);
        // The month counts both expenses, 1500 + 200 = 1700, whereas a day close takes only the
        // drawer's. The net is 9000 - 1700 = 7300.
        QCOMPARE(months.first().expenses, 1700.0);
        QCOMPARE(months.first().expenseCount, 2);
        QCOMPARE(months.first().revenues, 9000.0);
        QCOMPARE(months.first().net, 7300.0);
    }

    // Old entries read as they were; the new types read back whole.
    void entriesReadBackAndOldOnesStillRead() {
        // An entry without the keys of the newer fields. Reading it must fill those with defaults
        // and not fail.
        const QString old =
            uR"({"number":3,"time":"2025-03-14T20:00:00.000","type":"void","device":"Pc 1","lines":[{"name":"شاي","category":"","price":750.0,"quantity":1,"notes":null}],"total":750.0})"_s;
        QCOMPARE(JournalEntry::fromText(old).total, 750.0);
        run(u"expense|2000|elsewhere"_s);
        run(u"order|Pc 1|"_s + tea + u"|3"_s);
        run(u"edit|Pc 1|0|1"_s);
        run(u"debt|سامي|4000"_s);
        run(u"month"_s);
        for (const JournalEntry& e : m_journal->openDay())
            QCOMPARE(JournalEntry::fromText(e.toText()), e);
        // The edit is the second entry: adding an order to a device writes none, since it is
        // journaled when billed, so only the expense comes before it.
        const JournalEntry edit = m_journal->openDay().at(1);
        QCOMPARE(edit.type, JournalEntry::Type::OrderEdit);
        QCOMPARE(edit.lineBefore->quantity, 3);
        QCOMPARE(edit.lineAfter->quantity, 1);
        // The change in value, negative when the line shrinks: (1 - 3) * 750 = -1500.
        QCOMPARE(edit.total, -1500.0);
        // An action that is not known must be refused with an exception, not read as some default
        // kind of debt.
        QVERIFY_THROWS_EXCEPTION(
            JsonFormatError,
            JournalEntry::fromText(
                uR"({"number":1,"time":"2025-03-14T20:00:00.000","type":"debt","action":"lent"})"_s));
    }

    // Random days of random events (seed logged): a closed day never changes,
    // its takings are the bills plus time paid up front plus walk-in receipts
    // less that day's walk-in voids, and never below zero.
    void randomDaysAddUp() {
        // A fixed seed repeats the same run each time. Each draw shifts those after it, so adding
        // or removing one changes the rest of the run.
        const quint32 seed = 20251216;
        qInfo() << "seed" << seed;
        QRandomGenerator rng(seed);
        const QStringList devices{u"Pc 1"_s, u"Pc 2"_s, u"Pc 3"_s, u"Table 1"_s, u"Arabia 1"_s};
        const QStringList items{tea, cola};
        // The tally is kept from the actions themselves and never from the journal, which makes it
        // an independent answer to compare the close with.
        struct Day {
            double bills = 0.0, receipts = 0.0, voids = 0.0, drawer = 0.0, given = 0.0,
                   repaid = 0.0;
            // How many of each item were sold walk-in since the last close, the most that a
            // deletion may take back from this day.
            std::map<QString, qint64> sold; // walk-in, this day
        };
        Day day;
        // The figures as they were at the moment of closing, kept so that the same day can be
        // worked out again later and compared.
        struct Closed {
            JournalEntry close;
            double takings = 0.0, expected = 0.0, wiped = 0.0;
        };
        QList<Closed> closed;
        // Rebuilds each closed day from its close entry. A later deletion, edit or month closing
        // that reached back into it would show here.
        auto checkClosed = [&] {
            for (const Closed& c : closed) {
                const DayCloseFigures f = DayClose::closedDay(*m_journal, c.close);
                QCOMPARE(f.totals.takings(), c.takings);
                QCOMPARE(f.expectedCash(), c.expected);
                QCOMPARE(f.totals.wipedAmount, c.wiped);
            }
        };
        for (int step = 0; step < 600; ++step) {
            // Device and item are drawn on each step, even for actions that use neither.
            const QString device = devices.at(rng.bounded(int(devices.size())));
            const QString item = items.at(rng.bounded(int(items.size())));
            switch (rng.bounded(13)) {
            case 0:
                // Adds up to 7199 seconds to what is there. This goes around run(), so the clock
                // stands still for this step.
                s().getDeviceData(device).elapsedTime += std::chrono::seconds(rng.bounded(7200));
                break;
            case 1:
                run(u"order|"_s + device + u"|"_s + item + u"|"_s +
                    QString::number(1 + rng.bounded(3)));
                break;
            case 2: {
                // The shown totals and the expected entry are worked out while the device still
                // holds its time and orders; the reset below empties it. There is no entry when
                // there is nothing to bill.
                const BillTerms terms = randomTerms(rng);
                const BillTotals shown = s().billTotals(device, terms);
                const std::optional<JournalEntry> bill =
                    JournalRecorder::sessionEntry(s(), device, shown);
                if (bill) {
                    checkWholeBill(device, shown, *bill);
                    day.bills += bill->total;
                }
                // Time paid up front is never charged again: play within it
                // costs the bill nothing.
                if (const std::optional<PrepaidTime> paid = s().prepaid(device);
                    paid && bill && paid->openSeconds == 0 &&
                    bill->playSeconds <= paid->startSeconds + paid->paidSeconds) {
                    // With a purchase of 1800 seconds starting at 600, play up to 2400 lies within
                    // the paid time and must cost 0. Orders and notes may still give the bill a
                    // total.
                    QCOMPARE(bill->playPrice, 0.0);
                    ++m_coveredBills;
                }
                // The reset is called directly with its terms, so the five minutes that run()
                // would add are added here.
                later(5min);
                QVERIFY(s().resetDevice(device, terms));
                if (bill) {
                    // Compares the entry the recorder wrote with the one worked out beforehand, so
                    // the shown bill and the recorded one cannot drift apart.
                    const JournalEntry recorded = m_journal->openDay().last();
                    QCOMPARE(recorded.type, JournalEntry::Type::Session);
                    QCOMPARE(recorded.total, shown.total);
                    QCOMPARE(recorded.playPrice, bill->playPrice);
                }
                break;
            }
            case 3: {
                const qint64 q = 1 + rng.bounded(4);
                run(u"order|"_s + walkIn() + u"|"_s + item + u"|"_s + QString::number(q));
                day.receipts += q * priceOf(item);
                day.sold[item] += q;
                break;
            }
            case 4: {
                // The line may still hold quantities from closed days, because a close does not
                // empty the walk-in list.
                const qsizetype i = walkInIndex(item);
                if (i < 0)
                    break;
                const qint64 q = s().getOrders(walkIn()).at(i).quantity;
                // Only today's share is a void. With 3 teas from before the close and 1 after it,
                // q is 4 and back is 1, so 750 is taken back. This must be read before the event
                // runs, as the line is gone afterwards.
                const qint64 back = std::min(q, day.sold[item]);
                day.voids += back * s().getOrders(walkIn()).at(i).price;
                day.sold[item] -= back;
                run(u"walkInDelete|"_s + item);
                break;
            }
            case 5:
                // Voiding an unbilled order changes no tally: its money was never counted.
                if (!s().getOrders(device).isEmpty())
                    run(u"void|"_s + device + u"|0"_s);
                break;
            case 6:
                if (!s().getOrders(device).isEmpty())
                    run(u"edit|"_s + device + u"|0|"_s + QString::number(1 + rng.bounded(4)));
                break;
            case 7:
                // Neither action touches the tally, since wiped time was never billed. The target
                // of the transfer is drawn from the same list and may be the device itself.
                if (rng.bounded(2))
                    run(u"final|"_s + device);
                else
                    run(u"transfer|"_s + device + u"|"_s +
                        devices.at(rng.bounded(int(devices.size()))));
                break;
            case 8: {
                // An amount from 250 to 2000. Only an expense from the drawer enters the tally, as
                // the expected cash leaves out the others.
                const bool drawer = rng.bounded(2);
                const double amount = 250.0 * (1 + rng.bounded(8));
                run(u"expense|"_s + QString::number(amount) +
                    (drawer ? u"|drawer"_s : u"|elsewhere"_s));
                if (drawer)
                    day.drawer += amount;
                break;
            }
            case 9:
                // With no debt open there is none to repay, so one is given whatever the draw
                // says.
                if (rng.bounded(2) || s().debts().isEmpty()) {
                    const double amount = 500.0 * (1 + rng.bounded(6));
                    run(u"debt|زبون|"_s + QString::number(amount));
                    day.given += amount;
                } else {
                    // The amount is read before the event removes the debt from the list.
                    day.repaid += s().debts().first().amount();
                    run(u"repaid|0"_s);
                }
                break;
            case 10:
                // Happens in one of six such draws. The tally stays as it is, because closing a
                // month must not change the open day.
                if (rng.bounded(6) == 0)
                    run(u"month"_s);
                break;
            case 12: {
                // Time paid up front, or more of it; the bill then charges
                // only the play past it.
                const double rate = s().hourlyRate(device, s().getMode(device));
                // Either the amount is chosen, 250 to 3000, and the seconds follow from the rate,
                // or half an hour is chosen and its price follows.
                const bool byAmount = rng.bounded(2);
                const double amount =
                    byAmount ? 250.0 * (1 + rng.bounded(12)) : prepaidtime::priceFor(1800, rate);
                const qint64 seconds =
                    byAmount ? prepaidtime::secondsFor(amount, rate) : qint64(1800);
                // A device with paid time can only have it extended, and one without can only
                // start it, so the call depends on the state.
                const bool extend = s().prepaid(device).has_value();
                QVERIFY(extend ? s().extendPrepaid(device, seconds, amount)
                               : s().startPrepaid(device, seconds, amount));
                // The money counts on the day it is paid. The later bill charges only play past
                // the paid time, so adding both does not count the same play twice.
                day.bills += amount;
                ++m_prepaidSales;
                // A third of the sales are followed by a change of mode, so paid time also meets
                // play in a mode other than the one it was priced in.
                if (rng.bounded(3) == 0)
                    s().setMode(device,
                                s().getMode(device) == u"single"_s ? u"multi"_s : u"single"_s);
                break;
            }
            case 11: {
                // Read before the close event, while the day is still open; afterwards openDay()
                // would give the new and empty day.
                const DayCloseFigures f = DayClose::openDay(*m_journal);
                checkReportsAddUp(f);
                QCOMPARE(f.totals.takings(), day.bills + day.receipts - day.voids);
                QVERIFY(f.totals.takings() >= 0.0);
                QCOMPARE(f.expectedCash(),
                         f.totals.takings() - day.drawer - day.given + day.repaid);
                run(u"close|0"_s);
                // The close entry just written marks the day for checkClosed(), together with the
                // figures seen before it.
                closed.append({*m_journal->lastClose(), f.totals.takings(), f.expectedCash(),
                               f.totals.wipedAmount});
                // The sold quantities start again at zero too: walk-in lines still in the list now
                // belong to a closed day and can no longer be voided.
                day = Day();
                break;
            }
            }
            // Failures in run() or in the checks return only from there, so the run stops here and
            // names the step at which it went wrong.
            if (QTest::currentTestFailed()) {
                qWarning() << "failed at step" << step;
                return;
            }
            if (step % 50 == 0)
                checkClosed();
        }
        // With 600 steps and 13 actions about 46 closes are to be expected. The lower bounds from
        // here on keep the run from passing without having tested anything.
        QVERIFY(closed.size() > 10);
        checkClosed();
        QVERIFY(m_wholeBills > 20);
        QVERIFY(m_adjustedBills > 5);
        QVERIFY(m_prepaidSales > 20);
        QVERIFY(m_coveredBills > 3);
        // The clock starts in March 2025 and only moves forward, so the span from January to a day
        // past now takes in the whole run.
        checkMonthAddsUp(
            m_journal->between(LocalDateTime(2025, 1, 1, 0, 0),
                               LocalDateTime::fromQDateTime(m_now.toQDateTime().addDays(1))));
    }

    // Entries stored by older versions with per-second prices and fractions
    // of percents: every report reads each bill as whole dinars, and its
    // parts add up to its totals.
    void storedFractionsAddUp() {
        // Each session has one tea of 750 besides its play. The total is given separately and not
        // worked out, so callers can store it with the fractions an old entry had.
        const auto session = [](const QString& device, double play, double discount,
                                double rounding, double total) {
            JournalEntry e;
            e.type = JournalEntry::Type::Session;
            e.device = device;
            e.kind = device.startsWith(u"Pc"_s) ? u"Pc"_s : u"Table"_s;
            e.mode = u"single"_s;
            e.customerCount = 1;
            e.playSeconds = 3600;
            e.playPrice = play;
            e.lines = {JournalLine{tea, hot, 750.0, 1, std::nullopt}};
            if (discount != 0.0) {
                e.discount = discount;
                e.discountPercent = 7.5;
                e.discountReason = u"زبون دائم"_s;
            }
            e.rounding = rounding;
            e.total = total;
            return e;
        };
        // 890.5555 + 750 = 1640.5555: the paper printed 1640.
        QVERIFY(m_journal->append(
            session(u"Pc 1"_s, 890.5555555555555, 0.0, 0.0, 890.5555555555555 + 750.0)));
        // A percent off with its fraction, rounded up by the owner's rule.
        QVERIFY(m_journal->append(session(u"Pc 2"_s, 1012.92, 131.469, 368.549, 2000.0)));
        // Rounded down with the fraction inside the rounding: 1119.4444 + 750 - 869.4444 = 1000.
        QVERIFY(m_journal->append(
            session(u"Table 1"_s, 1119.4444444444443, 0.0, -869.4444444444443, 1000.0)));
        JournalEntry sale;
        sale.type = JournalEntry::Type::Sale;
        // The fraction is in the unit price, and 3 * 1000.25 = 3000.75 has to be read as 3000.
        sale.lines = {JournalLine{cola, hot, 1000.25, 3, std::nullopt}};
        sale.total = 3000.75;
        QVERIFY(m_journal->append(sale));
        run(u"expense|250|drawer"_s);

        const DayCloseFigures f = DayClose::openDay(*m_journal);
        checkReportsAddUp(f);
        // The fraction of each play price is dropped before adding: 890 + 1012 + 1119 = 3021.
        // Adding first would give 3022.
        QCOMPARE(f.totals.sessions.playIncome, 890.0 + 1012.0 + 1119.0);
        QCOMPARE(f.totals.sessions.income, 1640.0 + 2000.0 + 1000.0);
        QCOMPARE(f.totals.walkInAmount, 3000.0);
        // Sessions of 4640 and the sale of 3000. The drawer expense of 250 then leaves 7390 in
        // cash.
        QCOMPARE(f.totals.takings(), 7640.0);
        QCOMPARE(f.expectedCash(), 7390.0);
        checkMonthAddsUp(f.entries);
        const MonthTakings month = MonthTakings::of(f.entries);
        QCOMPARE(month.total, 7640.0);
        // Prepaid time is not in this sum because no entry here sells any.
        QCOMPARE(month.play + month.orders + month.walkIn + month.adjustments, month.total);

        // A close stored with a fraction reaches the head office whole.
        JournalEntry close;
        // Both amounts lose their fraction and are not rounded to the nearest: 10009.5 becomes
        // 10009, where rounding would give 10010.
        close.type = JournalEntry::Type::Close;
        close.expectedCash = 10009.166666666668;
        close.countedCash = 10009.5;
        const nlohmann::ordered_json row = BranchRows::row(close);
        QCOMPARE(row["expected"].get<double>(), 10009.0);
        QCOMPARE(row["counted"].get<double>(), 10009.0);
    }
};

// No window is needed, even for the receipt layout, which is checked through its elements and not
// drawn.
QTEST_GUILESS_MAIN(TestTakings)
#include "tst_takings.moc"
