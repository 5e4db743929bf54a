#include "ui/common/on_off_switch.h"

#include "ui/common/theme.h"

#include <QPainter>
#include <QPainterPath>

OnOffSwitch::OnOffSwitch(QWidget* parent) : QAbstractButton(parent), m_onColor(Theme::success()) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(sizeHint());
}

void OnOffSwitch::setOnColor(const QColor& color) {
    m_onColor = color;
    update();
}

QSize OnOffSwitch::sizeHint() const {
    return {52, 30};
}

void OnOffSwitch::paintEvent(QPaintEvent*) {
    const Theme& t = Theme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 3, -1, -3);
    QColor fill = isChecked() ? m_onColor : t.mutedText;
    if (!isChecked())
        fill.setAlpha(110);
    if (!isEnabled())
        fill.setAlpha(60);
    QPainterPath path;
    path.addRoundedRect(track, track.height() / 2, track.height() / 2);
    p.fillPath(path, fill);
    if (hasFocus()) {
        p.setPen(QPen(t.primary, 1.5));
        p.drawPath(path);
    }
    // The knob sits at the "on" end, which is the trailing edge of the reading
    // direction: the left in a right-to-left window.
    const qreal d = height() - 6;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const bool atRight = isChecked() != rtl;
    const qreal x = atRight ? width() - d - 3 : 3;
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, 3, d, d));
}
