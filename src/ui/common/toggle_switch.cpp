#include "ui/common/toggle_switch.h"

#include "ui/common/theme.h"

#include <QPainter>
#include <QPainterPath>

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent), m_accent(Theme::success()) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ToggleSwitch::setAccent(const QColor& accent) {
    m_accent = accent;
    update();
}

QSize ToggleSwitch::sizeHint() const {
    return {52, 30};
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    const Theme& t = Theme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 3, -1, -3);
    const qreal radius = track.height() / 2;
    QPainterPath path;
    path.addRoundedRect(track, radius, radius);
    QColor fill = isChecked() ? m_accent : t.mutedText;
    if (!isChecked())
        fill.setAlpha(90);
    if (!isEnabled())
        fill.setAlpha(60);
    p.fillPath(path, fill);
    if (hasFocus()) {
        p.setPen(QPen(t.primary, 1.5));
        p.drawPath(path);
    }
    // The knob sits at the "on" end when checked; in a right-to-left window
    // that end is on the left, as the text reads.
    const bool knobRight = isChecked() != (layoutDirection() == Qt::RightToLeft);
    const qreal d = track.height() - 4;
    const qreal x = knobRight ? track.right() - 2 - d : track.left() + 2;
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, track.top() + 2, d, d));
}
