#pragma once

#include "core/printing/receipt_layout.h"

#include <QByteArray>

using cairo_t = struct _cairo;

// Paints a laid-out receipt with cairo: the one drawing both the PDF and the
// thermal printer's picture come from.
class ReceiptPainter {
public:
    explicit ReceiptPainter(const ReceiptLayout& layout) : m_layout(layout) {}

    // What a drawing is for: the same pixels either way, grouped into the
    // operations that are cheap for that kind of surface.
    enum class Target { Document, Picture };
    // Draws the elements in page points at the origin, unscaled.
    void paint(cairo_t* cr, Target target) const;

    // The whole page in points, the content drawn smaller when taller than
    // the page: what the PDF's one page holds, on any surface.
    void paintPage(cairo_t* cr) const;

    // One-page PDF document; throws PrintError when cairo cannot make it.
    QByteArray pdf() const;

    // The fixed cost of any receipt: an empty page of the same size that
    // sets the three fonts (one letter each, so they are embedded); with
    // `obtainFonts` it registers the font files anew first.
    static QByteArray fontsOnlyPdf(bool obtainFonts = false);

private:
    const ReceiptLayout& m_layout;
};
