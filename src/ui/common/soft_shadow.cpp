#include "ui/common/soft_shadow.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <vector>

namespace {

// One box-blur pass over a line of `count` alpha values `stride` apart.
void boxBlurLine(uchar* line, int count, int stride, int radius, std::vector<int>& scratch) {
    scratch.assign(static_cast<size_t>(count), 0);
    for (int i = 0; i < count; ++i)
        scratch[static_cast<size_t>(i)] = line[i * stride];
    const int width = 2 * radius + 1;
    int sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += (i >= 0 && i < count) ? scratch[static_cast<size_t>(i)] : 0;
    for (int i = 0; i < count; ++i) {
        line[i * stride] = static_cast<uchar>(sum / width);
        const int out = i - radius;
        const int in = i + radius + 1;
        sum -= (out >= 0) ? scratch[static_cast<size_t>(out)] : 0;
        sum += (in < count) ? scratch[static_cast<size_t>(in)] : 0;
    }
}

// Three box passes each way come close to a Gaussian blur.
void blurAlpha(QImage& alpha, int radius) {
    std::vector<int> scratch;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < alpha.height(); ++y)
            boxBlurLine(alpha.scanLine(y), alpha.width(), 1, radius, scratch);
        for (int x = 0; x < alpha.width(); ++x)
            boxBlurLine(alpha.bits() + x, alpha.height(), static_cast<int>(alpha.bytesPerLine()),
                        radius, scratch);
    }
}

} // namespace

QPixmap SoftShadow::of(QSize size, qreal radius, int blur, const QColor& color) {
    static QHash<QString, QPixmap> cache;
    const QString key = QStringLiteral("%1x%2/%3/%4/%5")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(radius)
                            .arg(blur)
                            .arg(color.name(QColor::HexArgb));
    if (const auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    // A window resize leaves sizes behind that nothing draws any more.
    if (cache.size() > 8)
        cache.clear();

    QImage alpha(size + QSize(2 * blur, 2 * blur), QImage::Format_Alpha8);
    alpha.fill(0);
    {
        QPainter p(&alpha);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(QPointF(blur, blur), QSizeF(size)), radius, radius);
        p.fillPath(path, Qt::black);
    }
    blurAlpha(alpha, std::max(1, blur / 3));

    QImage shadow(alpha.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < alpha.height(); ++y) {
        const uchar* a = alpha.constScanLine(y);
        auto* out = reinterpret_cast<QRgb*>(shadow.scanLine(y));
        for (int x = 0; x < alpha.width(); ++x)
            out[x] = qPremultiply(
                qRgba(color.red(), color.green(), color.blue(), a[x] * color.alpha() / 255));
    }
    const QPixmap pixmap = QPixmap::fromImage(std::move(shadow));
    cache.insert(key, pixmap);
    return pixmap;
}
