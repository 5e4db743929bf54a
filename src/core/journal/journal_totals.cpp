#include "core/journal/journal_totals.h"

#include "core/state/device_registry.h"
#include "core/state/whole_dinars.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

using namespace Qt::StringLiterals;

void SessionTotals::add(const JournalEntry& entry) {
    std::optional<JournalEntry> storage;
    const JournalEntry& s = JournalTotals::inWholeDinars(entry, storage);
    if (s.type == JournalEntry::Type::Prepaid) {
        ++prepaidCount;
        prepaidBoughtSeconds += s.playSeconds;
        prepaidIncome += s.total;
        income += s.total;
        return;
    }
    ++count;
    prepaidPlaySeconds += std::clamp<qint64>(s.prepaidSeconds, 0, s.playSeconds);
    seconds += s.playSeconds;
    playIncome += s.playPrice;
    ordersIncome += s.linesAmount();
    noteIncome += s.notePrice;
    income += s.total;
    if (s.hasDiscount())
        ++discountCount;
    discounts += s.discount;
    rounding += s.rounding;
}

const SessionTotals& DayTotals::kind(const QString& kindPrefix) const {
    for (const auto& [k, totals] : sessionsByKind)
        if (k == kindPrefix)
            return totals;
    static const SessionTotals none;
    return none;
}

namespace {

void addLines(QList<CategoryTotals>& rows, const QList<JournalLine>& lines, int sign) {
    for (const JournalLine& l : lines) {
        auto it = std::find_if(rows.begin(), rows.end(),
                               [&](const CategoryTotals& r) { return r.category == l.category; });
        if (it == rows.end()) {
            rows.append(CategoryTotals{l.category, 0, 0.0});
            it = rows.end() - 1;
        }
        it->quantity += sign * l.quantity;
        it->amount += sign * l.amount();
    }
}

void addLine(QList<CategoryTotals>& rows, const JournalLine& l, int sign) {
    addLines(rows, {l}, sign);
}

bool paidElsewhere(const nlohmann::ordered_json& expense) {
    auto it = expense.find("paidFrom");
    return it != expense.end() && it->is_string() && it->get<std::string>() == "elsewhere";
}

double finiteAmount(const nlohmann::ordered_json& object) {
    auto it = object.find("amount");
    if (it == object.end() || !it->is_number())
        return 0.0;
    const double v = it->get<double>();
    return std::isfinite(v) ? wholedinars::of(v) : 0.0;
}

bool linesWhole(const QList<JournalLine>& lines) {
    return std::all_of(lines.begin(), lines.end(),
                       [](const JournalLine& l) { return wholedinars::isWhole(l.price); });
}

void makeLinesWhole(QList<JournalLine>& lines) {
    for (JournalLine& l : lines)
        l.price = wholedinars::of(l.price);
}

bool entryWhole(const JournalEntry& e) {
    using wholedinars::isWhole;
    const auto segmentsWhole = [&e] {
        return std::all_of(e.segments.begin(), e.segments.end(),
                           [](const PricedSegment& p) { return isWhole(p.price); });
    };
    const auto optionalWhole = [](const auto& v) { return !v || isWhole(*v); };
    const auto lineWhole = [](const std::optional<JournalLine>& l) {
        return !l || isWhole(l->price);
    };
    return isWhole(e.playPrice) && isWhole(e.notePrice) && isWhole(e.discount) &&
           isWhole(e.rounding) && isWhole(e.total) && isWhole(e.expenses) &&
           isWhole(e.expectedCash) && isWhole(e.countedCash) && isWhole(e.revenues) &&
           isWhole(e.net) && optionalWhole(e.monthTakings) && linesWhole(e.lines) &&
           lineWhole(e.lineBefore) && lineWhole(e.lineAfter) && segmentsWhole();
}

} // namespace

const JournalEntry& JournalTotals::inWholeDinars(const JournalEntry& entry,
                                                 std::optional<JournalEntry>& storage) {
    using Type = JournalEntry::Type;
    using wholedinars::of;
    if (entryWhole(entry))
        return entry;
    JournalEntry& e = storage.emplace(entry);
    makeLinesWhole(e.lines);
    for (std::optional<JournalLine>* l : {&e.lineBefore, &e.lineAfter})
        if (*l)
            (*l)->price = of((*l)->price);
    e.playPrice = of(e.playPrice);
    e.notePrice = of(e.notePrice);
    e.discount = of(e.discount);
    if (!e.segments.isEmpty()) {
        QList<double> exact;
        for (const PricedSegment& p : std::as_const(e.segments))
            exact.append(p.price);
        const QList<double> whole = wholedinars::split(exact, e.playPrice);
        for (qsizetype i = 0; i < e.segments.size(); ++i)
            e.segments[i].price = whole.at(i);
    }
    switch (e.type) {
    case Type::Session:
        e.total = of(e.total);
        e.rounding = e.total - (e.playPrice + e.linesAmount() + e.notePrice - e.discount);
        break;
    case Type::Prepaid:
        e.total = of(e.total);
        break;
    case Type::Wipe:
        e.rounding = 0.0;
        e.total = e.playPrice + e.linesAmount() + e.notePrice;
        break;
    case Type::Sale:
    case Type::Void:
    case Type::Cleanup:
        e.total = e.linesAmount();
        break;
    case Type::OrderEdit:
        e.total = (e.lineAfter ? e.lineAfter->amount() : 0.0) -
                  (e.lineBefore ? e.lineBefore->amount() : 0.0);
        break;
    default:
        e.rounding = of(e.rounding);
        e.total = of(e.total);
        break;
    }
    e.expenses = of(e.expenses);
    e.expectedCash = of(e.expectedCash);
    e.countedCash = of(e.countedCash);
    e.revenues = of(e.revenues);
    e.net = e.revenues - e.expenses;
    if (e.monthTakings)
        e.monthTakings = of(*e.monthTakings);
    return e;
}

double JournalTotals::drawerPart(const nlohmann::ordered_json& expense) {
    return expense.is_object() && !paidElsewhere(expense) ? finiteAmount(expense) : 0.0;
}

double JournalTotals::ledgerAmount(const std::optional<nlohmann::ordered_json>& object) {
    return object && object->is_object() ? finiteAmount(*object) : 0.0;
}

namespace {

double elsewherePart(const std::optional<nlohmann::ordered_json>& expense) {
    return expense && expense->is_object() && paidElsewhere(*expense) ? finiteAmount(*expense)
                                                                      : 0.0;
}

double drawerPartOf(const std::optional<nlohmann::ordered_json>& expense) {
    return expense ? JournalTotals::drawerPart(*expense) : 0.0;
}

} // namespace

qint64 JournalTotals::walkInSoldInDay(const QList<JournalEntry>& entries, const QString& item) {
    using Type = JournalEntry::Type;
    qint64 sold = 0;
    for (const JournalEntry& e : entries) {
        const bool walkIn = e.type == Type::Sale || e.device == DeviceRegistry::directSaleName;
        if (!walkIn)
            continue;
        if (e.type == Type::Sale || e.type == Type::Void) {
            for (const JournalLine& l : e.lines)
                if (l.name == item)
                    sold += e.type == Type::Sale ? l.quantity : -l.quantity;
        } else if (e.type == Type::OrderEdit) {
            if (e.lineBefore && e.lineBefore->name == item)
                sold -= e.lineBefore->quantity;
            if (e.lineAfter && e.lineAfter->name == item)
                sold += e.lineAfter->quantity;
        }
    }
    return sold;
}

DayTotals JournalTotals::summarize(const QList<JournalEntry>& entries) {
    using Type = JournalEntry::Type;
    DayTotals d;
    QSet<QString> closedTimeDevices;
    for (const QString& k : {u"Pc"_s, u"Arabia"_s, u"Table"_s, QString()})
        d.sessionsByKind.append({k, SessionTotals{}});
    for (const JournalEntry& raw : entries) {
        std::optional<JournalEntry> storage;
        const JournalEntry& e = inWholeDinars(raw, storage);
        switch (e.type) {
        case Type::Prepaid:
        case Type::Session: {
            d.sessions.add(e);
            auto it = std::find_if(d.sessionsByKind.begin(), d.sessionsByKind.end(),
                                   [&](const auto& p) { return p.first == e.kind; });
            if (it == d.sessionsByKind.end())
                it = d.sessionsByKind.end() - 1; // a kind this program does not know
            it->second.add(e);
            if (e.type == Type::Session)
                addLines(d.ordersByCategory, e.lines, 1);
            break;
        }
        case Type::Sale:
            ++d.walkInCount;
            d.walkInAmount += e.total;
            addLines(d.ordersByCategory, e.lines, 1);
            break;
        case Type::Void:
            ++d.voidCount;
            d.voidAmount += e.total;
            if (e.device == DeviceRegistry::directSaleName) {
                d.walkInVoidAmount += e.total;
                addLines(d.ordersByCategory, e.lines, -1);
            }
            break;
        case Type::Transfer:
            ++d.transferCount;
            break;
        case Type::Close:
            break;
        case Type::Cleanup:
            ++d.cleanupCount;
            d.cleanupAmount += e.total;
            break;
        case Type::Wipe:
            ++d.wipedCount;
            d.wipedSeconds += e.playSeconds;
            d.wipedAmount += e.total;
            break;
        case Type::OrderEdit:
            ++d.orderEditCount;
            d.orderEditAmount += e.total;
            if (e.device == DeviceRegistry::directSaleName) {
                d.walkInEditAmount += e.total;
                if (e.lineBefore)
                    addLine(d.ordersByCategory, *e.lineBefore, -1);
                if (e.lineAfter)
                    addLine(d.ordersByCategory, *e.lineAfter, 1);
            }
            break;
        case Type::Expense: {
            const double drawer = drawerPartOf(e.after) - drawerPartOf(e.before);
            const double elsewhere = elsewherePart(e.after) - elsewherePart(e.before);
            if (drawer != 0.0) {
                ++d.drawerExpenseCount;
                d.drawerExpenses += drawer;
            }
            if (elsewhere != 0.0) {
                ++d.elsewhereExpenseCount;
                d.elsewhereExpenses += elsewhere;
            }
            break;
        }
        case Type::Revenue: {
            const double change = ledgerAmount(e.after) - ledgerAmount(e.before);
            if (change != 0.0) {
                ++d.revenueCount;
                d.revenues += change;
            }
            break;
        }
        case Type::Debt: {
            const double change = ledgerAmount(e.after) - ledgerAmount(e.before);
            if (change > 0.0) {
                ++d.debtsGivenCount;
                d.debtsGiven += change;
            } else if (change < 0.0) {
                ++d.debtsRepaidCount;
                d.debtsRepaid -= change;
            }
            break;
        }
        case Type::Month:
            ++d.monthCloseCount;
            break;
        case Type::Change:
            break; // no money
        case Type::ClosedTime:
            // No money: the time added is charged with the session's bill.
            // Counted are the devices that got time, not the answers: a "no"
            // added nothing, and two restarts are still one device.
            if (e.closedTimeAdded) {
                closedTimeDevices.insert(e.device);
                d.closedTimeAddedSeconds += e.closedSeconds;
            }
            break;
        }
    }
    d.closedTimeCount = closedTimeDevices.size();
    return d;
}

QList<JournalEntry> JournalTotals::between(const QList<JournalEntry>& entries,
                                           const LocalDateTime& from, const LocalDateTime& to) {
    QList<JournalEntry> list;
    for (const JournalEntry& e : entries)
        if (e.time >= from && e.time < to)
            list.append(e);
    return list;
}

QList<DeviceDayTotals> JournalTotals::perDevicePerDay(const QList<JournalEntry>& entries) {
    std::map<std::pair<QDate, QString>, DeviceDayTotals> rows;
    for (const JournalEntry& e : entries) {
        if (e.type != JournalEntry::Type::Session && e.type != JournalEntry::Type::Prepaid)
            continue;
        DeviceDayTotals& row = rows[{e.time.date(), e.device}];
        row.device = e.device;
        row.kind = e.kind;
        row.date = e.time.date();
        row.sessions.add(e);
    }
    QList<DeviceDayTotals> list;
    for (auto& [key, row] : rows)
        list.append(std::move(row));
    return list;
}

QList<DeviceDayTotals> JournalTotals::perDevice(const QList<JournalEntry>& entries) {
    std::map<QString, DeviceDayTotals> rows;
    for (const JournalEntry& e : entries) {
        if (e.type != JournalEntry::Type::Session && e.type != JournalEntry::Type::Prepaid)
            continue;
        DeviceDayTotals& row = rows[e.device];
        row.device = e.device;
        row.kind = e.kind;
        row.sessions.add(e);
    }
    QList<DeviceDayTotals> list;
    for (auto& [key, row] : rows)
        list.append(std::move(row));
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        return a.sessions.income > b.sessions.income;
    });
    return list;
}
