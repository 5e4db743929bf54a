#include "ui/common/soft_shadow.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <array>
#include <cstring>
#include <vector>

namespace {

// Divides sums of up to 255 values by the box width with one multiply: the
// quotient is exact for every sum a box can hold, widths up to 255.
struct BoxDivisor {
    explicit BoxDivisor(int width) : factor((quint64(1) << 32) / unsigned(width) + 1) {}
    uchar operator()(int sum) const { return static_cast<uchar>((quint64(sum) * factor) >> 32); }
    quint64 factor;
};

// One box-blur pass along every row.
void blurRows(QImage& alpha, int radius) {
    const int w = alpha.width();
    const BoxDivisor divide(2 * radius + 1);
    std::vector<uchar> in(static_cast<size_t>(w));
    for (int y = 0; y < alpha.height(); ++y) {
        uchar* line = alpha.scanLine(y);
        std::memcpy(in.data(), line, in.size());
        int sum = 0;
        for (int i = 0; i <= radius && i < w; ++i)
            sum += in[static_cast<size_t>(i)];
        for (int i = 0; i < w; ++i) {
            line[i] = divide(sum);
            if (i - radius >= 0)
                sum -= in[static_cast<size_t>(i - radius)];
            if (i + radius + 1 < w)
                sum += in[static_cast<size_t>(i + radius + 1)];
        }
    }
}

// One box-blur pass down every column, a row at a time: the running sums of
// all columns move down together, reading memory in order.
void blurColumns(QImage& alpha, int radius, std::vector<uchar>& in) {
    const int w = alpha.width();
    const int h = alpha.height();
    const qsizetype stride = alpha.bytesPerLine();
    const BoxDivisor divide(2 * radius + 1);
    in.assign(alpha.constBits(), alpha.constBits() + alpha.sizeInBytes());
    std::vector<int> sums(static_cast<size_t>(w), 0);
    const auto add = [&](int row, int sign) {
        const uchar* line = in.data() + row * stride;
        for (int x = 0; x < w; ++x)
            sums[static_cast<size_t>(x)] += sign * line[x];
    };
    for (int k = 0; k <= radius && k < h; ++k)
        add(k, 1);
    for (int y = 0; y < h; ++y) {
        uchar* line = alpha.scanLine(y);
        for (int x = 0; x < w; ++x)
            line[x] = divide(sums[static_cast<size_t>(x)]);
        if (y - radius >= 0)
            add(y - radius, -1);
        if (y + radius + 1 < h)
            add(y + radius + 1, 1);
    }
}

// Three box passes each way come close to a Gaussian blur.
void blurAlpha(QImage& alpha, int radius) {
    std::vector<uchar> copy;
    for (int pass = 0; pass < 3; ++pass) {
        blurRows(alpha, radius);
        blurColumns(alpha, radius, copy);
    }
}

// The repeated lines are kept as blocks this many lines thick.
constexpr int kBlock = 64;

// The shadow of the smallest rectangle that holds both corners of each side
// (or of the rectangle itself, where it is smaller), and its middle row and
// column: what every longer side repeats.
struct Pieces {
    QPixmap small;
    int margin = 0; // the part of each side drawn as it is
    QPixmap row;    // the middle row, the small shadow's whole width, kBlock times
    QPixmap column; // the middle column, its whole height, kBlock times
    QPixmap centre; // the pixel where both meet, kBlock x kBlock
};

// kBlock copies of one line of `image`, stacked across it.
QPixmap block(const QImage& image, const QRect& line, const QSize& size) {
    QImage out(size, image.format());
    QPainter p(&out);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    const QImage one = image.copy(line);
    for (int y = 0; y < size.height(); y += one.height())
        for (int x = 0; x < size.width(); x += one.width())
            p.drawImage(x, y, one);
    p.end();
    return QPixmap::fromImage(std::move(out));
}

Pieces piecesFor(QSize size, qreal radius, int blur, const QColor& color) {
    static QHash<QString, Pieces> cache;
    // Away from the corners a blurred edge is the same all along it (the blur
    // reaches 3 box radii): one middle row and column stand for the rest.
    const int boxRadius = std::max(1, blur / 3);
    const int margin = blur + qCeil(radius) + 3 * boxRadius + 1;
    const QSize full = size + QSize(2 * blur, 2 * blur);
    const QSize small(std::min(full.width(), 2 * margin + 1),
                      std::min(full.height(), 2 * margin + 1));
    const QString key = QStringLiteral("%1x%2/%3/%4/%5")
                            .arg(small.width())
                            .arg(small.height())
                            .arg(radius)
                            .arg(blur)
                            .arg(color.name(QColor::HexArgb));
    if (const auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    // A window resize leaves sizes behind that nothing draws any more.
    if (cache.size() > 8)
        cache.clear();

    QImage alpha(small, QImage::Format_Alpha8);
    alpha.fill(0);
    {
        QPainter p(&alpha);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(QPointF(blur, blur), QSizeF(small - QSize(2 * blur, 2 * blur))),
                            radius, radius);
        p.fillPath(path, Qt::black);
    }
    blurAlpha(alpha, boxRadius);

    // The colour at each of the 256 coverages, looked up per pixel.
    std::array<QRgb, 256> colours;
    for (int a = 0; a < 256; ++a)
        colours[static_cast<size_t>(a)] =
            qPremultiply(qRgba(color.red(), color.green(), color.blue(), a * color.alpha() / 255));
    QImage shadow(small, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < small.height(); ++y) {
        const uchar* a = alpha.constScanLine(y);
        auto* out = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < small.width(); ++x)
            out[x] = colours[a[x]];
    }
    const int mx = std::min(margin, small.width() - 1);
    const int my = std::min(margin, small.height() - 1);
    Pieces pieces;
    pieces.margin = margin;
    pieces.row = block(shadow, QRect(0, my, small.width(), 1), QSize(small.width(), kBlock));
    pieces.column = block(shadow, QRect(mx, 0, 1, small.height()), QSize(kBlock, small.height()));
    pieces.centre = block(shadow, QRect(mx, my, 1, 1), QSize(kBlock, kBlock));
    pieces.small = QPixmap::fromImage(std::move(shadow));
    cache.insert(key, pieces);
    return pieces;
}

// One axis of the shadow: the small shadow's first part, its middle line
// repeated, its last part; or, where the small shadow spans it whole, that.
struct Span {
    int from;   // in the small shadow
    int length; // drawn
    int to;     // where it is drawn
    bool repeat;
};

std::array<Span, 3> spans(int margin, int start, int length, int smallLength) {
    if (smallLength == length)
        return {Span{0, length, start, false}, Span{}, Span{}};
    return {Span{0, margin, start, false}, Span{margin, length - 2 * margin, start + margin, true},
            Span{smallLength - margin, margin, start + length - margin, false}};
}

} // namespace

void SoftShadow::paint(QPainter& painter, const QRect& rect, qreal radius, int blur,
                       const QColor& color) {
    const Pieces pieces = piecesFor(rect.size(), radius, blur, color);
    const QRect full = rect.adjusted(-blur, -blur, blur, blur);
    const QSize small = pieces.small.size();
    painter.save();
    // A repeated piece is a block of one line stretched along that line:
    // without smoothing every drawn pixel is a copy of a source pixel.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (const Span& row : spans(pieces.margin, full.top(), full.height(), small.height())) {
        for (const Span& column : spans(pieces.margin, full.left(), full.width(), small.width())) {
            if (row.length <= 0 || column.length <= 0)
                continue;
            const QRect target(column.to, row.to, column.length, row.length);
            if (row.repeat && column.repeat)
                painter.drawPixmap(target, pieces.centre);
            else if (column.repeat)
                painter.drawPixmap(target, pieces.column, QRect(0, row.from, kBlock, row.length));
            else if (row.repeat)
                painter.drawPixmap(target, pieces.row,
                                   QRect(column.from, 0, column.length, kBlock));
            else
                painter.drawPixmap(target.topLeft(), pieces.small,
                                   QRect(column.from, row.from, column.length, row.length));
        }
    }
    painter.restore();
}
