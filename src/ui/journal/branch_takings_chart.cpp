#include "ui/journal/branch_takings_chart.h"

#include "ui/common/theme.h"

#include <QLocale>
#include <QPainter>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QColor branchColor(int i) {
    static const QList<QColor> colors{QColor(0x63, 0x66, 0xf1), QColor(0x14, 0xb8, 0xa6),
                                      QColor(0xf5, 0x9e, 0x0b), QColor(0xec, 0x48, 0x99),
                                      QColor(0x22, 0xc5, 0x5e), QColor(0x3b, 0x82, 0xf6),
                                      QColor(0xef, 0x44, 0x44), QColor(0x8d, 0x6e, 0x63)};
    return colors.at(i % colors.size());
}

constexpr double kLegendHeight = 26.0;

} // namespace

BranchTakingsChart::BranchTakingsChart(QWidget* parent) : QWidget(parent) {
    setObjectName(u"branchTakingsChart"_s);
    setMinimumHeight(220);
}

void BranchTakingsChart::setData(const QStringList& branches, QDate from,
                                 const QList<QList<double>>& values) {
    m_branches = branches;
    m_from = from;
    m_values = values;
    update();
}

QRectF BranchTakingsChart::plotArea() const {
    return QRectF(rect()).adjusted(16, kLegendHeight + 8, -16, -28);
}

double BranchTakingsChart::top() const {
    double max = 0.0;
    for (const QList<double>& row : m_values)
        for (double v : row)
            if (std::isfinite(v))
                max = std::max(max, v);
    return max > 0.0 ? max * 1.1 : 1.0;
}

QRectF BranchTakingsChart::barRect(int b, int d) const {
    if (b < 0 || b >= m_values.size() || d < 0 || d >= m_values.at(b).size())
        return {};
    const QRectF area = plotArea();
    const int days = static_cast<int>(m_values.at(b).size());
    const double group = area.width() / days;
    const double inner = group * 0.8;
    const double bar = inner / std::max<qsizetype>(1, m_branches.size());
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const double groupLeft = rtl ? area.right() - (d + 1) * group : area.left() + d * group;
    const double x = groupLeft + group * 0.1 + b * bar;
    const double v =
        std::isfinite(m_values.at(b).at(d)) ? std::max(0.0, m_values.at(b).at(d)) : 0.0;
    const double h = area.height() * v / top();
    return {x, area.bottom() - h, std::max(1.0, bar - 1.0), h};
}

void BranchTakingsChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme& t = Theme::current();
    const QRectF area = plotArea();
    p.setPen(QPen(t.border, 1));
    p.drawLine(area.bottomLeft(), area.bottomRight());
    QFont small = font();
    small.setPixelSize(11);
    p.setFont(small);

    // Legend: one swatch and name per branch.
    double x = layoutDirection() == Qt::RightToLeft ? width() - 16.0 : 16.0;
    for (int b = 0; b < m_branches.size(); ++b) {
        const double w = p.fontMetrics().horizontalAdvance(m_branches.at(b)) + 22.0;
        const QRectF cell = layoutDirection() == Qt::RightToLeft
                                ? QRectF(x - w, 4, w, kLegendHeight - 8)
                                : QRectF(x, 4, w, kLegendHeight - 8);
        const QRectF swatch = layoutDirection() == Qt::RightToLeft
                                  ? QRectF(cell.right() - 12, cell.center().y() - 6, 12, 12)
                                  : QRectF(cell.left(), cell.center().y() - 6, 12, 12);
        p.fillRect(swatch, branchColor(b));
        p.setPen(t.text);
        p.drawText(cell.adjusted(layoutDirection() == Qt::RightToLeft ? 0 : 16, 0,
                                 layoutDirection() == Qt::RightToLeft ? -16 : 0, 0),
                   Qt::AlignVCenter | Qt::AlignAbsolute |
                       (layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft),
                   m_branches.at(b));
        x += layoutDirection() == Qt::RightToLeft ? -(w + 12) : (w + 12);
    }

    for (int b = 0; b < m_values.size(); ++b)
        for (int d = 0; d < m_values.at(b).size(); ++d) {
            const QRectF r = barRect(b, d);
            if (r.height() > 0)
                p.fillRect(r, branchColor(b));
        }
    // Day numbers under the groups, thinned out when they would touch.
    if (!m_values.isEmpty() && m_from.isValid()) {
        const int days = static_cast<int>(m_values.first().size());
        const double group = area.width() / std::max(1, days);
        const int step = std::max(1, static_cast<int>(std::ceil(24.0 / std::max(1.0, group))));
        p.setPen(t.mutedText);
        for (int d = 0; d < days; d += step) {
            const bool rtl = layoutDirection() == Qt::RightToLeft;
            const double gx = rtl ? area.right() - (d + 1) * group : area.left() + d * group;
            p.drawText(QRectF(gx, area.bottom() + 4, group, 18), Qt::AlignHCenter | Qt::AlignTop,
                       QString::number(m_from.addDays(d).day()));
        }
    }
}
