#include "core/journal/journal_totals.h"

#include "core/state/device_registry.h"

#include <algorithm>
#include <map>
#include <utility>

using namespace Qt::StringLiterals;

void SessionTotals::add(const JournalEntry& s) {
    ++count;
    seconds += s.playSeconds;
    playIncome += s.playPrice;
    ordersIncome += s.linesAmount();
    noteIncome += s.notePrice;
    income += s.total;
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

} // namespace

DayTotals JournalTotals::summarize(const QList<JournalEntry>& entries) {
    using Type = JournalEntry::Type;
    DayTotals d;
    for (const QString& k : {u"Pc"_s, u"Arabia"_s, u"Table"_s, QString()})
        d.sessionsByKind.append({k, SessionTotals{}});
    for (const JournalEntry& e : entries) {
        switch (e.type) {
        case Type::Session: {
            d.sessions.add(e);
            auto it = std::find_if(d.sessionsByKind.begin(), d.sessionsByKind.end(),
                                   [&](const auto& p) { return p.first == e.kind; });
            if (it == d.sessionsByKind.end())
                it = d.sessionsByKind.end() - 1; // a kind this program does not know
            it->second.add(e);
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
        }
    }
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
        if (e.type != JournalEntry::Type::Session)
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
        if (e.type != JournalEntry::Type::Session)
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
