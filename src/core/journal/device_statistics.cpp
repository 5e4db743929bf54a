#include "core/journal/device_statistics.h"

#include "core/state/device_registry.h"

#include <algorithm>
#include <cmath>
#include <map>

using namespace Qt::StringLiterals;

namespace {

LocalDateTime midnight(QDate d) {
    return LocalDateTime(d.year(), d.month(), d.day());
}

} // namespace

std::pair<QDate, QDate> DeviceStatistics::range(Period period, QDate today) {
    switch (period) {
    case Period::Today:
        return {today, today.addDays(1)};
    case Period::Yesterday:
        return {today.addDays(-1), today};
    case Period::ThisWeek: {
        // Saturday is day 6 in Qt's Monday-first count.
        const int sinceSaturday = (today.dayOfWeek() + 1) % 7;
        const QDate first = today.addDays(-sinceSaturday);
        return {first, first.addDays(7)};
    }
    case Period::ThisMonth: {
        const QDate first(today.year(), today.month(), 1);
        return {first, first.addMonths(1)};
    }
    }
    return {today, today.addDays(1)};
}

DeviceStatistics::DeviceStatistics(const QList<JournalEntry>& entries, Period period, QDate today) {
    const auto [from, to] = range(period, today);
    const QList<JournalEntry> picked =
        JournalTotals::between(entries, midnight(from), midnight(to));
    const DayTotals day = JournalTotals::summarize(picked);
    m_total = day.sessions;
    for (const auto& kind : day.sessionsByKind)
        if (!kind.first.isEmpty() || kind.second.count > 0)
            m_kinds.append(kind);

    m_devices = JournalTotals::perDevice(picked);
    rank();
}

namespace {

void addTo(SessionTotals& to, const SessionTotals& t) {
    to.count += t.count;
    to.seconds += t.seconds;
    to.playIncome += t.playIncome;
    to.ordersIncome += t.ordersIncome;
    to.noteIncome += t.noteIncome;
    to.income += t.income;
    to.discountCount += t.discountCount;
    to.discounts += t.discounts;
    to.rounding += t.rounding;
    to.prepaidCount += t.prepaidCount;
    to.prepaidBoughtSeconds += t.prepaidBoughtSeconds;
    to.prepaidIncome += t.prepaidIncome;
    to.prepaidPlaySeconds += t.prepaidPlaySeconds;
}

} // namespace

DeviceStatistics::DeviceStatistics(const QList<DeviceDayTotals>& perDevicePerDay, Period period,
                                   QDate today) {
    const auto [from, to] = range(period, today);
    QList<QPair<QString, SessionTotals>> kinds;
    for (const QString& k : {u"Pc"_s, u"Arabia"_s, u"Table"_s, QString()})
        kinds.append({k, SessionTotals{}});
    std::map<QString, DeviceDayTotals> devices;
    for (const DeviceDayTotals& row : perDevicePerDay) {
        if (row.date < from || row.date >= to)
            continue;
        addTo(m_total, row.sessions);
        auto it = std::find_if(kinds.begin(), kinds.end(),
                               [&](const auto& p) { return p.first == row.kind; });
        if (it == kinds.end())
            it = kinds.end() - 1; // a kind this program does not know
        addTo(it->second, row.sessions);
        DeviceDayTotals& device = devices[row.device];
        device.device = row.device;
        device.kind = row.kind;
        addTo(device.sessions, row.sessions);
    }
    for (const auto& kind : kinds)
        if (!kind.first.isEmpty() || kind.second.count > 0)
            m_kinds.append(kind);
    for (auto& [name, device] : devices)
        m_devices.append(std::move(device));
    rank();
}

void DeviceStatistics::rank() {
    std::stable_sort(
        m_devices.begin(), m_devices.end(), [](const DeviceDayTotals& a, const DeviceDayTotals& b) {
            // A NaN would break the ordering; it ranks last.
            const double x = std::isnan(a.sessions.income) ? -HUGE_VAL : a.sessions.income;
            const double y = std::isnan(b.sessions.income) ? -HUGE_VAL : b.sessions.income;
            if (x != y)
                return x > y;
            return DeviceRegistry::naturalSort(a.device, b.device) < 0;
        });
}

QList<double> DeviceStatistics::incomePerDay(const QList<JournalEntry>& entries, QDate day) {
    const QDate first(day.year(), day.month(), 1);
    QList<double> perDay(first.daysInMonth(), 0.0);
    const QList<JournalEntry> month =
        JournalTotals::between(entries, midnight(first), midnight(first.addMonths(1)));
    for (const DeviceDayTotals& row : JournalTotals::perDevicePerDay(month))
        perDay[row.date.day() - 1] += row.sessions.income;
    return perDay;
}

QList<double> DeviceStatistics::incomePerDay(const QList<DeviceDayTotals>& perDevicePerDay,
                                             QDate day) {
    const QDate first(day.year(), day.month(), 1);
    QList<double> perDay(first.daysInMonth(), 0.0);
    for (const DeviceDayTotals& row : perDevicePerDay)
        if (row.date >= first && row.date < first.addMonths(1))
            perDay[row.date.day() - 1] += row.sessions.income;
    return perDay;
}
