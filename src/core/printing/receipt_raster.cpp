#include "core/printing/receipt_raster.h"

#include "core/printing/cairo_canvas.h"
#include "core/printing/print_error.h"
#include "core/printing/receipt_painter.h"

#include <cairo.h>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace Qt::StringLiterals;

namespace ReceiptRaster {

namespace {

bool blank(const uchar* row, int bytes) {
    for (int i = 0; i < bytes; ++i)
        if (row[i])
            return false;
    return true;
}

constexpr quint32 kWhite = 0xFFFFFF;
constexpr int kLimit = blackBelow * 1000;

// The bits of count (up to eight) dots, the first in the high bit, 1 for
// those darker than the threshold. The weighted sum is compared with the
// threshold scaled alike: the same test as on the rounded-down luminance,
// without a division.
uchar someDots(const quint32* in, int count) {
    uchar bits = 0;
    for (int i = 0; i < count; ++i) {
        const quint32 p = in[i];
        const int sum =
            int((p >> 16) & 0xFF) * 299 + int((p >> 8) & 0xFF) * 587 + int(p & 0xFF) * 114;
        bits |= uchar(uchar(sum < kLimit) << (7 - i));
    }
    return bits;
}

#if defined(__SSE2__) || defined(_M_X64)
// Four dots' test at once: bit i of the result for dot i.
int fourDots(const quint32* in) {
    const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m128i zero = _mm_setzero_si128();
    // Blue, green, red and the unused byte of each dot, weighted; pairs
    // of products come out summed: (B 114 + G 587, R 299) per dot.
    const __m128i weights = _mm_setr_epi16(114, 587, 299, 0, 114, 587, 299, 0);
    const __m128i low = _mm_madd_epi16(_mm_unpacklo_epi8(px, zero), weights);
    const __m128i high = _mm_madd_epi16(_mm_unpackhi_epi8(px, zero), weights);
    const __m128 lowF = _mm_castsi128_ps(low);
    const __m128 highF = _mm_castsi128_ps(high);
    const __m128i sums =
        _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(lowF, highF, _MM_SHUFFLE(2, 0, 2, 0))),
                      _mm_castps_si128(_mm_shuffle_ps(lowF, highF, _MM_SHUFFLE(3, 1, 3, 1))));
    return _mm_movemask_ps(_mm_castsi128_ps(_mm_cmplt_epi32(sums, _mm_set1_epi32(kLimit))));
}

uchar eightDots(const quint32* in) {
    // Dot i goes to bit 7 - i: each half's four bits reversed.
    static constexpr uchar reversed[16] = {0x0, 0x8, 0x4, 0xC, 0x2, 0xA, 0x6, 0xE,
                                           0x1, 0x9, 0x5, 0xD, 0x3, 0xB, 0x7, 0xF};
    return uchar(reversed[fourDots(in)] << 4 | reversed[fourDots(in + 4)]);
}
#else
uchar eightDots(const quint32* in) {
    return someDots(in, 8);
}
#endif

// One row to black and white. Nearly every dot of a receipt is white, so
// runs of 64 white dots are passed over whole.
void toBlackAndWhite(const quint32* in, int dots, uchar* out) {
    int x0 = 0;
    for (; x0 + 64 <= dots; x0 += 64) {
        quint32 all = kWhite;
        for (int i = 0; i < 64; ++i)
            all &= in[x0 + i];
        if ((all & kWhite) == kWhite) {
            std::memset(out + (x0 >> 3), 0, 8);
            continue;
        }
        for (int g = x0; g < x0 + 64; g += 8)
            out[g >> 3] = eightDots(in + g);
    }
    for (; x0 < dots; x0 += 8)
        out[x0 >> 3] = someDots(in + x0, std::min(8, dots - x0));
}

} // namespace

QImage blackAndWhite(const quint32* pixels, int width, int height, int pixelsPerRow) {
    QImage mono(width, height, QImage::Format_Mono);
    mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    // The row ends past the last dot stay white too.
    mono.fill(0);
    for (int y = 0; y < height; ++y)
        toBlackAndWhite(pixels + qsizetype(y) * pixelsPerRow, width, mono.scanLine(y));
    return mono;
}

QImage page(const ReceiptLayout& layout, int dots, ReceiptPainter::Target target) {
    const int margin = dots > 4 * edgeDots ? edgeDots : 0;
    const double scale = double(dots - 2 * margin) / ReceiptLayout::pageWidth;
    const double points =
        layout.contentHeight() > 0 ? layout.contentHeight() : ReceiptLayout::pageHeight;
    const int height = std::max(1, int(std::ceil(points * scale)));

    // The page starts white in a buffer of our own: cairo would clear its own
    // to black first, and painting it white is a second pass over megabytes.
    QImage colour(dots, height, QImage::Format_RGB32);
    if (colour.isNull())
        throw PrintError(u"تعذر إنشاء الإيصال: "_s +
                         QString::fromUtf8(cairo_status_to_string(
                             dots > 0 ? CAIRO_STATUS_NO_MEMORY : CAIRO_STATUS_INVALID_STRIDE)));
    colour.fill(0xFFFFFFFFu);
    CairoCanvas canvas =
        CairoCanvas::pixels(colour.bits(), dots, height, int(colour.bytesPerLine()));
    cairo_translate(canvas.cr(), margin, 0.0);
    cairo_scale(canvas.cr(), scale, scale);
    ReceiptPainter(layout).paint(canvas.cr(), target);
    canvas.finish();
    return colour;
}

QImage render(const ReceiptLayout& layout, int dots) {
    const QImage colour = page(layout, dots, ReceiptPainter::Target::Picture);
    const int height = colour.height();
    QImage mono = blackAndWhite(reinterpret_cast<const quint32*>(colour.constBits()), dots, height,
                                int(colour.bytesPerLine() / 4));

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
