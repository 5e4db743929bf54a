/*
 * Draws the device earnings page and decides when its figures must be read again. Showing the
 * page, or choosing a period while it is visible, leads to refreshIfChanged, which compares the
 * period, date and journal version last drawn with the present ones. On a difference, refresh
 * makes one request for a date span that covers both the period and the current month, and derives
 * the tables and the daily chart from the same rows. The body is then built anew and swapped into
 * the scroll area, so no figure is updated in place.
 */
#include "ui/journal/device_statistics_screen.h"

#include "core/common/clock.h"
#include "core/common/local_date_time.h"
#include "core/journal/day_close_report.h"
#include "core/printing/receipt_layout.h"
#include "ui/common/card.h"
#include "ui/common/icon_font.h"
#include "ui/common/icons.h"
#include "ui/common/page_header.h"
#include "ui/common/page_stack.h"
#include "ui/common/theme.h"
#include "ui/common/widget_helpers.h"
#include "ui/finance/finance_text.h"
#include "ui/journal/income_chart.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <array>

using namespace Qt::StringLiterals;

namespace {

struct PeriodButton {
    DeviceStatistics::Period period;
    const char16_t* key;
    const char16_t* text;
};

// The array order is the order in which the buttons are added to the row.
constexpr std::array<PeriodButton, 4> kPeriods{{
    {DeviceStatistics::Period::Today, u"today", u"اليوم"},
    {DeviceStatistics::Period::Yesterday, u"yesterday", u"أمس"},
    {DeviceStatistics::Period::ThisWeek, u"week", u"هذا الأسبوع"},
    {DeviceStatistics::Period::ThisMonth, u"month", u"هذا الشهر"},
}};

// Turns the journal's kind into the part used in control names, so "Arabia" gives "console". A
// kind not listed here still gets a row, under "other".
QString kindKey(const QString& kind) {
    if (kind == u"Pc"_s)
        return u"pc"_s;
    if (kind == u"Arabia"_s)
        return u"console"_s;
    if (kind == u"Table"_s)
        return u"table"_s;
    return u"other"_s;
}

// An empty name leaves the label without an object name, as the rank cells do.
QLabel* cell(const QString& text, const QString& name, QWidget* parent, bool strong = false) {
    auto* l = new QLabel(text, parent);
    // Latin device names would otherwise sit at the left of a right-to-left cell.
    l->setAlignment(Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter);
    if (!name.isEmpty())
        l->setObjectName(name);
    l->setStyleSheet(strong ? u"font-size: 15px; font-weight: 700;"_s : u"font-size: 15px;"_s);
    return l;
}

// A card with a title and a grid: a header row, then one row per entry.
struct TableCard {
    Card* card;
    QGridLayout* grid;
};

// Row 0 takes the headers, so callers fill from row 1. The card is only a child of parent at this
// point; the caller still has to add it to a layout. nameColumn is the index of the wide column,
// and columns before it are treated as rank columns.
TableCard tableCard(const QString& title, const QString& name, const QStringList& headers,
                    int nameColumn, QWidget* parent) {
    auto* card = new Card(title, parent);
    card->setObjectName(name);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(8);
    for (int c = 0; c < headers.size(); ++c) {
        auto* h = new QLabel(headers.at(c), card);
        h->setProperty("role", u"caption"_s);
        h->setAlignment(Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(h, 0, c);
        // Fixed widths keep the figures of both tables in the same columns.
        // (a table without the rank column gives its width to the name).
        const int rankWidth = 28;
        // Without a rank column the name gets 240 + 28 + 20 = 288, which is what the other table
        // uses for rank (28), spacing (20) and name (240). The 20 must stay equal to the
        // horizontal spacing set above, or the figures of the two tables no longer line up.
        const int nameWidth = nameColumn == 0 ? 240 + rankWidth + 20 : 240;
        grid->setColumnMinimumWidth(c, c == nameColumn  ? nameWidth
                                       : c < nameColumn ? rankWidth
                                                        : 120);
    }
    // The figures stand next to the names; the spare width goes after them.
    grid->setColumnStretch(headers.size(), 1);
    card->body()->addLayout(grid);
    return {card, grid};
}

QWidget* totalTile(const QString& caption, const QString& value, const QString& name,
                   char16_t glyph, const QColor& color, QWidget* parent) {
    auto* card = new Card(QString(), parent);
    card->setAccent(color);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(IconFont::label(glyph, 34, color, card));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* v = new QLabel(value, card);
    v->setObjectName(name);
    v->setStyleSheet(u"font-size: 24px; font-weight: 700;"_s);
    auto* c = new QLabel(caption, card);
    c->setProperty("role", u"caption"_s);
    texts->addWidget(v);
    texts->addWidget(c);
    row->addLayout(texts, 1);
    card->body()->addLayout(row);
    return card;
}

} // namespace

// Adapts a source of raw entries to the sum source the other constructor takes. The wrapping
// lambda is itself never empty, so the later test of m_sums cannot notice a missing entry source;
// the check has to be made inside. The empty version source means the figures are read again on
// every showing.
DeviceStatisticsScreen::DeviceStatisticsScreen(const AppContext& ctx, EntrySource entries,
                                               QWidget* parent)
    : DeviceStatisticsScreen(
          ctx,
          [entries = std::move(entries)](const LocalDateTime& from, const LocalDateTime& to) {
              return entries ? JournalTotals::perDevicePerDay(entries(from, to))
                             : QList<DeviceDayTotals>{};
          },
          {}, parent) {}

DeviceStatisticsScreen::DeviceStatisticsScreen(const AppContext& ctx, SumSource sums,
                                               VersionSource version, QWidget* parent)
    : QWidget(parent), m_ctx(ctx), m_sums(std::move(sums)), m_version(std::move(version)) {
    setObjectName(u"deviceStatisticsScreen"_s);
    // A plain QWidget subclass does not paint a style sheet background unless this attribute is
    // set.
    setAttribute(Qt::WA_StyledBackground);
    setAutoFillBackground(true);
    setLayoutDirection(Qt::RightToLeft);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 12, 20, 16);
    layout->setSpacing(12);
    auto* header = new PageHeader(u"إحصائيات الأجهزة"_s, this);
    header->setTitleIcon(IconFont::label(icons::TrendingUp, 28, Theme::current().primary, header));
    layout->addWidget(header);

    auto* periodRow = new QHBoxLayout;
    periodRow->setSpacing(8);
    m_periods = new QButtonGroup(this);
    m_periods->setExclusive(true);
    for (const PeriodButton& p : kPeriods) {
        auto* b = new QPushButton(QString::fromUtf16(p.text), this);
        b->setObjectName(u"period_"_s + QString::fromUtf16(p.key));
        b->setCheckable(true);
        // m_period starts as Today, so that button begins checked and styled as primary.
        b->setChecked(p.period == m_period);
        b->setProperty("variant", p.period == m_period ? u"primary"_s : u"ghost"_s);
        b->setMinimumSize(120, 40);
        b->setCursor(Qt::PointingHandCursor);
        // The period's numeric value serves as the button id; the idClicked handler casts it back,
        // and setPeriod compares against it.
        m_periods->addButton(b, static_cast<int>(p.period));
        periodRow->addWidget(b);
    }
    periodRow->addStretch(1);
    layout->addLayout(periodRow);

    m_body = makeScrollArea(this, u"statsBody"_s);
    layout->addWidget(m_body, 1);

    connect(header, &PageHeader::backClicked, this, &DeviceStatisticsScreen::closeScreen);
    // idClicked comes from clicks and not from setChecked, so the setChecked calls in setPeriod do
    // not lead back here.
    connect(m_periods, &QButtonGroup::idClicked, this,
            [this](int id) { setPeriod(static_cast<Period>(id)); });
    // Filled when first shown, once.
}

void DeviceStatisticsScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Sessions closed while the page was covered count when it comes back.
    refreshIfChanged();
}

// Works for a click and for a call from code alike. On a hidden page only the choice and the
// button styles change; showEvent later finds that the period differs from the one drawn and reads
// the figures then.
void DeviceStatisticsScreen::setPeriod(Period period) {
    m_period = period;
    for (QAbstractButton* b : m_periods->buttons()) {
        const bool on = m_periods->id(b) == static_cast<int>(period);
        // An exclusive group ignores unchecking its checked button, but checking the new one
        // releases the old, so the result is the same whichever button the loop meets first.
        b->setChecked(on);
        b->setProperty("variant", on ? u"primary"_s : u"ghost"_s);
        // Qt does not reapply style sheet rules that depend on a property when the property
        // changes; the unpolish and polish pair forces it.
        b->style()->unpolish(b);
        b->style()->polish(b);
    }
    if (isVisible())
        refreshIfChanged();
}

// Seconds are cut off, not rounded, and hours do not wrap at a day: 45000 gives 750 minutes and
// "12:30", 3599 gives "0:59", 90000 gives "25:00". A negative duration counts as zero.
QString DeviceStatisticsScreen::hoursText(qint64 seconds) {
    const qint64 minutes = std::max<qint64>(0, seconds) / 60;
    return QString::number(minutes / 60) + u':' +
           QStringLiteral("%1").arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString DeviceStatisticsScreen::incomeText(double income) {
    return ReceiptLayout::amountText(income) + u" د.ع"_s;
}

void DeviceStatisticsScreen::refreshIfChanged() {
    // The date is read once and handed down, so the range, the rows and the chart agree even if
    // midnight passes during the refresh.
    const QDate today = m_ctx.clock.now().date();
    // Without a version every showing may bring news.
    if (m_shown && m_version && m_shown->period == m_period && m_shown->today == today &&
        m_shown->version == m_version())
        return;
    refresh(today);
}

void DeviceStatisticsScreen::refresh(QDate today) {
    // Read before the sums: if the journal changes in between, the stored version is the older one
    // and the next check reads again instead of keeping stale figures.
    const qint64 version = m_version ? m_version() : 0;
    const auto [from, to] = DeviceStatistics::range(m_period, today);
    const QDate monthStart(today.year(), today.month(), 1);
    // The period can begin before this month. For yesterday on 1 May, from is 30 April while
    // monthStart is 1 May, so the request runs from 30 April up to, but not including, 1 June.
    const QDate first = std::min(from, monthStart);
    const QDate last = std::max(to, monthStart.addMonths(1));
    const QList<DeviceDayTotals> rows =
        m_sums ? m_sums(LocalDateTime(first.year(), first.month(), first.day()),
                        LocalDateTime(last.year(), last.month(), last.day()))
               : QList<DeviceDayTotals>{};
    // The rows may reach outside the chosen period, so the period and the date go along with them.
    const DeviceStatistics stats(rows, m_period, today);
    replaceScrollContent(m_body,
                         buildBody(stats, DeviceStatistics::incomePerDay(rows, today), today));
    // Recorded only after the new body is in place, so it describes what is really on the page.
    m_shown = Shown{m_period, today, version};
}

// Returns a widget without a parent, which refresh hands straight to the scroll area.
QWidget* DeviceStatisticsScreen::buildBody(const DeviceStatistics& stats,
                                           const QList<double>& perDay, QDate today) {
    auto* body = new QWidget;
    body->setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 12);
    layout->setSpacing(12);

    const SessionTotals& total = stats.total();
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(12);
    tiles->addWidget(totalTile(u"الجلسات"_s, QString::number(total.count), u"totalSessions"_s,
                               icons::Devices, Theme::info(), body));
    tiles->addWidget(totalTile(u"ساعات اللعب (س:د)"_s, hoursText(total.seconds), u"totalHours"_s,
                               icons::Timer, Theme::purple(), body));
    tiles->addWidget(totalTile(u"الدخل"_s, incomeText(total.income), u"totalIncome"_s,
                               icons::Payments, Theme::success(), body));
    layout->addLayout(tiles);

    // An empty device list replaces both tables with the notice. The tiles above and the chart
    // below stay, since the month may have income even when the period has none.
    if (stats.byDevice().isEmpty()) {
        layout->addWidget(makeEmptyState(body, u"statsEmpty"_s, icons::Analytics, 64,
                                         {{u"statsEmptyText"_s, u"لا توجد جلسات في هذه الفترة"_s,
                                           u"font-size: 17px;"_s, true}}));
    } else {
        const QStringList kindHeaders{u"النوع"_s, u"الجلسات"_s, u"ساعات اللعب"_s, u"الدخل"_s};
        TableCard kinds = tableCard(u"حسب النوع"_s, u"kindCard"_s, kindHeaders, 0, body);
        int row = 1;
        for (const auto& [kind, k] : stats.byKind()) {
            // A prefix completed per cell, as in "kind_pc_sessions".
            const QString key = u"kind_"_s + kindKey(kind) + u'_';
            kinds.grid->addWidget(
                cell(DayCloseReport::kindName(kind), key + u"name"_s, kinds.card, true), row, 0);
            kinds.grid->addWidget(cell(QString::number(k.count), key + u"sessions"_s, kinds.card),
                                  row, 1);
            kinds.grid->addWidget(cell(hoursText(k.seconds), key + u"hours"_s, kinds.card), row, 2);
            kinds.grid->addWidget(cell(incomeText(k.income), key + u"income"_s, kinds.card, true),
                                  row, 3);
            ++row;
        }
        layout->addWidget(kinds.card);

        const QStringList deviceHeaders{u"#"_s, u"الجهاز"_s, u"الجلسات"_s, u"ساعات اللعب"_s,
                                        u"الدخل"_s};
        TableCard devices =
            tableCard(u"حسب الجهاز (الأعلى دخلاً أولاً)"_s, u"deviceCard"_s, deviceHeaders, 1, body);
        // The row number doubles as the rank shown, so it relies on byDevice being sorted by
        // income already. Devices with equal income still get successive ranks.
        row = 1;
        for (const DeviceDayTotals& d : stats.byDevice()) {
            // The figures are named after the device, while the name cell is named after its rank,
            // so a test can ask which device stands at a given place.
            const QString key = u"device_"_s + d.device + u'_';
            auto* rank = cell(QString::number(row), QString(), devices.card);
            rank->setProperty("role", u"muted"_s);
            devices.grid->addWidget(rank, row, 0);
            devices.grid->addWidget(
                cell(d.device, u"rank_"_s + QString::number(row), devices.card, true), row, 1);
            devices.grid->addWidget(
                cell(QString::number(d.sessions.count), key + u"sessions"_s, devices.card), row, 2);
            devices.grid->addWidget(
                cell(hoursText(d.sessions.seconds), key + u"hours"_s, devices.card), row, 3);
            devices.grid->addWidget(
                cell(incomeText(d.sessions.income), key + u"income"_s, devices.card, true), row, 4);
            ++row;
        }
        layout->addWidget(devices.card);
    }

    auto* chartCard = new Card(QString(), body);
    chartCard->setObjectName(u"chartCard"_s);
    // The title follows today's month and not the period: yesterday chosen on 1 May still shows
    // May.
    auto* chartTitle = new QLabel(u"الدخل اليومي – "_s + financetext::monthName(today.month()) +
                                      u' ' + QString::number(today.year()),
                                  chartCard);
    chartTitle->setObjectName(u"chartTitle"_s);
    chartTitle->setStyleSheet(u"font-size: 16px; font-weight: 700;"_s);
    chartCard->body()->addWidget(chartTitle);
    auto* chart = new IncomeChart(chartCard);
    chart->setIncome(QDate(today.year(), today.month(), 1), perDay, today.day());
    chart->setMinimumHeight(240);
    chartCard->body()->addWidget(chart);
    layout->addWidget(chartCard);
    layout->addStretch(1);
    return body;
}

// Without a page stack the screen removes itself. deleteLater is needed because this runs inside a
// signal of the header, a child that would otherwise be destroyed while still emitting.
void DeviceStatisticsScreen::closeScreen() {
    if (PageStack* stack = PageStack::of(this))
        stack->pop(this);
    else
        deleteLater();
}
