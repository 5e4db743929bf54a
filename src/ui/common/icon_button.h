#pragma once

#include <QColor>
#include <QString>

class QPushButton;
class QWidget;

// How a button showing one glyph of the icon font looks. A colour left
// invalid is not set, so the theme's button style shows through there.
struct IconButtonLook {
    int size = 40;       // the square's side
    int glyphPixels = 0; // 0: three fifths of the side
    QColor color;        // the glyph
    QColor background;   // the button
    QColor hover;        // the button under the pointer
    int radius = -1;     // corner radius; -1: half the side, a circle
    bool borderless = true;
    // The glyph's font in the style sheet, where a theme's button font would
    // otherwise shrink it.
    bool fontInStyle = false;
    // False: Enter in a dialog's field does not press it (close, delete).
    bool autoDefault = true;
};

// A square glyph button with a pointing hand, named for tests and people.
QPushButton* makeIconButton(char16_t glyph, const QString& objectName, const IconButtonLook& look,
                            QWidget* parent, const QString& toolTip = {});
