#include "ui/common/gradient_tile.h"

#include "ui/common/icon_font.h"

#include <QPainter>
#include <QPainterPath>

GradientTile::GradientTile(char16_t glyph, const QColor& from, const QColor& to, int size,
                           QWidget* parent)
    : QWidget(parent), m_glyph(glyph), m_from(from), m_to(to) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
}

void GradientTile::setRound(bool round) {
    m_round = round;
    update();
}

void GradientTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    QLinearGradient g(r.topLeft(), r.bottomRight());
    g.setColorAt(0, m_from);
    g.setColorAt(1, m_to);
    QPainterPath path;
    const qreal radius = m_round ? r.width() / 2 : r.width() * 0.28;
    path.addRoundedRect(r, radius, radius);
    p.fillPath(path, g);
    p.setFont(IconFont::font(qRound(r.width() * 0.58)));
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter, IconFont::text(m_glyph));
}
