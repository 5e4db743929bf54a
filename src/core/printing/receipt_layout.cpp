/*
 * Turns receipt content into a list of positioned elements, measuring each text with Pango on the
 * way. ReceiptLayout::build() drives a Builder from the logo down to the print time; each section
 * places its elements at the running height y and then moves y on, so the order of calls is the
 * order on paper. All texts are shaped in the one context of ReceiptFonts::instance(), so the
 * caller holds ReceiptFonts::drawing() while build() runs.
 */
#include "core/printing/receipt_layout.h"

#include "core/printing/print_error.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

using namespace Qt::StringLiterals;

namespace {

constexpr double W = ReceiptLayout::pageWidth;
// Relative widths of the item, quantity and price columns.
constexpr double kColumnFlex[3] = {2.0, 1.0, 1.2};
// Applied on all four sides of a cell: taken twice from the text width and added twice to the row
// height.
constexpr double kCellPadding = 4.0;

// This QColor overload ignores the alpha bits, so constants such as 0xE0E0E0 come out opaque
// although their top byte is zero.
QColor rgb(QRgb value) {
    return QColor::fromRgb(value);
}

// Converts Pango units to points by dividing by PANGO_SCALE. The logical rectangle is used, not
// the ink, so the height is that of the full line whatever letters it holds, and an empty text
// still has a line's height.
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
    // The height used so far, in points; at the end it becomes the content height.
    double y = 0.0;
    // Texts repeat on a bill (quantities, prices): each distinct one is shaped once.
    using ShapeKey = std::tuple<int, double, double, int, double, QString>;
    // The key holds every argument of shapeText() that varies, so equal keys can share one layout.
    // Colour is left out because shaping does not depend on it. Elements with the same key point
    // to the same PangoLayout, so changing it for one would change the others.
    std::map<ShapeKey, std::pair<std::shared_ptr<PangoLayout>, QSizeF>> shapedTexts;

    void space(double points) { y += points; }

    // Makes an element without adding it to the list or moving y, so callers can measure first and
    // place later. A width of zero or less means no wrapping, and the rectangle then takes the
    // measured width.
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
            auto shaped = ReceiptLayout::shapeText(context, text, font, size, width, alignment,
                                                   letterSpacing);
            const QSizeF measured = logicalSize(shaped.get());
            it = shapedTexts.emplace(key, std::make_pair(std::move(shaped), measured)).first;
        }
        e.shaped = it->second.first;
        const QSizeF measured = it->second.second;
        // With a given width the rectangle keeps all of it, since Pango aligns the text inside
        // that width; the height grows with the wrapped lines.
        e.rect = QRectF(x, top, width > 0 ? width : measured.width(), measured.height());
        return e;
    }

    // A full-width centred line of text.
    void centred(const QString& role, const QString& text, ReceiptFont font, double size,
                 QRgb color, double letterSpacing = 0.0) {
        const ReceiptElement e =
            textElement(role, text, font, size, color, 0.0, y, W, Qt::AlignHCenter, letterSpacing);
        // A text too long for one line wraps, and y moves past all of its lines.
        y += e.rect.height();
        elements.append(e);
    }

    // Leaves y alone; the caller accounts for the height.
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
        // With a band of 16 and a thickness of 1 the rule starts 7.5 points below y, and y then
        // moves on by 16.
        rect(role, QRectF(0.0, y + (band - thickness) / 2.0, W, thickness), color);
        y += band;
    }

    void logo(const QImage& image) {
        constexpr double box = 75.0;
        if (image.width() > 0 && image.height() > 0) {
            // The smaller ratio keeps the proportions and fits both sides, enlarging small images
            // too: 200 by 100 gives min(0.375, 0.75), so 75 by 37.5, placed 18.75 points below y.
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
        // The full box height is used whatever the image's shape, so what follows does not shift
        // with the logo.
        y += box;
    }

    // Places the header, then one row per line, and the grid last, because the row edges are known
    // only once every cell has been measured.
    void table(const QList<ReceiptLine>& lines, bool report) {
        const double flexSum = kColumnFlex[0] + kColumnFlex[1] + kColumnFlex[2];
        // Right to left: the item column stands at the right edge.
        double colRight[3];
        double colWidth[3];
        double right = W;
        // The shares add up to 4.2, so the item column takes 2 / 4.2 of the width, about 47.6 %,
        // quantity about 23.8 % and price about 28.6 %.
        for (int c = 0; c < 3; ++c) {
            colWidth[c] = W * kColumnFlex[c] / flexSum;
            colRight[c] = right;
            right -= colWidth[c];
        }
        auto cellX = [&](int c) { return colRight[c] - colWidth[c] + kCellPadding; };
        auto cellW = [&](int c) { return colWidth[c] - 2 * kCellPadding; };

        const double top = y;
        // Gets one more edge after the header and after each row: n lines give n + 2 edges.
        QList<double> rowEdges{top};

        // Header row.
        {
            const QString heads[3] = {report ? u"البند"_s : u"المنتج"_s,
                                      report ? u"العدد"_s : u"الكمية"_s,
                                      report ? u"المبلغ"_s : u"السعر"_s};
            // The cells wait in their own list because the fill needs the height of the tallest
            // one, yet goes into the element list before them.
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
            // The height of the item cell's texts: the name, plus the note stacked under it.
            double itemH = 0.0;
            ReceiptElement name =
                textElement(u"item.name"_s, line.name, ReceiptFont::Medium, 10, 0x000000, cellX(0),
                            y + kCellPadding, cellW(0), Qt::AlignRight);
            itemH += name.rect.height();
            elements.append(name);
            if (line.notes && !line.notes->isEmpty()) {
                // The prefix is dropped in reports, and on a line that is itself named with the
                // same word, where it would appear twice.
                const QString note =
                    report || line.name == u"ملاحظة"_s ? *line.notes : u"ملاحظة: "_s + *line.notes;
                ReceiptElement e =
                    textElement(report ? u"item.detail"_s : u"item.note"_s, note,
                                ReceiptFont::Regular, 9, report ? 0x424242 : 0xD32F2F, cellX(0),
                                y + kCellPadding + itemH, cellW(0), Qt::AlignRight);
                itemH += e.rect.height();
                elements.append(e);
            }
            // A report row without a positive quantity gets an empty cell; a bill shows the number
            // as it is.
            const QString count =
                report && line.quantity <= 0 ? QString() : QString::number(line.quantity);
            const ReceiptElement quantity =
                textElement(u"item.quantity"_s, count, ReceiptFont::Medium, 10, 0x000000, cellX(1),
                            y + kCellPadding, cellW(1), Qt::AlignHCenter);
            // In a report the price already is the row's amount; on a bill it is per piece, so
            // 1500 with a quantity of 3 shows 4500.
            const double amount =
                report ? line.price : line.price * static_cast<double>(line.quantity);
            const ReceiptElement price = textElement(
                u"item.price"_s, ReceiptLayout::amountText(amount) + u" د.ع"_s, ReceiptFont::Medium,
                10, 0x000000, cellX(2), y + kCellPadding, cellW(2), Qt::AlignHCenter);
            elements.append(quantity);
            elements.append(price);
            // The tallest cell sets the row height, so a wrapped name or a note pushes the next
            // row down.
            const double h = std::max({itemH, quantity.rect.height(), price.rect.height()});
            y += h + 2 * kCellPadding;
            rowEdges.append(y);
        }

        // Lines 1 point wide on every cell edge; the outer ones stay inside the
        // table so none is half cut at the paper's edge.
        constexpr double t = 1.0;
        const double bottom = y;
        for (int i = 0; i < rowEdges.size(); ++i) {
            // Inner lines are centred on their edge. The first would start at top - 0.5 and is
            // moved to top; the last would end at bottom + 0.5 and is moved up by half a point.
            // The header's padding alone keeps bottom - t above top, as clamp needs.
            const double edge = std::clamp(rowEdges[i] - t / 2.0, top, bottom - t);
            rect(u"table.line"_s, QRectF(0.0, edge, W, t), 0x000000);
        }
        // The page's right edge and the left edge of each column: four vertical lines for three
        // columns.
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
        // Both texts are made at the origin without wrapping, because their final place depends on
        // the box height, which depends on their own measured heights.
        ReceiptElement l = textElement(role + u".label"_s, label, ReceiptFont::Bold, labelSize,
                                       textColor, 0.0, 0.0, -1.0, Qt::AlignRight);
        ReceiptElement v = textElement(role + u".value"_s, value, ReceiptFont::Bold, valueSize,
                                       textColor, 0.0, 0.0, -1.0, Qt::AlignLeft);
        const double inner = std::max(l.rect.height(), v.rect.height());
        const double boxH = inner + 2 * padY;
        // The caller supplies colours and border; role and place are set here on a by-value copy,
        // so one prepared box can serve several calls.
        box.role = role + u".box"_s;
        box.rect = QRectF(left, y, width, boxH);
        // Moving keeps the measured size. With heights of 18 and 22 and a padY of 8 the box is 38
        // high; the label starts 10 points below y and the value 8, so their middles align.
        l.rect.moveTopRight(QPointF(left + width - padX, y + padY + (inner - l.rect.height()) / 2));
        v.rect.moveTopLeft(QPointF(left + padX, y + padY + (inner - v.rect.height()) / 2));
        elements.append(box);
        elements.append(l);
        elements.append(v);
        y += boxH;
    }
};

} // namespace

// Throws PrintError when the fonts cannot be obtained. Optional parts that are missing add no
// element and no line height, though the small gaps around the device line remain.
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
        b.centred(u"device"_s, deviceLineText(content.deviceName), ReceiptFont::Medium, 13,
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
            total += line.price * static_cast<double>(line.quantity);
            // Adds up pieces, not rows: quantities of 3 and 2 give 5.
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
        // Without a settlement the total box is the last amount on the receipt.
        if (const auto& settled = content.settlement) {
            ReceiptElement lineBox = countBox;
            // The reason decides whether the discount box appears, not the amount.
            if (!settled->discountReason.isEmpty()) {
                b.space(6);
                QString label = u"الخصم"_s;
                // The 'g' format drops trailing zeros: 10 shows as 10 and 12.5 as 12.5.
                if (settled->discountPercent)
                    label += u" ("_s + QString::number(*settled->discountPercent, 'g', 6) + u"%)"_s;
                // The discount is negated on the way in: a stored 500 is passed on as -500.
                b.labelledBox(u"discount"_s, 12, 8, label + u":"_s, 11,
                              signedAmountText(-settled->discount) + u" د.ع"_s, 11, 0xC62828,
                              lineBox);
                b.space(2);
                b.centred(u"discount.reason"_s, u"سبب الخصم: "_s + settled->discountReason,
                          ReceiptFont::Regular, 10, 0x616161);
            }
            // A rounding of exactly zero gets no box; otherwise its sign is kept.
            if (settled->rounding != 0.0) {
                b.space(6);
                b.labelledBox(u"rounding"_s, 12, 8, u"التقريب:"_s, 11,
                              signedAmountText(settled->rounding) + u" د.ع"_s, 11, 0x424242,
                              lineBox);
            }
            b.space(8);
            // The amount due is taken from the settlement as given, not worked out from the total
            // above.
            b.labelledBox(u"due"_s, 12, 12, u"المطلوب:"_s, 13, amountText(settled->due) + u" د.ع"_s,
                          14, 0x1B5E20, totalBox);
        }
        b.space(12);
        b.centred(u"thanks"_s, u"شكراً لزيارتكم"_s, ReceiptFont::Medium, 12, 0x388E3C);
        b.space(6);
    }

    // Stands outside the total section, so it closes receipts without a total as well.
    b.centred(u"printedAt"_s, u"تم الطباعة: "_s + clockText(content.now), ReceiptFont::Regular, 9,
              0x757575);

    ReceiptLayout layout;
    layout.m_elements = std::move(b.elements);
    // May exceed the page height; nothing is cut here, and fitScale() tells how much to shrink.
    layout.m_contentHeight = b.y;
    layout.m_title = content.title;
    return layout;
}

// Returns copies in layout order, or an empty list when the role does not occur. The copies share
// their shaped text with the originals.
QList<ReceiptElement> ReceiptLayout::withRole(const QString& role) const {
    QList<ReceiptElement> found;
    for (const ReceiptElement& e : m_elements)
        if (e.role == role)
            found.append(e);
    return found;
}

// Shrinks but never enlarges: content 1.25 times as high as the page gives 0.8, and shorter
// content gives 1.0.
double ReceiptLayout::fitScale() const {
    return m_contentHeight > pageHeight ? pageHeight / m_contentHeight : 1.0;
}

// Returns a layout that is released when the last element sharing it is gone.
std::shared_ptr<PangoLayout> ReceiptLayout::shapeText(PangoContext* context, const QString& text,
                                                      ReceiptFont font, double size, double width,
                                                      Qt::Alignment alignment,
                                                      double letterSpacing) {
    PangoLayout* layout = pango_layout_new(context);
    // The direction comes from the context, which is right to left, instead of being guessed from
    // the text; otherwise a line beginning with Latin letters could run the other way.
    pango_layout_set_auto_dir(layout, FALSE);
    PangoFontDescription* desc = ReceiptFonts::describe(font, size);
    pango_layout_set_font_description(layout, desc);
    // The layout has taken its own copy of the description.
    pango_font_description_free(desc);
    if (width > 0) {
        pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
        // Breaks between words, and inside a word only when it does not fit on a line by itself,
        // so a long unbroken name still wraps within its cell.
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
    // Whatever is neither centred nor left ends up right-aligned.
    if (alignment & Qt::AlignHCenter)
        pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
    else if (alignment & Qt::AlignLeft)
        pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
    else
        pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT);
    if (letterSpacing != 0.0) {
        PangoAttrList* attrs = pango_attr_list_new();
        pango_attr_list_insert(
            attrs, pango_attr_letter_spacing_new(static_cast<int>(letterSpacing * PANGO_SCALE)));
        pango_layout_set_attributes(layout, attrs);
        // The layout holds its own reference to the attributes, so this one is given up.
        pango_attr_list_unref(attrs);
    }
    const QByteArray utf8 = text.toUtf8();
    // The length is in UTF-8 bytes, not characters: an Arabic letter usually takes two. Pango
    // copies the text, so the buffer may go out of scope.
    pango_layout_set_text(layout, utf8.constData(), static_cast<int>(utf8.size()));
    return std::shared_ptr<PangoLayout>(layout, [](PangoLayout* l) { g_object_unref(l); });
}
