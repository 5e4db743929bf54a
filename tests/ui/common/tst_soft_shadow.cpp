#include "ui/common/soft_shadow.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtTest>

namespace {

// The shadow alone: painted on a transparent image just big enough for it.
QImage shadowOf(QSize size, qreal radius, int blur, const QColor& color) {
    QImage image(size + QSize(2 * blur, 2 * blur), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    SoftShadow::paint(p, QRect(QPoint(blur, blur), size), radius, blur, color);
    return image;
}

// The plain way, as a reference: the whole shape blurred at its full size,
// three box passes each way, then coloured.
QImage wholeShadow(QSize size, qreal radius, int blur, const QColor& color) {
    QImage alpha(size + QSize(2 * blur, 2 * blur), QImage::Format_Alpha8);
    alpha.fill(0);
    {
        QPainter p(&alpha);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(QPointF(blur, blur), QSizeF(size)), radius, radius);
        p.fillPath(path, Qt::black);
    }
    const int r = std::max(1, blur / 3);
    const auto at = [&alpha](int x, int y) -> uchar& { return alpha.scanLine(y)[x]; };
    for (int pass = 0; pass < 3; ++pass) {
        for (int horizontal = 1; horizontal >= 0; --horizontal) {
            const QImage in = alpha.copy();
            for (int y = 0; y < alpha.height(); ++y)
                for (int x = 0; x < alpha.width(); ++x) {
                    int sum = 0;
                    for (int k = -r; k <= r; ++k) {
                        const int sx = horizontal ? x + k : x, sy = horizontal ? y : y + k;
                        if (sx >= 0 && sy >= 0 && sx < alpha.width() && sy < alpha.height())
                            sum += in.constScanLine(sy)[sx];
                    }
                    at(x, y) = static_cast<uchar>(sum / (2 * r + 1));
                }
        }
    }
    QImage shadow(alpha.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < alpha.height(); ++y)
        for (int x = 0; x < alpha.width(); ++x)
            shadow.setPixel(x, y,
                            qPremultiply(qRgba(color.red(), color.green(), color.blue(),
                                               at(x, y) * color.alpha() / 255)));
    return shadow;
}

} // namespace

class TestSoftShadow final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fadesFromTheShapeOutward_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("blur");
        QTest::newRow("login card") << QSize(420, 396) << 40;
        QTest::newRow("tall and thin") << QSize(30, 300) << 9;
        QTest::newRow("smallest blur") << QSize(50, 40) << 1;
    }
    void fadesFromTheShapeOutward() {
        QFETCH(QSize, size);
        QFETCH(int, blur);
        const QColor color(0, 0, 0, 90);
        const QImage shadow = shadowOf(size, 8, blur, color);
        const auto alphaAt = [&shadow](int x, int y) { return qAlpha(shadow.pixel(x, y)); };
        // Full strength in the middle, nothing at the far corners.
        QVERIFY(qAbs(alphaAt(shadow.width() / 2, shadow.height() / 2) - color.alpha()) <= 2);
        QCOMPARE(alphaAt(0, 0), 0);
        QCOMPARE(alphaAt(shadow.width() - 1, shadow.height() - 1), 0);
        // Both ways, it only fades going out from the middle.
        const int cy = shadow.height() / 2, cx = shadow.width() / 2;
        for (int x = cx; x + 1 < shadow.width(); ++x)
            QVERIFY(alphaAt(x + 1, cy) <= alphaAt(x, cy));
        for (int y = cy; y + 1 < shadow.height(); ++y)
            QVERIFY(alphaAt(cx, y + 1) <= alphaAt(cx, y));
        // Symmetric: the vertical pass walks the same as the horizontal one.
        for (int d = 0; d < blur; ++d) {
            QVERIFY(qAbs(alphaAt(d, cy) - alphaAt(shadow.width() - 1 - d, cy)) <= 1);
            QVERIFY(qAbs(alphaAt(cx, d) - alphaAt(cx, shadow.height() - 1 - d)) <= 1);
        }
    }

    // Only the corners are blurred and the sides repeat a line: on a page,
    // off the origin, that must give the very pixels of blurring the whole.
    void sameAsBlurringTheWholeShape_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<int>("blur");
        QTest::addColumn<QColor>("color");
        QTest::newRow("login card") << QSize(440, 560) << 24.0 << 40 << QColor(0, 0, 0, 90);
        QTest::newRow("one pixel more") << QSize(441, 561) << 24.0 << 40 << QColor(0, 0, 0, 90);
        QTest::newRow("wide, half-pixel corner")
            << QSize(700, 230) << 24.5 << 40 << QColor(10, 20, 200, 128);
        QTest::newRow("smaller than its corners")
            << QSize(60, 50) << 24.0 << 40 << QColor(0, 0, 0, 90);
        QTest::newRow("one side long") << QSize(90, 400) << 12.0 << 20 << QColor(255, 0, 0, 255);
        QTest::newRow("square corners, least blur")
            << QSize(120, 90) << 0.0 << 1 << QColor(0, 0, 0, 200);
    }
    void sameAsBlurringTheWholeShape() {
        QFETCH(QSize, size);
        QFETCH(qreal, radius);
        QFETCH(int, blur);
        QFETCH(QColor, color);
        const QPoint at(37, 23);
        QImage expected(size + QSize(2 * blur + 80, 2 * blur + 60),
                        QImage::Format_ARGB32_Premultiplied);
        expected.fill(QColor(0x1e, 0x1b, 0x4b));
        QImage painted = expected.copy();
        {
            QPainter p(&expected);
            p.drawImage(at, wholeShadow(size, radius, blur, color));
        }
        {
            QPainter p(&painted);
            // A smoothing hint left on by the caller changes nothing.
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            SoftShadow::paint(p, QRect(at + QPoint(blur, blur), size), radius, blur, color);
            QVERIFY(p.testRenderHint(QPainter::SmoothPixmapTransform));
        }
        QCOMPARE(painted, expected);
    }
};

QTEST_MAIN(TestSoftShadow)
#include "tst_soft_shadow.moc"
