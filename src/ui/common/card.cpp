#include "ui/common/card.h"

#include "ui/common/theme.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

Card::Card(const QString& caption, QWidget* parent) : QFrame(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(18, 14, 18, 16);
    outer->setSpacing(8);
    if (!caption.isEmpty()) {
        m_caption = new QLabel(caption, this);
        m_caption->setProperty("role", u"caption"_s);
        m_caption->setAlignment(Qt::AlignCenter);
        outer->addWidget(m_caption);
    }
    m_body = new QVBoxLayout;
    m_body->setSpacing(8);
    outer->addLayout(m_body, 1);
}

void Card::setAccent(const std::optional<QColor>& accent) {
    m_accent = accent;
    update();
}

void Card::setRadius(int radius) {
    m_radius = radius;
    update();
}

void Card::paintEvent(QPaintEvent*) {
    const Theme& t = Theme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(r, m_radius, m_radius);
    p.fillPath(path, t.surface);
    QColor edge = t.border;
    if (m_accent) {
        QLinearGradient g(r.topLeft(), r.bottomRight());
        QColor a = *m_accent;
        a.setAlpha(t.dark ? 46 : 30);
        QColor b = *m_accent;
        b.setAlpha(t.dark ? 12 : 8);
        g.setColorAt(0, a);
        g.setColorAt(1, b);
        p.fillPath(path, g);
        edge = *m_accent;
        edge.setAlpha(110);
    }
    p.setPen(QPen(edge, 1));
    p.drawPath(path);
}
