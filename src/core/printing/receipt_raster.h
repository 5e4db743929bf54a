#pragma once

#include "core/printing/receipt_painter.h"

#include <QImage>

// The receipt as a thermal printer prints it: the layout drawn by the same
// code as the PDF, scaled so the roll's width spans `dots` dots less
// edgeDots at each side, turned to black and white and trimmed to its
// content. The roll has no page, so a long receipt keeps its size rather
// than being shrunk onto one page.
namespace ReceiptRaster {

// Dots left white at each edge of the head: the outermost ones may fall
// past the paper or print faintly.
inline constexpr int edgeDots = 8;

// Light fills (table headers, the total's box) print white; rules, borders
// and text print black.
inline constexpr int blackBelow = 200;

// A one-bit picture whose colour 1 is black; throws PrintError when cairo
// cannot draw it.
QImage render(const ReceiptLayout& layout, int dots);

// The page before black and white: 32-bit colour, white where nothing is
// drawn, the page's width spanning the dots between the edges, as tall as
// the content at that width.
QImage page(const ReceiptLayout& layout, int dots, ReceiptPainter::Target target);

// The one-bit picture of 32-bit pixels (0xXXRRGGBB, rows pixelsPerRow
// apart): a dot is black when its luminance, (299 R + 587 G + 114 B) / 1000
// rounded down, is below blackBelow.
QImage blackAndWhite(const quint32* pixels, int width, int height, int pixelsPerRow);

} // namespace ReceiptRaster
