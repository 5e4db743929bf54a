#include "core/journal/journal_recorder.h"

#include "core/journal/journal.h"
#include "core/journal/journal_totals.h"
#include "core/journal/month_takings.h"
#include "core/state/app_state.h"
#include "core/state/device_type.h"
#include "core/state/monthly_figures.h"
#include "core/state/note_pricing.h"
#include "core/state/whole_dinars.h"

#include <algorithm>
#include <chrono>

using namespace Qt::StringLiterals;

JournalRecorder::JournalRecorder(AppState& state, Journal& journal, QObject* parent)
    : QObject(parent), m_state(state), m_journal(journal) {
    state.setMoneyRecorder(this);
}

JournalRecorder::~JournalRecorder() {
    if (m_state.moneyRecorder() == this)
        m_state.setMoneyRecorder(nullptr);
}

QString JournalRecorder::record(const JournalEntry& entry) {
    return m_journal.append(entry).error();
}

JournalLine JournalRecorder::lineOf(const AppState& state, const OrderItem& item) {
    JournalLine line{item.name, QString(), item.price, item.quantity, item.notes};
    const auto& categories = state.data().customCategories;
    for (auto it = categories.begin(); it != categories.end(); ++it) {
        if (it->second.contains(item.name)) {
            line.category = it->first;
            break;
        }
    }
    return line;
}

std::optional<JournalEntry> JournalRecorder::sessionEntry(AppState& state, const QString& device) {
    const DeviceData& d = state.getDeviceData(device);
    const AppState::Micros elapsed = state.getElapsedTime(device);
    const QString mode = state.getMode(device);
    const qint64 seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count();
    // The bill's own arithmetic: the same price function and the same note pricing.
    const double notePrice = NotePricing::calculateNoteTotal(d.notes);
    if (seconds <= 0 && d.orders.isEmpty() && notePrice == 0.0)
        return std::nullopt;
    JournalEntry e;
    e.type = JournalEntry::Type::Session;
    e.device = device;
    const std::optional<DeviceType> type = deviceTypeOfName(device);
    e.kind = type ? deviceTypePrefix(*type) : QString();
    e.mode = mode;
    e.customerCount = d.customerCount;
    e.playSeconds = seconds;
    e.playPrice = state.sessionPrice(device);
    if (const std::optional<PrepaidTime> paid = state.prepaid(device))
        e.prepaidSeconds = paid->coveredSeconds(seconds);
    e.segments = state.sessionSegments(device);
    for (const OrderItem& o : d.orders)
        e.lines.append(lineOf(state, o));
    e.note = d.notes;
    e.notePrice = notePrice;
    // What is paid is whole dinars; only a line priced with a fraction leaves
    // one, and the cut is shown as the bill's rounding.
    const double sum = e.playPrice + e.linesAmount() + e.notePrice;
    e.total = wholedinars::of(sum);
    if (e.total != sum)
        e.rounding = e.total - sum;
    return e;
}

std::optional<JournalEntry> JournalRecorder::sessionEntry(AppState& state, const QString& device,
                                                          const BillTotals& bill) {
    std::optional<JournalEntry> e = sessionEntry(state, device);
    if (!e || !bill.adjusted())
        return e;
    if (bill.discountGiven) {
        e->discount = bill.discount;
        e->discountReason = bill.discountGiven->reason.trimmed();
        if (bill.discountGiven->kind == BillDiscount::Kind::Percent)
            e->discountPercent = bill.discountGiven->value;
    }
    e->rounding = bill.rounding;
    // What was paid, to the dinar the bill printed.
    e->total = bill.total;
    return e;
}

BillTotals JournalRecorder::billOf(const JournalEntry& session) {
    BillTotals t;
    t.subtotal = session.playPrice + session.linesAmount() + session.notePrice;
    if (session.hasDiscount()) {
        BillDiscount d;
        d.kind = session.discountPercent ? BillDiscount::Kind::Percent : BillDiscount::Kind::Amount;
        d.value = session.discountPercent.value_or(session.discount);
        d.reason = session.discountReason;
        t.discountGiven = d;
        t.discount = session.discount;
    }
    t.rounding = session.rounding;
    t.total = session.total;
    return t;
}

QString JournalRecorder::deviceEmptying(const QString& name, const BillTotals& bill,
                                        const std::optional<LedgerEntry>& debt) {
    // Walk-in lines are journalled as they are sold.
    if (name == AppState::directSaleName())
        return {};
    std::optional<JournalEntry> e = sessionEntry(m_state, name, bill);
    if (!debt)
        return e ? record(*e) : QString();
    JournalEntry given;
    given.type = JournalEntry::Type::Debt;
    given.action = u"added"_s;
    given.after = debt->json();
    // The bill and the debt it became: both in the day, or neither.
    QList<JournalEntry> both;
    if (e)
        both.append(*e);
    both.append(given);
    return m_journal.appendTogether(both);
}

QString JournalRecorder::walkInSale(const QList<OrderItem>& items) {
    if (items.isEmpty())
        return {};
    JournalEntry e;
    e.type = JournalEntry::Type::Sale;
    for (const OrderItem& o : items)
        e.lines.append(lineOf(m_state, o));
    e.total = e.linesAmount();
    return record(e);
}

QString JournalRecorder::orderLineRemoving(const QString& device, const OrderItem& line) {
    JournalEntry e;
    e.type = JournalEntry::Type::Void;
    e.device = device;
    e.lines.append(lineOf(m_state, line));
    if (device != AppState::directSaleName()) {
        e.total = e.linesAmount();
        return record(e);
    }
    // The walk-in list merges lines by name across days: only what the open
    // day sold of the item is taken back, the rest is a list clean-up.
    const QList<JournalEntry> day = m_journal.openDay();
    if (const QString error = m_journal.readError(); !error.isEmpty())
        return error;
    const qint64 sold = JournalTotals::walkInSoldInDay(day, line.name);
    const qint64 voided = std::clamp<qint64>(line.quantity, 0, std::max<qint64>(sold, 0));
    if (voided < line.quantity) {
        JournalEntry c;
        c.type = JournalEntry::Type::Cleanup;
        c.device = device;
        c.lines.append(lineOf(m_state, line));
        c.lines.first().quantity = line.quantity - voided;
        c.total = c.linesAmount();
        // First: a clean-up recorded for a line that then stays does no harm.
        if (const QString error = record(c); !error.isEmpty())
            return error;
    }
    if (voided == 0)
        return {};
    e.lines.first().quantity = voided;
    e.total = e.linesAmount();
    return record(e);
}

QString JournalRecorder::sessionTransferring(const QString& from, const QString& to) {
    JournalEntry e;
    e.type = JournalEntry::Type::Transfer;
    e.device = from;
    e.target = to;
    return record(e);
}

std::optional<JournalEntry> JournalRecorder::wipeEntry(AppState& state, const QString& device,
                                                       Wipe why, const QString& source) {
    std::optional<JournalEntry> e = sessionEntry(state, device);
    if (!e)
        return std::nullopt;
    e->type = JournalEntry::Type::Wipe;
    e->mode.clear();
    // A wipe keeps the play's price, not its split.
    e->segments.clear();
    e->customerCount = 0;
    e->source = why == Wipe::Transfer ? source : QString();
    switch (why) {
    case Wipe::FinalStop:
        // The orders and the note stay on the device.
        e->reason = u"finalStop"_s;
        e->lines.clear();
        e->note.clear();
        e->notePrice = 0.0;
        break;
    case Wipe::Transfer:
        // The moved session's orders are added to the target's; its time
        // and note take the target's place.
        e->reason = u"transfer"_s;
        e->lines.clear();
        break;
    case Wipe::DeviceDeleted:
        e->reason = u"deviceDeleted"_s;
        break;
    }
    if (e->playSeconds <= 0 && e->lines.isEmpty() && e->note.isEmpty())
        return std::nullopt;
    e->rounding = 0.0;
    e->total = wholedinars::of(e->playPrice + e->linesAmount() + e->notePrice);
    return e;
}

QString JournalRecorder::chargeWiping(const QString& device, Wipe why, const QString& source) {
    if (device == AppState::directSaleName())
        return {};
    if (std::optional<JournalEntry> e = wipeEntry(m_state, device, why, source))
        return record(*e);
    return {};
}

QString JournalRecorder::orderLineEditing(const QString& device, const OrderItem& before,
                                          const OrderItem& after) {
    JournalEntry e;
    e.type = JournalEntry::Type::OrderEdit;
    e.device = device;
    e.lineBefore = lineOf(m_state, before);
    e.lineAfter = lineOf(m_state, after);
    if (*e.lineBefore == *e.lineAfter)
        return {};
    e.total = e.lineAfter->amount() - e.lineBefore->amount();
    return record(e);
}

QString JournalRecorder::ledgerChanging(Ledger ledger, const std::optional<LedgerEntry>& before,
                                        const std::optional<LedgerEntry>& after) {
    if (!before && !after)
        return {};
    JournalEntry e;
    switch (ledger) {
    case Ledger::Expense:
        e.type = JournalEntry::Type::Expense;
        break;
    case Ledger::Revenue:
        e.type = JournalEntry::Type::Revenue;
        break;
    case Ledger::Debt:
        e.type = JournalEntry::Type::Debt;
        break;
    }
    e.action = !before ? u"added"_s : !after ? u"deleted"_s : u"edited"_s;
    if (before)
        e.before = before->json();
    if (after)
        e.after = after->json();
    return record(e);
}

JournalEntry JournalRecorder::monthEntry(const AppState& state, const QString& key) {
    JournalEntry e;
    e.type = JournalEntry::Type::Month;
    e.month = key;
    const QDate date = QDate::fromString(key, u"yyyy-MM"_s);
    const QList<LedgerEntry> revenues =
        MonthlyFigures::entriesOfMonth(state.manualRevenues(), date.year(), date.month());
    const QList<LedgerEntry> expenses =
        MonthlyFigures::entriesOfMonth(state.todayExpenses(), date.year(), date.month());
    e.revenues = MonthlyFigures::sumOfMonth(revenues, date.year(), date.month());
    e.revenueCount = revenues.size();
    e.expenses = MonthlyFigures::sumOfMonth(expenses, date.year(), date.month());
    e.expenseCount = expenses.size();
    e.net = e.revenues - e.expenses;
    return e;
}

QString JournalRecorder::closedTimeChosen(const QString& device, qint64 seconds, bool added) {
    JournalEntry e;
    e.type = JournalEntry::Type::ClosedTime;
    e.device = device;
    const std::optional<DeviceType> type = deviceTypeOfName(device);
    e.kind = type ? deviceTypePrefix(*type) : QString();
    e.closedSeconds = seconds;
    e.closedTimeAdded = added;
    return record(e);
}

QString JournalRecorder::monthClosing(const QString& key) {
    JournalEntry e = monthEntry(m_state, key);
    // The month's takings are kept with its totals; the journal itself is
    // never emptied, but a closed month's figure should not need a search.
    const QDate date = QDate::fromString(key, u"yyyy-MM"_s);
    if (date.isValid()) {
        QString error;
        const MonthTakings takings =
            MonthTakings::ofMonth(m_journal, date.year(), date.month(), &error);
        if (!error.isEmpty())
            return error;
        e.monthTakings = takings.total;
    }
    return record(e);
}

QString JournalRecorder::prepaidPaying(const QString& device, const PrepaidPayment& payment) {
    JournalEntry e;
    e.type = JournalEntry::Type::Prepaid;
    e.device = device;
    const std::optional<DeviceType> type = deviceTypeOfName(device);
    e.kind = type ? deviceTypePrefix(*type) : QString();
    e.mode = m_state.getMode(device);
    e.action = payment.extension ? u"extend"_s : u"start"_s;
    e.playSeconds = payment.seconds;
    e.total = wholedinars::of(payment.amount);
    e.package = payment.package;
    return record(e);
}
