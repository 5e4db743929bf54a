#pragma once

#include <QColor>

class QWidget;

// An icon glyph in the given colour on a rounded box tinted with the same
// colour (alpha 0-255): the badges of settings and device cards.
QWidget* makeIconBadge(char16_t glyph, int glyphSize, const QColor& color, int boxSize,
                       QWidget* parent, int tintAlpha = 38);
