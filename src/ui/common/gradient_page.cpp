#include "ui/common/gradient_page.h"

#include "ui/common/theme.h"

#include <QLinearGradient>
#include <QPainter>

GradientPage::GradientPage(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_StyledBackground, false);
}

void GradientPage::setColors(const QColor& from, const QColor& to) {
    m_fixed = std::make_pair(from, to);
    update();
}

void GradientPage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient g(rect().topLeft(), rect().bottomRight());
    if (m_fixed) {
        g.setColorAt(0, m_fixed->first);
        g.setColorAt(1, m_fixed->second);
    } else {
        const Theme& t = Theme::current();
        g.setColorAt(0, t.gradientFrom);
        g.setColorAt(0.55, t.gradientMid);
        g.setColorAt(1, t.gradientTo);
    }
    p.fillRect(rect(), g);
}
