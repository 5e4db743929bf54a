#pragma once

#include "core/printing/receipt_fonts.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>

#include <memory>

using PangoLayout = struct _PangoLayout;

// One thing drawn on a receipt, in page points (origin top left, y down).
// The list of these is what the receipt looks like; the PDF is drawn from it.
struct ReceiptElement {
    enum class Kind {
        Text,  // `text` laid out in `rect` (its width is the wrapping width)
        Rect,  // a filled rectangle in `color`: rules, table lines, cell fills
        Box,   // rounded box: `fill` (or a gradient up to `gradientTop`) and a border
        Image, // `image` drawn into `rect`
    };

    Kind kind = Kind::Text;
    // What the element is for ("title", "item.price", ...), so the layout can
    // be inspected by meaning rather than by position.
    QString role;
    QRectF rect;

    QString text;
    ReceiptFont font = ReceiptFont::Regular;
    double fontSize = 0.0;
    double letterSpacing = 0.0;
    Qt::Alignment alignment = Qt::AlignHCenter;
    QColor color = Qt::black;

    QColor fill;        // invalid: not filled
    QColor gradientTop; // valid: fill runs from `fill` at the bottom to this at the top
    QColor borderColor;
    double borderWidth = 0.0;
    double radius = 0.0;

    QImage image;

    // The shaped text, kept so drawing does not shape it again.
    std::shared_ptr<PangoLayout> shaped;
};
