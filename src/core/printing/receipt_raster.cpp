#include "core/printing/receipt_raster.h"

#include "core/printing/print_error.h"
#include "core/printing/receipt_layout.h"

#include <cairo.h>

#include <cmath>

using namespace Qt::StringLiterals;

namespace ReceiptRaster {

namespace {

bool blank(const uchar* row, int bytes) {
    for (int i = 0; i < bytes; ++i)
        if (row[i])
            return false;
    return true;
}

} // namespace

QImage render(const ReceiptLayout& layout, int dots) {
    const double scale = double(dots) / ReceiptLayout::pageWidth;
    const double points =
        layout.contentHeight() > 0 ? layout.contentHeight() : ReceiptLayout::pageHeight;
    const int height = std::max(1, int(std::ceil(points * scale)));

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, dots, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_scale(cr, scale, scale);
    layout.draw(cr);
    const cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    if (status != CAIRO_STATUS_SUCCESS || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        throw PrintError(u"تعذر إنشاء الإيصال: "_s +
                         QString::fromUtf8(cairo_status_to_string(
                             status != CAIRO_STATUS_SUCCESS ? status : CAIRO_STATUS_NO_MEMORY)));
    }

    QImage mono(dots, height, QImage::Format_Mono);
    mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    mono.fill(0);
    const uchar* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        const auto* in = reinterpret_cast<const quint32*>(data + qsizetype(y) * stride);
        uchar* out = mono.scanLine(y);
        for (int x = 0; x < dots; ++x) {
            const quint32 p = in[x];
            const int luma =
                (int((p >> 16) & 0xFF) * 299 + int((p >> 8) & 0xFF) * 587 + int(p & 0xFF) * 114) /
                1000;
            if (luma < blackBelow)
                out[x >> 3] |= uchar(0x80 >> (x & 7));
        }
    }
    cairo_surface_destroy(surface);

    // Blank rows above and below the content would only waste paper.
    const int bytes = (dots + 7) / 8;
    int top = 0;
    while (top < height && blank(mono.constScanLine(top), bytes))
        ++top;
    int bottom = height;
    while (bottom > top && blank(mono.constScanLine(bottom - 1), bytes))
        --bottom;
    if (top == 0 && bottom == height)
        return mono;
    if (top == bottom)
        return mono.copy(0, 0, dots, 1);
    return mono.copy(0, top, dots, bottom - top);
}

} // namespace ReceiptRaster
