#pragma once

#include <QColor>
#include <QPixmap>
#include <QSize>

// The soft shadow of a rounded rectangle, blurred once per size and kept.
// A QGraphicsDropShadowEffect blurs again on every repaint of what it shades,
// a caret blinking in one of its fields included.
namespace SoftShadow {

// The shadow of a `size` rectangle with corner `radius`, spread by `blur`
// pixels on every side: the pixmap is `blur` larger than `size` all round.
QPixmap of(QSize size, qreal radius, int blur, const QColor& color);

} // namespace SoftShadow
