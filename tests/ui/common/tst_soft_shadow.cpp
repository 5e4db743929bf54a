#include "ui/common/soft_shadow.h"

#include <QImage>
#include <QtTest>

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
        const QImage shadow = SoftShadow::of(size, 8, blur, color).toImage();
        QCOMPARE(shadow.size(), size + QSize(2 * blur, 2 * blur));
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
};

QTEST_MAIN(TestSoftShadow)
#include "tst_soft_shadow.moc"
