#pragma once

#include "core/journal/device_statistics.h"
#include "ui/common/app_context.h"

#include <QWidget>

#include <functional>

class IncomeChart;
class QButtonGroup;
class QGridLayout;
class QLabel;
class QScrollArea;

// Which devices earn: for today, yesterday, this week or this month, the
// sessions, play time and income in all, per kind and per device (highest
// income first), and under them the income of each day of this month.
//
// Reads the journal's entries each time it is shown or the period changes;
// holds nothing else.
//
// Controls for tests: "backButton", period buttons "period_today",
// "period_yesterday", "period_week", "period_month"; totals "totalSessions",
// "totalHours", "totalIncome"; per kind "kind_<pc|console|table|other>_<sessions|hours|income>";
// per device "rank_<n>" (the device name at rank n from 1) and
// "device_<name>_<sessions|hours|income>"; "statsEmpty" when the period had
// no session; the chart "incomeChart" titled "chartTitle".
class DeviceStatisticsScreen final : public QWidget {
    Q_OBJECT
public:
    // The journal's entries recorded at or after from and before to, as they
    // are now (AppContext::journal's between() in the program). The screen
    // asks for the period shown and the current month, never more.
    using EntrySource =
        std::function<QList<JournalEntry>(const LocalDateTime& from, const LocalDateTime& to)>;
    using Period = DeviceStatistics::Period;

    DeviceStatisticsScreen(const AppContext& ctx, EntrySource entries, QWidget* parent = nullptr);

    Period period() const { return m_period; }
    void setPeriod(Period period);

    // "12:30": whole hours and minutes of play.
    static QString hoursText(qint64 seconds);
    // Whole dinars: "4500 د.ع".
    static QString incomeText(double income);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    QWidget* buildBody(const DeviceStatistics& stats, const QList<double>& perDay, QDate today);
    void closeScreen();

    AppContext m_ctx;
    EntrySource m_entries;
    Period m_period = Period::Today;
    QButtonGroup* m_periods = nullptr;
    QScrollArea* m_body = nullptr;
};
