#pragma once

#include "core/journal/journal_totals.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>

// Which devices earn: the journal's closed sessions over a calendar period,
// summed by JournalTotals per device and per kind, and the income of each
// day of a month. Calendar days run from midnight; the lounge's week starts
// on Saturday. Walk-in sales belong to no device and are not counted here.
class DeviceStatistics {
public:
    enum class Period { Today, Yesterday, ThisWeek, ThisMonth };

    // The first day and the day after the last of the period around today.
    static std::pair<QDate, QDate> range(Period period, QDate today);

    DeviceStatistics(const QList<JournalEntry>& entries, Period period, QDate today);
    // The same from sums per date, device and kind (Journal::sessionsPerDevicePerDay,
    // JournalTotals::perDevicePerDay) over at least the period.
    DeviceStatistics(const QList<DeviceDayTotals>& perDevicePerDay, Period period, QDate today);

    // Highest income first; equal incomes by device name, naturally sorted
    // (Pc 2 before Pc 10).
    const QList<DeviceDayTotals>& byDevice() const { return m_devices; }
    // "Pc", "Arabia", "Table" always, then "" (names of no kind) when it had
    // a session.
    const QList<QPair<QString, SessionTotals>>& byKind() const { return m_kinds; }
    const SessionTotals& total() const { return m_total; }

    // Income per day of the month holding `day`: element i is day i + 1.
    static QList<double> incomePerDay(const QList<JournalEntry>& entries, QDate day);
    static QList<double> incomePerDay(const QList<DeviceDayTotals>& perDevicePerDay, QDate day);

private:
    void rank();

    QList<DeviceDayTotals> m_devices;
    QList<QPair<QString, SessionTotals>> m_kinds;
    SessionTotals m_total;
};
