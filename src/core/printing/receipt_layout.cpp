/*
 * Turns receipt content into a list of positioned elements and draws that list with cairo. build()
 * drives a Builder down the page: its steps add elements at the running height `y` and move it on,
 * so the order of calls is the order on paper. draw() paints boxes and images, then plain
 * rectangles by colour, then the texts, reusing the layouts shaped for measuring. toPdf() puts
 * this on a single page, shrunk when the content is too tall.
 */
#include "core/printing/receipt_layout.h"

#include "core/printing/print_error.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

using namespace Qt::StringLiterals;

namespace {

constexpr double W = ReceiptLayout::pageWidth;
// Relative widths of the item, quantity and price columns.
constexpr double kColumnFlex[3] = {2.0, 1.0, 1.2};
constexpr double kCellPadding = 4.0;

QColor rgb(QRgb value) {
    return QColor::fromRgb(value);
}

// Shapes one text and gives it back with its Pango reference released by the last owner. A width
// of 0 or less means no wrapping, so the text keeps its natural width; labelledBox() relies on
// this with -1.
std::shared_ptr<PangoLayout> shapeText(PangoContext* context, const QString& text, ReceiptFont font,
                                       double size, double width, Qt::Alignment alignment,
                                       double letterSpacing) {
    PangoLayout* layout = pango_layout_new(context);
    // Keeps the context's right-to-left base direction. Otherwise a text that starts with Latin
    // letters, such as a device name, would set its own direction.
    pango_layout_set_auto_dir(layout, FALSE);
    PangoFontDescription* desc = ReceiptFonts::describe(font, size);
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    if (width > 0) {
        // Pango counts 1024 units to a point, so 50 points become 51200. WORD_CHAR also breaks
        // inside a word that is wider than the cell, which would otherwise run into the next
        // column.
        pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
    if (alignment & Qt::AlignHCenter)
        pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
    else if (alignment & Qt::AlignLeft)
        pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
    else
        pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT);
    if (letterSpacing != 0.0) {
        PangoAttrList* attrs = pango_attr_list_new();
        // The list takes over the attribute and the layout takes its own reference to the list, so
        // only the list is released here. Without a range set, the spacing covers the whole text.
        pango_attr_list_insert(
            attrs, pango_attr_letter_spacing_new(static_cast<int>(letterSpacing * PANGO_SCALE)));
        pango_layout_set_attributes(layout, attrs);
        pango_attr_list_unref(attrs);
    }
    const QByteArray utf8 = text.toUtf8();
    // The length is in UTF-8 bytes, not in characters: an Arabic letter counts as two.
    pango_layout_set_text(layout, utf8.constData(), static_cast<int>(utf8.size()));
    return std::shared_ptr<PangoLayout>(layout, [](PangoLayout* l) { g_object_unref(l); });
}

// The logical size, not the inked one: it includes the full line height, so texts with and without
// descenders take the same room.
QSizeF logicalSize(PangoLayout* layout) {
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    return {static_cast<double>(logical.width) / PANGO_SCALE,
            static_cast<double>(logical.height) / PANGO_SCALE};
}

// Lays the receipt out top to bottom, one child of the page column after the
// other, keeping the running height.
class Builder {
public:
    PangoContext* context = ReceiptFonts::instance().context();
    QList<ReceiptElement> elements;
    double y = 0.0;
    // Texts repeat on a bill (quantities, prices): each distinct one is shaped once.
    using ShapeKey = std::tuple<int, double, double, int, double, QString>;
    // The key holds each argument that shapes the text; colour and position are left out because
    // they apply only when drawing. A new shaping option must join the key, or texts that differ
    // in it would share one layout. Elements share the cached layouts, so these must not be
    // changed afterwards.
    std::map<ShapeKey, std::pair<std::shared_ptr<PangoLayout>, QSizeF>> shapedTexts;

    void space(double points) { y += points; }

    // Makes the element without adding it or moving `y`, so a caller can measure a whole row
    // before it places the background and the next row.
    ReceiptElement textElement(const QString& role, const QString& text, ReceiptFont font,
                               double size, QRgb color, double x, double top, double width,
                               Qt::Alignment alignment, double letterSpacing = 0.0) {
        ReceiptElement e;
        e.kind = ReceiptElement::Kind::Text;
        e.role = role;
        e.text = text;
        e.font = font;
        e.fontSize = size;
        e.letterSpacing = letterSpacing;
        e.alignment = alignment;
        e.color = rgb(color);
        const ShapeKey key{int(font), size, width, int(alignment), letterSpacing, text};
        auto it = shapedTexts.find(key);
        if (it == shapedTexts.end()) {
            auto shaped = shapeText(context, text, font, size, width, alignment, letterSpacing);
            const QSizeF measured = logicalSize(shaped.get());
            it = shapedTexts.emplace(key, std::make_pair(std::move(shaped), measured)).first;
        }
        e.shaped = it->second.first;
        const QSizeF measured = it->second.second;
        // The height is always the measured one, so a text wrapped over several lines makes its
        // row or line taller. The width is the one given, or the measured one when there is no
        // wrapping.
        e.rect = QRectF(x, top, width > 0 ? width : measured.width(), measured.height());
        return e;
    }

    // A full-width centred line of text.
    void centred(const QString& role, const QString& text, ReceiptFont font, double size,
                 QRgb color, double letterSpacing = 0.0) {
        const ReceiptElement e =
            textElement(role, text, font, size, color, 0.0, y, W, Qt::AlignHCenter, letterSpacing);
        y += e.rect.height();
        elements.append(e);
    }

    void rect(const QString& role, const QRectF& r, QRgb color) {
        ReceiptElement e;
        e.kind = ReceiptElement::Kind::Rect;
        e.role = role;
        e.rect = r;
        e.color = rgb(color);
        elements.append(e);
    }

    // A horizontal rule across the page, centred in a band.
    void divider(const QString& role, double band, double thickness, QRgb color) {
        // With a band of 16 and a thickness of 1 the rule starts 7.5 points below `y`, and `y`
        // moves on by 16.
        rect(role, QRectF(0.0, y + (band - thickness) / 2.0, W, thickness), color);
        y += band;
    }

    void logo(const QImage& image) {
        constexpr double box = 75.0;
        if (image.width() > 0 && image.height() > 0) {
            // The smaller ratio keeps the whole image inside the square. An image of 300 by 150
            // gets min(0.25, 0.5) = 0.25 and is drawn 75 by 37.5, starting 18.75 points down. A
            // small image is enlarged: 50 by 50 gets 1.5.
            const double scale = std::min(box / image.width(), box / image.height());
            const double w = image.width() * scale;
            const double h = image.height() * scale;
            ReceiptElement e;
            e.kind = ReceiptElement::Kind::Image;
            e.role = u"logo"_s;
            e.rect = QRectF((W - w) / 2.0, y + (box - h) / 2.0, w, h);
            e.image = image;
            elements.append(e);
        }
        // The full square is used up whatever the image's shape, so the lines below start at the
        // same height for a wide logo and a tall one.
        y += box;
    }

    // Adds the header, one row per line and last the grid, which needs the final row heights;
    // `rowEdges` gathers them on the way. With `report` the headings differ, a line's price is
    // taken as its amount and its notes are printed as plain detail.
    void table(const QList<ReceiptLine>& lines, bool report) {
        const double flexSum = kColumnFlex[0] + kColumnFlex[1] + kColumnFlex[2];
        // Right to left: the item column stands at the right edge.
        double colRight[3];
        double colWidth[3];
        double right = W;
        for (int c = 0; c < 3; ++c) {
            // The shares add up to 4.2, so the item column gets 2 / 4.2, about 47.6 % of the page,
            // the quantity 23.8 % and the price 28.6 %.
            colWidth[c] = W * kColumnFlex[c] / flexSum;
            colRight[c] = right;
            right -= colWidth[c];
        }
        // The left end of the cell's text area, also for right-aligned text: the alignment works
        // inside the width that cellW() gives.
        auto cellX = [&](int c) { return colRight[c] - colWidth[c] + kCellPadding; };
        auto cellW = [&](int c) { return colWidth[c] - 2 * kCellPadding; };

        const double top = y;
        QList<double> rowEdges{top};

        // Header row.
        {
            const QString heads[3] = {report ? u"البند"_s : u"المنتج"_s,
                                      report ? u"العدد"_s : u"الكمية"_s,
                                      report ? u"المبلغ"_s : u"السعر"_s};
            // Held back until the tallest heading is known: the grey fill needs that height and
            // goes into the list ahead of the texts.
            QList<ReceiptElement> cells;
            double h = 0.0;
            for (int c = 0; c < 3; ++c) {
                cells.append(textElement(u"table.header"_s, heads[c], ReceiptFont::Bold, 11,
                                         0x000000, cellX(c), y + kCellPadding, cellW(c),
                                         Qt::AlignHCenter));
                h = std::max(h, cells.last().rect.height());
            }
            const double rowH = h + 2 * kCellPadding;
            rect(u"table.header.fill"_s, QRectF(0.0, y, W, rowH), 0xE0E0E0);
            elements.append(cells);
            y += rowH;
            rowEdges.append(y);
        }

        for (const ReceiptLine& line : lines) {
            double itemH = 0.0;
            ReceiptElement name =
                textElement(u"item.name"_s, line.name, ReceiptFont::Medium, 10, 0x000000, cellX(0),
                            y + kCellPadding, cellW(0), Qt::AlignRight);
            // Counts only the item cell's own stack: the note below starts where the name ends,
            // however many lines the name wrapped to.
            itemH += name.rect.height();
            elements.append(name);
            if (line.notes && !line.notes->isEmpty()) {
                // A line that is itself named as a note does not get the same word in front again,
                // and a report's detail is printed as it stands.
                const QString note =
                    report || line.name == u"ملاحظة"_s ? *line.notes : u"ملاحظة: "_s + *line.notes;
                ReceiptElement e =
                    textElement(report ? u"item.detail"_s : u"item.note"_s, note,
                                ReceiptFont::Regular, 9, report ? 0x424242 : 0xD32F2F, cellX(0),
                                y + kCellPadding + itemH, cellW(0), Qt::AlignRight);
                itemH += e.rect.height();
                elements.append(e);
            }
            // In a report a count of 0 or less leaves the cell empty; on a bill the number is
            // printed as it is, 0 included.
            const QString count =
                report && line.quantity <= 0 ? QString() : QString::number(line.quantity);
            const ReceiptElement quantity =
                textElement(u"item.quantity"_s, count, ReceiptFont::Medium, 10, 0x000000, cellX(1),
                            y + kCellPadding, cellW(1), Qt::AlignHCenter);
            // A price of 5000 with a quantity of 3 prints 5000 in a report and 15000 on a bill.
            const double amount =
                report ? line.price : line.price * static_cast<double>(line.quantity);
            const ReceiptElement price = textElement(
                u"item.price"_s, ReceiptLayout::amountText(amount) + u" د.ع"_s, ReceiptFont::Medium,
                10, 0x000000, cellX(2), y + kCellPadding, cellW(2), Qt::AlignHCenter);
            elements.append(quantity);
            elements.append(price);
            // The tallest cell sets the row. A name of 15 points with a note of 13 beside a
            // quantity of 15 gives 28, and 36 with the padding above and below.
            const double h = std::max({itemH, quantity.rect.height(), price.rect.height()});
            y += h + 2 * kCellPadding;
            rowEdges.append(y);
        }

        // Lines 1 point wide on every cell edge; the outer ones stay inside the
        // table so none is half cut at the paper's edge.
        constexpr double t = 1.0;
        const double bottom = y;
        for (int i = 0; i < rowEdges.size(); ++i) {
            // In a table from 100 to 300, the line at 150 starts at 149.5, centred on its edge.
            // The first would start at 99.5 and is held at 100; the last would start at 299.5 and
            // is held at 299.
            const double edge = std::clamp(rowEdges[i] - t / 2.0, top, bottom - t);
            rect(u"table.line"_s, QRectF(0.0, edge, W, t), 0x000000);
        }
        // Four edges for three columns: the page's right edge, then the left edge of each column,
        // the last of which falls at about 0.
        QList<double> colEdges{W};
        for (int c = 0; c < 3; ++c)
            colEdges.append(colRight[c] - colWidth[c]);
        for (double edge : colEdges) {
            const double x = std::clamp(edge - t / 2.0, 0.0, W - t);
            rect(u"table.line"_s, QRectF(x, top, t, bottom - top), 0x000000);
        }
    }

    // A box across the page less 8 points a side, with a label at the right
    // and a value at the left, vertically centred.
    void labelledBox(const QString& role, double padX, double padY, const QString& label,
                     double labelSize, const QString& value, double valueSize, QRgb textColor,
                     ReceiptElement box) {
        const double left = 8.0;
        const double width = W - 16.0;
        // Label and value are first made at 0,0 in their natural size, because the box height
        // follows from theirs; they are moved into place below. Neither wraps, so a long value is
        // not kept clear of the label.
        ReceiptElement l = textElement(role + u".label"_s, label, ReceiptFont::Bold, labelSize,
                                       textColor, 0.0, 0.0, -1.0, Qt::AlignRight);
        ReceiptElement v = textElement(role + u".value"_s, value, ReceiptFont::Bold, valueSize,
                                       textColor, 0.0, 0.0, -1.0, Qt::AlignLeft);
        const double inner = std::max(l.rect.height(), v.rect.height());
        const double boxH = inner + 2 * padY;
        box.role = role + u".box"_s;
        box.rect = QRectF(left, y, width, boxH);
        // The smaller of the two is centred against the taller: with heights of 20 and 24 and a
        // padding of 12, the first starts 14 points below the box's top and the second 12.
        l.rect.moveTopRight(QPointF(left + width - padX, y + padY + (inner - l.rect.height()) / 2));
        v.rect.moveTopLeft(QPointF(left + padX, y + padY + (inner - v.rect.height()) / 2));
        elements.append(box);
        elements.append(l);
        elements.append(v);
        y += boxH;
    }
};

} // namespace

// Places the parts from logo to print time and keeps the final height for fitScale(). The logo,
// phone and device lines take no height of their own when absent. The settlement lines sit inside
// the total section, so without `showTotal` they are not printed either.
ReceiptLayout ReceiptLayout::build(const Content& content) {
    Builder b; // takes the fonts first: no receipt without them

    // An image that could not be read counts as no logo.
    if (content.logo && !content.logo->isNull()) {
        b.logo(*content.logo);
        b.space(4);
    }
    b.centred(u"brand"_s, content.brand, ReceiptFont::Bold, 22, 0x0D47A1, 1.0);
    if (!content.phone.isEmpty())
        b.centred(u"phone"_s, u"هاتف: "_s + content.phone, ReceiptFont::Medium, 11, 0x424242);
    b.space(2);
    if (!content.deviceName.isEmpty())
        b.centred(u"device"_s, u"الطاولة: "_s + content.deviceName, ReceiptFont::Medium, 13,
                  0xD84315);
    b.space(2);
    b.centred(u"date"_s, u"التاريخ: "_s + dateText(content.now), ReceiptFont::Regular, 11,
              0x616161);
    b.space(2);
    b.space(2);
    b.centred(u"title"_s, content.title, ReceiptFont::Medium, 13, 0x000000);
    b.divider(u"rule"_s, 16, 1, 0x607D8B);
    b.space(4);
    b.table(content.lines, content.report);
    b.space(4);

    if (content.showTotal) {
        double total = 0.0;
        qint64 count = 0;
        for (const ReceiptLine& line : content.lines) {
            // Summed from the lines with the same product as a bill's price column. The amount due
            // further down is taken from the settlement and not worked out from this sum.
            total += line.price * static_cast<double>(line.quantity);
            count += line.quantity;
        }
        b.space(8);
        b.divider(u"total.rule"_s, 16, 2, 0xBDBDBD);
        b.space(6);

        ReceiptElement countBox;
        countBox.kind = ReceiptElement::Kind::Box;
        countBox.fill = rgb(0xF5F5F5);
        countBox.borderColor = rgb(0xBDBDBD);
        countBox.borderWidth = 1;
        countBox.radius = 6;
        b.labelledBox(u"count"_s, 12, 8, u"إجمالي العناصر:"_s, 11,
                      QString::number(count) + u" عنصر"_s, 11, 0x424242, countBox);
        b.space(8);

        ReceiptElement totalBox;
        totalBox.kind = ReceiptElement::Kind::Box;
        totalBox.fill = rgb(0xE3F2FD);
        totalBox.gradientTop = rgb(0xBBDEFB);
        totalBox.borderColor = rgb(0x42A5F5);
        totalBox.borderWidth = 2;
        totalBox.radius = 8;
        b.labelledBox(u"total"_s, 12, 12, u"المجموع الكلي:"_s, 13, amountText(total) + u" د.ع"_s,
                      14, 0x0D47A1, totalBox);
        if (const auto& settled = content.settlement) {
            // Discount and rounding share the plain look of the count box; the amount due repeats
            // the look of the total box.
            ReceiptElement lineBox = countBox;
            // The reason decides whether the discount appears: with an empty one, neither the box
            // nor the line under it is added.
            if (!settled->discountReason.isEmpty()) {
                b.space(6);
                QString label = u"الخصم"_s;
                // Six significant digits without trailing zeros: 10.0 reads "10" and 12.5 reads
                // "12.5".
                if (settled->discountPercent)
                    label += u" ("_s + QString::number(*settled->discountPercent, 'g', 6) + u"%)"_s;
                // The sign is turned for printing: a discount of 500 is passed on as -500.
                b.labelledBox(u"discount"_s, 12, 8, label + u":"_s, 11,
                              signedAmountText(-settled->discount) + u" د.ع"_s, 11, 0xC62828,
                              lineBox);
                b.space(2);
                b.centred(u"discount.reason"_s, u"سبب الخصم: "_s + settled->discountReason,
                          ReceiptFont::Regular, 10, 0x616161);
            }
            // Rounding up and rounding down both print; only an exact zero is left out.
            if (settled->rounding != 0.0) {
                b.space(6);
                b.labelledBox(u"rounding"_s, 12, 8, u"التقريب:"_s, 11,
                              signedAmountText(settled->rounding) + u" د.ع"_s, 11, 0x424242,
                              lineBox);
            }
            b.space(8);
            b.labelledBox(u"due"_s, 12, 12, u"المطلوب:"_s, 13, amountText(settled->due) + u" د.ع"_s,
                          14, 0x1B5E20, totalBox);
        }
        b.space(12);
        b.centred(u"thanks"_s, u"شكراً لزيارتكم"_s, ReceiptFont::Medium, 12, 0x388E3C);
        b.space(6);
    }

    b.centred(u"printedAt"_s, u"تم الطباعة: "_s + clockText(content.now), ReceiptFont::Regular, 9,
              0x757575);

    ReceiptLayout layout;
    layout.m_elements = std::move(b.elements);
    // After the last line the running height is the height of the whole receipt, in points before
    // any shrinking.
    layout.m_contentHeight = b.y;
    layout.m_title = content.title;
    return layout;
}

// Gives copies in drawing-list order, and an empty list when no element has the role. Roles
// repeat: each table row adds its own "item.price".
QList<ReceiptElement> ReceiptLayout::withRole(const QString& role) const {
    QList<ReceiptElement> found;
    for (const ReceiptElement& e : m_elements)
        if (e.role == role)
            found.append(e);
    return found;
}

// Only ever shrinks: content twice as tall as the page gives 0.5, shorter content stays at 1.
double ReceiptLayout::fitScale() const {
    return m_contentHeight > pageHeight ? pageHeight / m_contentHeight : 1.0;
}

namespace {

// cairo calls this with each piece of the PDF as it is produced, so `closure` must be the byte
// array and must stay alive until the surface is finished.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<QByteArray*>(closure)->append(reinterpret_cast<const char*>(data),
                                              static_cast<qsizetype>(length));
    return CAIRO_STATUS_SUCCESS;
}

// The alpha of the colour is ignored: everything drawn through here is opaque.
void setColor(cairo_t* cr, const QColor& c) {
    cairo_set_source_rgb(cr, c.redF(), c.greenF(), c.blueF());
}

void roundedRect(cairo_t* cr, const QRectF& r, double radius) {
    // Keeps the corners from overlapping: a radius of 8 on a box 40 by 10 becomes 5.
    radius = std::min({radius, r.width() / 2.0, r.height() / 2.0});
    const double x0 = r.left(), y0 = r.top(), x1 = r.right(), y1 = r.bottom();
    // Without a new sub-path, cairo would draw a line from the last current point to the first
    // arc. The four arcs run clockwise from the top right, and cairo joins them with the straight
    // sides.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x1 - radius, y0 + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, x1 - radius, y1 - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, x0 + radius, y1 - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, x0 + radius, y0 + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void drawImage(cairo_t* cr, const ReceiptElement& e) {
    // This format has the same 32-bit premultiplied pixels as cairo's ARGB32, so rows can be
    // copied without converting each pixel.
    const QImage img = e.image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Copied into cairo's own buffer: the PDF surface may read it only when
    // the page is finished.
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, img.width(), img.height());
    cairo_surface_flush(surface);
    unsigned char* dst = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Row by row, because the two buffers may pad their rows differently; only width times 4 bytes
    // of each row are pixels.
    for (int row = 0; row < img.height(); ++row)
        std::memcpy(dst + static_cast<std::ptrdiff_t>(row) * stride, img.constScanLine(row),
                    static_cast<size_t>(img.width()) * 4);
    // cairo has to be told that the pixels were written behind its back, or it may use what it
    // knew of the surface before.
    cairo_surface_mark_dirty(surface);
    cairo_save(cr);
    cairo_translate(cr, e.rect.x(), e.rect.y());
    // Maps image pixels to page points: 300 pixels across a 75 point rectangle give 0.25. The save
    // and restore around it keep this scale from the elements that follow.
    cairo_scale(cr, e.rect.width() / img.width(), e.rect.height() / img.height());
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_restore(cr);
    // Drops only this function's reference; cairo keeps the surface alive for as long as the page
    // still needs it.
    cairo_surface_destroy(surface);
}

void drawBox(cairo_t* cr, const ReceiptElement& e) {
    // The border lies inside the box: its outer edge is the box edge.
    const double inset = e.borderWidth / 2.0;
    // A stroke spreads to both sides of its path. With a border of 2 and a radius of 8 the path
    // runs 1 point inside with a radius of 7, so the outer edge lands on the box with its radius
    // of 8.
    const QRectF r = e.rect.adjusted(inset, inset, -inset, -inset);
    roundedRect(cr, r, std::max(0.0, e.radius - inset));
    if (e.gradientTop.isValid()) {
        // Runs from the bottom edge to the top one, so stop 0 is `fill` at the bottom and stop 1
        // is `gradientTop`.
        cairo_pattern_t* pattern = cairo_pattern_create_linear(0, e.rect.bottom(), 0, e.rect.top());
        cairo_pattern_add_color_stop_rgb(pattern, 0, e.fill.redF(), e.fill.greenF(),
                                         e.fill.blueF());
        cairo_pattern_add_color_stop_rgb(pattern, 1, e.gradientTop.redF(), e.gradientTop.greenF(),
                                         e.gradientTop.blueF());
        cairo_set_source(cr, pattern);
        // Keeps the path, which the border below strokes again.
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
    // With no border the preserved path is still there and would be filled along with the next
    // shape.
    cairo_new_path(cr);
}

// Glyph runs of one font, colour and direction, gathered from many texts so
// they go to the page in one operation, with their text for the PDF's text
// layer.
struct GlyphBatch {
    cairo_scaled_font_t* font = nullptr;
    QColor color;
    bool backward = false;
    QByteArray utf8;
    std::vector<cairo_text_cluster_t> clusters;
    // Right-to-left runs: cairo reads their clusters from the end of the glyph
    // array, so the runs' glyph blocks are laid down in reverse.
    std::vector<std::vector<cairo_glyph_t>> blocks;
};

// Says whether addRuns() can copy this layout glyph by glyph. It cannot for runs that Pango
// shifts, for empty glyphs and for letters the font lacks: the latter two carry special values
// that are no glyph numbers of the font.
bool drawable(PangoLayout* layout) {
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    bool ok = true;
    do {
        const PangoGlyphItem* run = pango_layout_iter_get_run_readonly(iter);
        // Pango marks the end of each line with a null run. In a do-while loop, `continue` goes to
        // the condition, so the iterator still moves on.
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

// Adds a text's runs to the batches that match their font, colour and direction, with positions
// turned into page points. With `textLayer` it also records the characters and how they map to
// glyphs, which a PDF needs for searching and copying text.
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
        const double baseline =
            e.rect.y() + static_cast<double>(pango_layout_iter_get_baseline(iter)) / PANGO_SCALE;
        // A borrowed pointer: it lives as long as the font that the layout holds, so the batches
        // must not outlast the elements.
        cairo_scaled_font_t* font =
            pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(run->item->analysis.font));
        // Odd bidi levels are right to left, even ones left to right; a number within Arabic text
        // therefore goes to a different batch.
        const bool backward = (run->item->analysis.level & 1) != 0;

        auto it = std::find_if(batches.begin(), batches.end(), [&](const GlyphBatch& b) {
            return b.font == font && b.color == e.color && b.backward == backward;
        });
        if (it == batches.end()) {
            batches.push_back(GlyphBatch{font, e.color, backward, {}, {}, {}});
            it = batches.end() - 1;
        }

        std::vector<cairo_glyph_t> glyphs;
        glyphs.reserve(static_cast<size_t>(run->glyphs->num_glyphs));
        double x = e.rect.x() + static_cast<double>(logical.x) / PANGO_SCALE;
        for (int i = 0; i < run->glyphs->num_glyphs; ++i) {
            const PangoGlyphInfo& gi = run->glyphs->glyphs[i];
            // The offsets move only this glyph, as for a mark above a letter; the width below
            // moves the pen for the next one.
            glyphs.push_back({gi.glyph, x + static_cast<double>(gi.geometry.x_offset) / PANGO_SCALE,
                              baseline + static_cast<double>(gi.geometry.y_offset) / PANGO_SCALE});
            x += static_cast<double>(gi.geometry.width) / PANGO_SCALE;
        }
        it->blocks.push_back(std::move(glyphs));
        if (!textLayer)
            continue;
        // Characters and clusters are appended run by run in the same order, as their counts must
        // match when the batch is shown.
        it->utf8.append(text + run->item->offset, run->item->length);
        PangoGlyphItemIter cluster;
        for (gboolean more = pango_glyph_item_iter_init_start(&cluster, run, text); more;
             more = pango_glyph_item_iter_next_cluster(&cluster)) {
            const int bytes = cluster.end_index - cluster.start_index;
            // In a right-to-left run Pango's cluster starts at the higher glyph index: start 4 and
            // end 2 mean two glyphs, which the forward subtraction would make -2.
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
            // For two runs A and B the characters are stored as A, B. Reading clusters from the
            // end of the glyphs, cairo expects A's glyphs last, so the blocks go in as B, A.
            // Inside a block the order stays, since Pango already stores the glyphs from left to
            // right.
            for (auto block = b.blocks.rbegin(); block != b.blocks.rend(); ++block)
                glyphs.insert(glyphs.end(), block->begin(), block->end());
        } else {
            for (const auto& block : b.blocks)
                glyphs.insert(glyphs.end(), block.begin(), block.end());
        }
        cairo_set_scaled_font(cr, b.font);
        setColor(cr, b.color);
        // The clusters must add up to exactly the bytes and glyphs passed, or cairo puts the
        // context into an error state and draws nothing more.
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
               ReceiptLayout::Target target) {
    const bool picture = target == ReceiptLayout::Target::Picture;
    std::vector<GlyphBatch> batches;
    for (const ReceiptElement* e : texts) {
        if (drawable(e->shaped.get())) {
            addRuns(batches, *e, !picture);
            if (picture) {
                // Shown and emptied after each text, so a picture has no batch left for the final
                // call below.
                showBatches(cr, batches, false);
                batches.clear();
            }
        } else {
            // Rare texts (missing letters, invisible marks) keep Pango's own drawing.
            setColor(cr, e->color);
            // Pango draws from the top left corner of the layout, not from the baseline that
            // addRuns() works out.
            cairo_move_to(cr, e->rect.x(), e->rect.y());
            pango_cairo_show_layout(cr, e->shaped.get());
        }
    }
    // A document's batches wait until here, after the texts that Pango drew itself; this is
    // harmless as long as texts do not overlap.
    showBatches(cr, batches, !picture);
}

} // namespace

void ReceiptLayout::draw(cairo_t* cr, Target target) const {
    // Shapes first, text on top: no text on a receipt lies under a shape, so
    // the picture is the same, and the page needs far fewer drawing operations.
    QList<const ReceiptElement*> texts;
    QList<std::pair<QColor, QList<QRectF>>> rectsByColor;
    for (const ReceiptElement& e : m_elements) {
        switch (e.kind) {
        case ReceiptElement::Kind::Text:
            texts.append(&e);
            break;
        case ReceiptElement::Kind::Rect: {
            auto it = std::find_if(rectsByColor.begin(), rectsByColor.end(),
                                   [&](const auto& g) { return g.first == e.color; });
            // Groups keep the order in which their colours first came up, and are painted in that
            // order. The table's grey header fill is added before its black lines, so the lines
            // end up on top; a black rectangle added earlier on the receipt would turn that round.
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
        // One path for all rectangles of a colour. They run in the same direction, so under
        // cairo's default winding rule the crossings of table lines are filled and not left as
        // holes.
        for (const QRectF& r : rects)
            cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
        cairo_fill(cr);
    }
    drawTexts(cr, texts, target);
}

// Draws the receipt to a PDF in memory. cairo keeps errors until the end, so the single check
// after finishing covers all the drawing steps; on failure nothing is returned and PrintError
// carries cairo's reason.
QByteArray ReceiptLayout::toPdf() const {
    QByteArray out;
    cairo_surface_t* surface =
        cairo_pdf_surface_create_for_stream(appendBytes, &out, pageWidth, pageHeight);
    const QByteArray title = m_title.toUtf8();
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, title.constData());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "Veltra Cashier");
    cairo_t* cr = cairo_create(surface);

    // Content taller than the page is drawn smaller, centred, so the one page
    // still carries every line and the total.
    const double scale = fitScale();
    if (scale < 1.0) {
        // At a scale of 0.8 a fifth of the width is left over, a tenth for each side. The shift
        // comes before the scaling, so it is measured in unscaled page points.
        cairo_translate(cr, (pageWidth - pageWidth * scale) / 2.0, 0.0);
        cairo_scale(cr, scale, scale);
    }

    draw(cr, Target::Document);

    cairo_show_page(cr);
    // Read before the context is destroyed, as it cannot be asked afterwards.
    const cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    // Writes the rest of the PDF into `out`; only after this are the bytes complete and the
    // surface's status final.
    cairo_surface_finish(surface);
    const cairo_status_t surfaceStatus = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS || surfaceStatus != CAIRO_STATUS_SUCCESS)
        throw PrintError(u"تعذر إنشاء الإيصال: "_s +
                         QString::fromUtf8(cairo_status_to_string(
                             status != CAIRO_STATUS_SUCCESS ? status : surfaceStatus)));
    return out;
}

// Makes a page with one letter in each of the three weights, so that the fonts are loaded and used
// without a receipt's layout. With `obtainFonts` they are registered anew first; otherwise the
// shared set serves.
QByteArray ReceiptLayout::fontsOnlyPdf(bool obtainFonts) {
    std::unique_ptr<ReceiptFonts> fresh;
    if (obtainFonts)
        fresh = ReceiptFonts::registerAgain();
    // The context belongs to `fresh` when that is set, so `fresh` has to live until the drawing is
    // done.
    PangoContext* context = fresh ? fresh->context() : ReceiptFonts::instance().context();
    QByteArray out;
    cairo_surface_t* surface =
        cairo_pdf_surface_create_for_stream(appendBytes, &out, pageWidth, pageHeight);
    cairo_t* cr = cairo_create(surface);
    double y = 0.0;
    for (ReceiptFont font : {ReceiptFont::Medium, ReceiptFont::Bold, ReceiptFont::Regular}) {
        // Goes straight to shapeText(), past the Builder's cache, so each weight is shaped on
        // every call.
        const auto layout = shapeText(context, u"ا"_s, font, 10, pageWidth, Qt::AlignHCenter, 0.0);
        cairo_move_to(cr, 0.0, y);
        pango_cairo_show_layout(cr, layout.get());
        y += 20.0;
    }
    cairo_show_page(cr);
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return out;
}
