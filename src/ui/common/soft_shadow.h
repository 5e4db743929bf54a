#pragma once

#include <QColor>
#include <QRect>

class QPainter;

// The soft shadow of a rounded rectangle.
// A QGraphicsDropShadowEffect blurs again on every repaint of what it shades,
// a caret blinking in one of its fields included.
namespace SoftShadow {

// Paints the shadow of `rect` with corner `radius`, spread by `blur` pixels
// on every side. Only the corners are blurred (once per corner size and
// kept); the sides between them repeat one line, so a larger rectangle
// costs no more to shade.
void paint(QPainter& painter, const QRect& rect, qreal radius, int blur, const QColor& color);

} // namespace SoftShadow
