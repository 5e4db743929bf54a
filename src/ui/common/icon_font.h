#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>

class QLabel;
class QWidget;

// Draws Material Icons glyphs (codepoints in ui/common/icons.h).
class IconFont final {
public:
    // Registers the packaged fonts (icons and the screen typefaces) once.
    static void ensureLoaded();
    static QString family();
    static QFont font(int pixelSize);
    static QString text(char16_t glyph) { return QString(QChar(glyph)); }
    // The glyph drawn in a square pixmap (device-pixel-ratio aware).
    static QPixmap pixmap(char16_t glyph, int size, const QColor& color, qreal dpr = 1.0);
    static QIcon icon(char16_t glyph, const QColor& color, int size = 48);
    // A label showing the glyph at the given pixel size and colour.
    static QLabel* label(char16_t glyph, int size, const QColor& color, QWidget* parent = nullptr);
    // Recolours a label made by label().
    static void setLabel(QLabel* label, char16_t glyph, const QColor& color);
};
