#include "ui/common/gradient_page.h"

#include "ui/common/theme.h"

#include <QLinearGradient>
#include <QPainter>

GradientPage::GradientPage(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_StyledBackground, false);
    // Every pixel is painted, opaque: what lies under the page (the window's
    // background, the start gate's own gradient) is not painted first, and a
    // page that fades in is drawn over its parent because the fade's effect
    // makes the page non-opaque for that time.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void GradientPage::setColors(const QColor& from, const QColor& to) {
    m_fixed = std::make_pair(from, to);
    // A see-through colour would leave what lies under the page unpainted.
    setAttribute(Qt::WA_OpaquePaintEvent, from.alpha() == 255 && to.alpha() == 255);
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
