/*
 * Turns a laid-out receipt into cairo drawing calls, for a one-page PDF or for any surface a
 * caller supplies. The PDF path sets the document's metadata, fits the content to the page and
 * then runs the same element drawing that a caller can run directly. That drawing sends boxes and
 * images to the page as they are met, and holds back plain rectangles, grouped by colour, and then
 * texts. Texts whose glyphs can be placed by hand are gathered into batches and emitted with or
 * without a text layer, while the others go through Pango.
 */
#include "core/printing/receipt_painter.h"

#include "core/printing/cairo_canvas.h"
#include "core/printing/receipt_fonts.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Alpha is dropped: every colour is painted opaque.
void setColor(cairo_t* cr, const QColor& c) {
    cairo_set_source_rgb(cr, c.redF(), c.greenF(), c.blueF());
}

// Leaves a closed path for the caller to fill or stroke. The radius is held to half the shorter
// side, so a 40 by 10 box asked for radius 8 gets 5 and its short sides become half circles.
void roundedRect(cairo_t* cr, const QRectF& r, double radius) {
    radius = std::min({radius, r.width() / 2.0, r.height() / 2.0});
    const double x0 = r.left(), y0 = r.top(), x1 = r.right(), y1 = r.bottom();
    // Without a new sub-path, cairo would join any current point to the first arc with a straight
    // line.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x1 - radius, y0 + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, x1 - radius, y1 - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, x0 + radius, y1 - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, x0 + radius, y0 + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void drawImage(cairo_t* cr, const ReceiptElement& e) {
    // This format has the same pixel layout as cairo's ARGB32, premultiplied alpha included, so
    // rows can be copied byte for byte.
    const QImage img = e.image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Copied into cairo's own buffer: the PDF surface may read it only when
    // the page is finished.
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, img.width(), img.height());
    // Cairo requires a flush before its pixels are touched directly and a mark_dirty afterwards,
    // or it may go on using stale contents.
    cairo_surface_flush(surface);
    unsigned char* dst = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Row by row, because the two images may pad their rows differently.
    for (int row = 0; row < img.height(); ++row)
        std::memcpy(dst + static_cast<std::ptrdiff_t>(row) * stride, img.constScanLine(row),
                    static_cast<size_t>(img.width()) * 4);
    cairo_surface_mark_dirty(surface);
    cairo_save(cr);
    cairo_translate(cr, e.rect.x(), e.rect.y());
    // From here one unit is one image pixel: 200 pixels in a rect 50 points wide give a factor of
    // 0.25. The axes scale separately, so the image fills the rect whatever its proportions.
    cairo_scale(cr, e.rect.width() / img.width(), e.rect.height() / img.height());
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_restore(cr);
    // Drops only this function's reference; cairo keeps its own for as long as the target needs
    // the pixels.
    cairo_surface_destroy(surface);
}

void drawBox(cairo_t* cr, const ReceiptElement& e) {
    // The border lies inside the box: its outer edge is the box edge.
    const double inset = e.borderWidth / 2.0;
    // A stroke is centred on its path. With a 2 point border on a box from 0 to 100, the path runs
    // from 1 to 99 and the ink from 0 to 2 and from 98 to 100. The radius shrinks by the same
    // inset, so the outer corner keeps the requested one.
    const QRectF r = e.rect.adjusted(inset, inset, -inset, -inset);
    roundedRect(cr, r, std::max(0.0, e.radius - inset));
    if (e.gradientTop.isValid()) {
        // Runs upwards across the whole box: stop 0 is `fill` at the bottom edge, stop 1 is
        // `gradientTop` at the top.
        cairo_pattern_t* pattern = cairo_pattern_create_linear(0, e.rect.bottom(), 0, e.rect.top());
        cairo_pattern_add_color_stop_rgb(pattern, 0, e.fill.redF(), e.fill.greenF(),
                                         e.fill.blueF());
        cairo_pattern_add_color_stop_rgb(pattern, 1, e.gradientTop.redF(), e.gradientTop.greenF(),
                                         e.gradientTop.blueF());
        cairo_set_source(cr, pattern);
        // The path is preserved because the border strokes the same one.
        cairo_fill_preserve(cr);
        cairo_pattern_destroy(pattern);
    } else if (e.fill.isValid()) {
        setColor(cr, e.fill);
        cairo_fill_preserve(cr);
    }
    if (e.borderWidth > 0 && e.borderColor.isValid()) {
        setColor(cr, e.borderColor);
        cairo_set_line_width(cr, e.borderWidth);
        cairo_stroke(cr);
    }
    // With no border the preserved path is still current and would be filled again with the next
    // shape.
    cairo_new_path(cr);
}

// Glyph runs of one font, colour and direction, gathered from many texts so
// they go to the page in one operation, with their text for the PDF's text
// layer.
struct GlyphBatch {
    // Borrowed from the Pango font of a shaped text, with no reference taken, so a batch must not
    // outlive the layouts it was gathered from.
    cairo_scaled_font_t* font = nullptr;
    QColor color;
    bool backward = false;
    QByteArray utf8;
    // Filled only for a text layer, in the order of `utf8`. Their byte counts must add up to its
    // length and their glyph counts to the glyphs in `blocks`, or cairo rejects the whole call.
    std::vector<cairo_text_cluster_t> clusters;
    // Right-to-left runs: cairo reads their clusters from the end of the glyph
    // array, so the runs' glyph blocks are laid down in reverse.
    std::vector<std::vector<cairo_glyph_t>> blocks;
};

// Tells whether addRuns can place this text by itself. It applies no run-level shifts, and empty
// or unknown glyphs have no outline in the font to show, so one such run sends the whole text to
// Pango.
bool drawable(PangoLayout* layout) {
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    bool ok = true;
    do {
        const PangoGlyphItem* run = pango_layout_iter_get_run_readonly(iter);
        // A null run marks the end of a line; `continue` still evaluates the loop condition, which
        // moves the iterator on.
        if (!run)
            continue;
        if (run->y_offset != 0 || run->start_x_offset != 0 || run->end_x_offset != 0)
            ok = false;
        for (int i = 0; ok && i < run->glyphs->num_glyphs; ++i) {
            const PangoGlyph g = run->glyphs->glyphs[i].glyph;
            if (g == PANGO_GLYPH_EMPTY || (g & PANGO_GLYPH_UNKNOWN_FLAG))
                ok = false;
        }
    } while (ok && pango_layout_iter_next_run(iter));
    pango_layout_iter_free(iter);
    return ok;
}

void addRuns(std::vector<GlyphBatch>& batches, const ReceiptElement& e, bool textLayer) {
    PangoLayout* layout = e.shaped.get();
    const char* text = pango_layout_get_text(layout);
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    do {
        PangoGlyphItem* run = pango_layout_iter_get_run_readonly(iter);
        if (!run)
            continue;
        PangoRectangle logical;
        pango_layout_iter_get_run_extents(iter, nullptr, &logical);
        // Pango measures in 1/1024 point from the layout's top: a baseline of 10240 lies 10 points
        // below the element's top.
        const double baseline =
            e.rect.y() + static_cast<double>(pango_layout_iter_get_baseline(iter)) / PANGO_SCALE;
        cairo_scaled_font_t* font =
            pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(run->item->analysis.font));
        // Odd bidi levels are right to left.
        const bool backward = (run->item->analysis.level & 1) != 0;

        // Fonts are compared by pointer; a scaled font carries its size, so different sizes land
        // in different batches.
        auto it = std::find_if(batches.begin(), batches.end(), [&](const GlyphBatch& b) {
            return b.font == font && b.color == e.color && b.backward == backward;
        });
        if (it == batches.end()) {
            batches.push_back(GlyphBatch{font, e.color, backward, {}, {}, {}});
            it = batches.end() - 1;
        }

        std::vector<cairo_glyph_t> glyphs;
        glyphs.reserve(static_cast<size_t>(run->glyphs->num_glyphs));
        // Glyphs are stored left to right even in right-to-left runs. The pen moves by each
        // glyph's width, while its offset shifts that glyph alone.
        double x = e.rect.x() + static_cast<double>(logical.x) / PANGO_SCALE;
        for (int i = 0; i < run->glyphs->num_glyphs; ++i) {
            const PangoGlyphInfo& gi = run->glyphs->glyphs[i];
            glyphs.push_back({gi.glyph, x + static_cast<double>(gi.geometry.x_offset) / PANGO_SCALE,
                              baseline + static_cast<double>(gi.geometry.y_offset) / PANGO_SCALE});
            x += static_cast<double>(gi.geometry.width) / PANGO_SCALE;
        }
        it->blocks.push_back(std::move(glyphs));
        if (!textLayer)
            continue;
        it->utf8.append(text + run->item->offset, run->item->length);
        PangoGlyphItemIter cluster;
        for (gboolean more = pango_glyph_item_iter_init_start(&cluster, run, text); more;
             more = pango_glyph_item_iter_next_cluster(&cluster)) {
            const int bytes = cluster.end_index - cluster.start_index;
            // In a backward run the glyph indexes fall as the text advances: start 4 and end 2
            // mean two glyphs. A lam-alef drawn as one ligature gives {4, 1}, four UTF-8 bytes for
            // one glyph.
            const int count = backward ? cluster.start_glyph - cluster.end_glyph
                                       : cluster.end_glyph - cluster.start_glyph;
            it->clusters.push_back({bytes, count});
        }
    } while (pango_layout_iter_next_run(iter));
    pango_layout_iter_free(iter);
}

void showBatches(cairo_t* cr, const std::vector<GlyphBatch>& batches, bool textLayer) {
    for (const GlyphBatch& b : batches) {
        std::vector<cairo_glyph_t> glyphs;
        if (b.backward) {
            // Runs A then B are laid down as B, A; cairo, reading from the end, meets A's glyphs
            // first, as in `utf8`.
            for (auto block = b.blocks.rbegin(); block != b.blocks.rend(); ++block)
                glyphs.insert(glyphs.end(), block->begin(), block->end());
        } else {
            for (const auto& block : b.blocks)
                glyphs.insert(glyphs.end(), block.begin(), block.end());
        }
        cairo_set_scaled_font(cr, b.font);
        setColor(cr, b.color);
        if (textLayer)
            cairo_show_text_glyphs(cr, b.utf8.constData(), static_cast<int>(b.utf8.size()),
                                   glyphs.data(), static_cast<int>(glyphs.size()),
                                   b.clusters.data(), static_cast<int>(b.clusters.size()),
                                   b.backward ? CAIRO_TEXT_CLUSTER_FLAG_BACKWARD
                                              : cairo_text_cluster_flags_t(0));
        else
            cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
    }
}

// On a page of pixels cairo composites the glyphs of one call through a mask
// as large as their extent, so a batch spanning the whole receipt would
// blend megabytes of empty mask; there each text goes on its own (a few
// glyphs, a mask its size). A PDF takes the batches: fewer operations, one
// text layer per font.
void drawTexts(cairo_t* cr, const QList<const ReceiptElement*>& texts,
               ReceiptPainter::Target target) {
    const bool picture = target == ReceiptPainter::Target::Picture;
    std::vector<GlyphBatch> batches;
    for (const ReceiptElement* e : texts) {
        if (drawable(e->shaped.get())) {
            addRuns(batches, *e, !picture);
            if (picture) {
                showBatches(cr, batches, false);
                batches.clear();
            }
        } else {
            // Rare texts (missing letters, invisible marks) keep Pango's own drawing.
            setColor(cr, e->color);
            // Pango puts the layout's top left corner at the current point, not its baseline.
            cairo_move_to(cr, e->rect.x(), e->rect.y());
            pango_cairo_show_layout(cr, e->shaped.get());
        }
    }
    // Emits everything gathered for a document; for a picture the batches are already empty here.
    showBatches(cr, batches, !picture);
}

} // namespace

void ReceiptPainter::paint(cairo_t* cr, Target target) const {
    // Shapes first, text on top: no text on a receipt lies under a shape, so
    // the picture is the same, and the page needs far fewer drawing operations.
    QList<const ReceiptElement*> texts;
    // Keeps colours in order of first appearance. These rectangles are filled after the loop, so
    // they cover boxes and images even when they come earlier in the list.
    QList<std::pair<QColor, QList<QRectF>>> rectsByColor;
    for (const ReceiptElement& e : m_layout.elements()) {
        switch (e.kind) {
        case ReceiptElement::Kind::Text:
            // Points into the layout's own list, which must stay unchanged until the texts are
            // drawn.
            texts.append(&e);
            break;
        case ReceiptElement::Kind::Rect: {
            auto it = std::find_if(rectsByColor.begin(), rectsByColor.end(),
                                   [&](const auto& g) { return g.first == e.color; });
            if (it == rectsByColor.end())
                rectsByColor.append({e.color, {e.rect}});
            else
                it->second.append(e.rect);
            break;
        }
        case ReceiptElement::Kind::Box:
            drawBox(cr, e);
            break;
        case ReceiptElement::Kind::Image:
            drawImage(cr, e);
            break;
        }
    }
    for (const auto& [color, rects] : rectsByColor) {
        setColor(cr, color);
        for (const QRectF& r : rects)
            cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
        cairo_fill(cr);
    }
    drawTexts(cr, texts, target);
}

void ReceiptPainter::paintPage(cairo_t* cr) const {
    // Content taller than the page is drawn smaller, centred, so the one page
    // still carries every line and the total.
    cairo_save(cr);
    const double scale = m_layout.fitScale();
    if (scale < 1.0) {
        // Moved before scaling, so the offset is in page points: at scale 0.8 the content is about
        // 181.4 wide and 22.7 stays free on each side.
        cairo_translate(cr, (ReceiptLayout::pageWidth - ReceiptLayout::pageWidth * scale) / 2.0,
                        0.0);
        cairo_scale(cr, scale, scale);
    }
    paint(cr, Target::Document);
    cairo_restore(cr);
}

QByteArray ReceiptPainter::pdf() const {
    QByteArray out;
    CairoCanvas canvas =
        CairoCanvas::pdf(&out, ReceiptLayout::pageWidth, ReceiptLayout::pageHeight);
    const QByteArray title = m_layout.title().toUtf8();
    cairo_pdf_surface_set_metadata(canvas.surface(), CAIRO_PDF_METADATA_TITLE, title.constData());
    cairo_pdf_surface_set_metadata(canvas.surface(), CAIRO_PDF_METADATA_CREATOR, "Veltra Cashier");
    cairo_t* cr = canvas.cr();
    paintPage(cr);
    cairo_show_page(cr);
    // Cairo writes the closing parts of a PDF when its surface is finished, so `out` is complete
    // only after this.
    canvas.finish();
    return out;
}

QByteArray ReceiptPainter::fontsOnlyPdf(bool obtainFonts) {
    // Declared outside the `if` so that newly registered fonts still exist while their context
    // shapes and draws the letters.
    std::unique_ptr<ReceiptFonts> fresh;
    if (obtainFonts)
        fresh = ReceiptFonts::registerAgain();
    PangoContext* context = fresh ? fresh->context() : ReceiptFonts::instance().context();
    QByteArray out;
    CairoCanvas canvas =
        CairoCanvas::pdf(&out, ReceiptLayout::pageWidth, ReceiptLayout::pageHeight);
    cairo_t* cr = canvas.cr();
    double y = 0.0;
    for (ReceiptFont font : {ReceiptFont::Medium, ReceiptFont::Bold, ReceiptFont::Regular}) {
        const auto layout = ReceiptLayout::shapeText(
            context, u"ا"_s, font, 10, ReceiptLayout::pageWidth, Qt::AlignHCenter, 0.0);
        cairo_move_to(cr, 0.0, y);
        pango_cairo_show_layout(cr, layout.get());
        // The letters' tops fall at 0, 20 and 40 points, clear of one another at size 10.
        y += 20.0;
    }
    cairo_show_page(cr);
    canvas.finish();
    return out;
}
