/*
 * Paints one month's income as a bar per day with a scale beside it, and answers a hover with that
 * day's date and amount. setIncome stores the month and asks for a repaint; no geometry is kept.
 * Painting and tooltips both take their rectangles from barRect, which works from plotArea and
 * scaleTop, so the hover areas follow the drawn bars through a resize, a change of direction or a
 * new month.
 */
#include "ui/journal/income_chart.h"

#include "core/printing/receipt_layout.h"
#include "ui/common/theme.h"

#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr double kLeftAxis = 64;   // room for the amounts of the scale
constexpr double kBottomAxis = 26; // room for the day numbers
constexpr double kTop = 22;        // room for the highest bar's amount
constexpr int kGridLines = 4;

// NaN, infinity and negative amounts count as no income: one such day would otherwise upset the
// scale of the whole month or give a bar of negative height.
double finiteOrZero(double v) {
    return std::isfinite(v) && v > 0 ? v : 0.0;
}

QString money(double v) {
    return ReceiptLayout::amountText(v);
}

} // namespace

IncomeChart::IncomeChart(QWidget* parent) : QWidget(parent) {
    setObjectName(u"incomeChart"_s);
    setMinimumHeight(200);
}

void IncomeChart::setIncome(QDate first, const QList<double>& perDay, int markedDay) {
    m_first = first;
    m_perDay = perDay;
    m_marked = markedDay;
    update();
}

QRectF IncomeChart::plotArea() const {
    // The scale sits on the reading side's start: left in a left-to-right
    // window, right in a right-to-left one.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // At 640 px wide the bars get 640 - 64 - 8 = 568 px. The floors of 1 below keep the size
    // positive in a window smaller than its axes.
    const double w = width() - kLeftAxis - 8;
    return {rtl ? 8.0 : kLeftAxis, kTop, std::max(1.0, w),
            std::max(1.0, height() - kTop - kBottomAxis)};
}

// A round number at or above the highest day, so the scale reads easily.
double IncomeChart::scaleTop() const {
    double top = 0;
    for (double v : m_perDay)
        top = std::max(top, finiteOrZero(v));
    // A month without income still needs a scale: log10(0) is not finite, and barRect divides by
    // this result.
    if (top <= 0)
        return 1000;
    // The power of ten at or below the highest day: 3200 gives 1000, and of the multiples 1000,
    // 2000, 2500 and 5000 the first to reach it is 5000.
    const double step = std::pow(10.0, std::floor(std::log10(top)));
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (m * step >= top)
            return m * step;
    return 10 * step;
}

QRectF IncomeChart::barRect(int day) const {
    const int days = static_cast<int>(m_perDay.size());
    if (day < 1 || day > days)
        return {};
    const QRectF plot = plotArea();
    const double slot = plot.width() / days;
    // In a 30-day month read right to left, day 1 takes slot 29 at the right edge and day 30 takes
    // slot 0.
    const int position = layoutDirection() == Qt::RightToLeft ? days - day : day - 1;
    const double barW = std::max(2.0, slot * 0.68);
    const double h = plot.height() * std::min(1.0, finiteOrZero(m_perDay[day - 1]) / scaleTop());
    return {plot.left() + position * slot + (slot - barW) / 2, plot.bottom() - h, barW, h};
}

void IncomeChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme& t = Theme::current();
    const QRectF plot = plotArea();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    QFont small = font();
    small.setPixelSize(11);
    p.setFont(small);

    // Scale: faint lines with their amounts.
    const double top = scaleTop();
    for (int i = 0; i <= kGridLines; ++i) {
        const double y = plot.bottom() - plot.height() * i / kGridLines;
        p.setPen(QPen(i == 0 ? t.mutedText : t.border, 1));
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        p.setPen(t.mutedText);
        const QRectF label = rtl ? QRectF(plot.right() + 4, y - 9, kLeftAxis - 4, 18)
                                 : QRectF(0, y - 9, kLeftAxis - 6, 18);
        p.drawText(label, (rtl ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter,
                   money(top * i / kGridLines));
    }

    const int days = static_cast<int>(m_perDay.size());
    if (days == 0)
        return;
    // 568 px over 31 days gives slots of 18.3 px, so 1, 5, 10 and so on to 30 are written, plus
    // the marked day; over 28 days it gives 20.3 px and each day gets its number.
    const double slot = plot.width() / days;
    // Every day's number when there is room, else every fifth and the first.
    const bool everyDay = slot >= 20;
    // Stays 0 when no day earned, which leaves out the amount at the end; on a tie the earlier day
    // keeps the place.
    int highest = 0;
    for (int d = 1; d <= days; ++d)
        if (finiteOrZero(m_perDay[d - 1]) > (highest ? finiteOrZero(m_perDay[highest - 1]) : 0))
            highest = d;

    for (int d = 1; d <= days; ++d) {
        const QRectF bar = barRect(d);
        if (bar.height() > 0) {
            QColor fill = d == m_marked ? t.secondary : t.primary;
            if (d != m_marked && d != highest)
                fill.setAlphaF(0.75);
            QPainterPath path;
            path.addRoundedRect(bar, std::min(4.0, bar.width() / 3), 3);
            p.fillPath(path, fill);
        }
        if (everyDay || d == 1 || d % 5 == 0 || d == m_marked) {
            p.setPen(d == m_marked ? t.text : t.mutedText);
            const QPointF centre = bar.center();
            p.drawText(QRectF(centre.x() - 14, plot.bottom() + 4, 28, kBottomAxis - 6),
                       Qt::AlignCenter, QString::number(d));
        }
    }
    if (highest) {
        const QRectF bar = barRect(highest);
        p.setPen(t.text);
        QFont bold = small;
        bold.setBold(true);
        p.setFont(bold);
        p.drawText(QRectF(bar.center().x() - 60, bar.top() - 20, 120, 18),
                   Qt::AlignHCenter | Qt::AlignBottom, money(m_perDay[highest - 1]));
    }
}

bool IncomeChart::event(QEvent* e) {
    if (e->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(e);
        for (int d = 1; d <= m_perDay.size(); ++d) {
            QRectF column = barRect(d);
            // The hover area reaches up to the plot's top, so a day with a low bar or none can
            // still be pointed at.
            column.setTop(plotArea().top());
            if (column.adjusted(-3, 0, 3, 0).contains(help->pos())) {
                QToolTip::showText(help->globalPos(),
                                   m_first.addDays(d - 1).toString(u"yyyy/MM/dd"_s) + u": "_s +
                                       money(m_perDay[d - 1]) + u" د.ع"_s,
                                   this);
                return true;
            }
        }
        QToolTip::hideText();
        // Ignored so that Qt goes on to offer the tooltip event to the parent widget.
        e->ignore();
        return true;
    }
    return QWidget::event(e);
}
