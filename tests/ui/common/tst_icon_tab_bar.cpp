#include "ui/common/icon_tab_bar.h"
#include "ui/common/icons.h"
#include "ui/common/theme.h"

#include <QImage>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// The strongest-covered pixel of the tab's icon: the glyph's colour.
QColor iconColour(const IconTabBar& bar, int index) {
    const QImage image = bar.tabIcon(index).pixmap(QSize(20, 20), 2.0).toImage();
    QRgb best = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > qAlpha(best))
                best = image.pixel(x, y);
    return QColor::fromRgb(qRed(best), qGreen(best), qBlue(best));
}

} // namespace

class TestIconTabBar final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // White on the chosen tab, muted on every other, through any order of choices.
    void onlyTheChosenTabIsWhite() {
        Theme::apply(false);
        IconTabBar bar;
        for (char16_t glyph : {icons::Computer, icons::Gamepad, icons::TableRestaurant,
                               icons::EventNote, icons::PointOfSale})
            bar.addIconTab(glyph, u"تبويب"_s);
        const QColor muted = Theme::current().mutedText;
        for (int chosen : {0, 3, 4, 1, 1, 0, 2}) {
            bar.setCurrentIndex(chosen);
            for (int i = 0; i < bar.count(); ++i)
                QCOMPARE(iconColour(bar, i), i == chosen ? QColor(Qt::white) : muted);
        }
    }
};

QTEST_MAIN(TestIconTabBar)
#include "tst_icon_tab_bar.moc"
