#pragma once

#include "core/journal/device_statistics.h"
#include "ui/common/app_context.h"

#include <QWidget>

#include <functional>
#include <optional>

class IncomeChart;
class QButtonGroup;
class QGridLayout;
class QLabel;
class QScrollArea;

// Which devices earn: for today, yesterday, this week or this month, the
// sessions, play time and income in all, per kind and per device (highest
// income first), and under them the income of each day of this month.
//
// Asks for the sums when it is first shown, when the period changes, and
// when it is shown again after the journal changed or the day turned; holds
// nothing else.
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
    // The closed sessions recorded at or after from and before to, summed per
    // date, device and kind (Journal::sessionsPerDevicePerDay in the
    // program), and a number that changes whenever they may have (the
    // journal's last entry number).
    using SumSource =
        std::function<QList<DeviceDayTotals>(const LocalDateTime& from, const LocalDateTime& to)>;
    using VersionSource = std::function<qint64()>;
    DeviceStatisticsScreen(const AppContext& ctx, SumSource sums, VersionSource version,
                           QWidget* parent = nullptr);

    Period period() const { return m_period; }
    void setPeriod(Period period);

    // "12:30": whole hours and minutes of play.
    static QString hoursText(qint64 seconds);
    // Whole dinars: "4500 د.ع".
    static QString incomeText(double income);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refreshIfChanged();
    void refresh(QDate today);
    QWidget* buildBody(const DeviceStatistics& stats, const QList<double>& perDay, QDate today);
    void closeScreen();

    AppContext m_ctx;
    SumSource m_sums;
    VersionSource m_version;
    Period m_period = Period::Today;
    // What the page shows now: nothing until first shown.
    struct Shown {
        Period period;
        QDate today;
        qint64 version;
    };
    std::optional<Shown> m_shown;
    QButtonGroup* m_periods = nullptr;
    QScrollArea* m_body = nullptr;
};
