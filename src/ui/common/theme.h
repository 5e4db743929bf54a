#pragma once

#include <QColor>
#include <QString>

class QWidget;

// The two looks of the program. Both share an indigo primary and a pink
// secondary colour; the dark one has near-black pages and dark grey cards, the
// light one very light grey pages and white cards.
//
// Styling hooks for screens (set with QWidget::setProperty before showing):
//   QPushButton "variant": "primary" | "success" | "danger" | "warning" | "info"
//                          | "purple" | "ghost" | "flat"
//   QLabel "role":         "title" | "subtitle" | "caption" | "muted" | "big"
// Colours for painting by hand: Theme::current().
struct Theme final {
    bool dark = true;
    QColor primary;   // indigo
    QColor secondary; // pink
    QColor page;      // page background
    QColor surface;   // cards
    QColor surfaceAlt;
    QColor text;
    QColor mutedText;
    QColor border;
    QColor gradientFrom; // diagonal page gradient
    QColor gradientMid;
    QColor gradientTo;

    // Fixed signal colours, the same in both looks.
    static QColor success() { return QColor(0x10, 0xb9, 0x81); }
    static QColor danger() { return QColor(0xef, 0x44, 0x44); }
    static QColor warning() { return QColor(0xf5, 0x9e, 0x0b); }
    static QColor info() { return QColor(0x3b, 0x82, 0xf6); }
    static QColor purple() { return QColor(0x8b, 0x5c, 0xf6); }

    static const Theme& darkTheme();
    static const Theme& lightTheme();
    static const Theme& current();

    // Makes the look current for the whole application: palette, fonts and
    // style sheet. Widgets that paint by hand read current() on paint.
    static void apply(bool dark);

    QString styleSheet() const;
};
