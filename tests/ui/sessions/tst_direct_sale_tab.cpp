#include "core/printing/pdf_probe.h"
#include "support/screen_checks.h"
#include "ui/common/message_bar.h"
#include "ui/sessions/direct_sale_tab.h"
#include "ui/sessions/session_fixture.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using testsupport::clickIn;

class TestDirectSaleTab final : public QObject {
    Q_OBJECT

    struct Page {
        testsupport::SessionFixture f;
        QWidget window;
        DirectSaleTab* tab = nullptr;
        Page() {
            auto* layout = new QVBoxLayout(&window);
            tab = new DirectSaleTab(f.ctx(), &window);
            layout->addWidget(tab);
            window.setLayoutDirection(Qt::RightToLeft);
            window.resize(1280, 800);
            window.show();
        }
        QList<OrderItem> sales() const {
            const DeviceData* d = f.state().data().devices.find(u"البيع المباشر"_s);
            return d ? d->orders : QList<OrderItem>{};
        }
        QString details(int line) const {
            auto* row = tab->findChild<QWidget*>(u"saleLine_%1"_s.arg(line));
            return row ? row->findChild<QLabel*>(u"saleDetails"_s)->text() : u"<none>"_s;
        }
        // Opens the dialog, adds `count` of an item of the first tab or of
        // `category`, then presses `button`.
        void sell(const QString& item, int count, const QString& button = u"orderSave"_s,
                  const QString& category = {}) const {
            clickIn(tab, u"directSaleTile"_s);
            OrderDialog* d = testsupport::openedDialog(tab);
            QVERIFY(d);
            if (!category.isEmpty())
                testsupport::selectCategory(d, category);
            for (int i = 0; i < count; ++i)
                clickIn(d, u"itemPlus_"_s + item);
            clickIn(d, button);
            QTRY_VERIFY(!testsupport::openedDialog(tab));
        }
    };

private Q_SLOTS:
    void emptyBeforeAnySale() {
        Page p;
        auto* empty = p.tab->findChild<QWidget*>(u"directSaleEmpty"_s);
        QVERIFY(empty && empty->isVisible());
        QCOMPARE(p.tab->findChild<QLabel*>(u"directSaleEmptyText"_s)->text(),
                 u"لا توجد طلبات بيع مباشر حتى الآن"_s);
        // Looking does not create the pseudo-device.
        QVERIFY(!p.f.state().data().devices.contains(u"البيع المباشر"_s));
    }

    void salesOfOneItemMerge() {
        Page p;
        p.sell(u"شاي"_s, 2);
        p.sell(u"شاي"_s, 3);
        QCOMPARE(p.sales().size(), 1);
        QCOMPARE(p.sales().first().quantity, qint64(5));
        QTRY_COMPARE(p.details(0), u"الكمية: 5 × 1500 = 7500 د.ع"_s);
        QCOMPARE(p.details(1), u"<none>"_s);
        QCOMPARE(p.f.ui.played.count(u":/assets/sounds/cash_register.mp3"_s), 2);
        auto* bar = p.window.findChild<MessageBar*>(u"messageBar"_s);
        QVERIFY(bar);
        QCOMPARE(bar->text(), u"تم إضافة 1 عنصر للبيع المباشر"_s);
        QCOMPARE(bar->kind(), MessageBar::Kind::Success);
    }

    void amountsAreRounded_data() {
        QTest::addColumn<double>("price");
        QTest::addColumn<qint64>("quantity");
        QTest::addColumn<QString>("text");
        QTest::newRow("3 at 2.5") << 2.5 << qint64(3) << u"الكمية: 3 × 3 = 8 د.ع"_s;
        QTest::newRow("1 at 2.4") << 2.4 << qint64(1) << u"الكمية: 1 × 2 = 2 د.ع"_s;
        QTest::newRow("2 at 1500") << 1500.0 << qint64(2) << u"الكمية: 2 × 1500 = 3000 د.ع"_s;
    }
    void amountsAreRounded() {
        QFETCH(double, price);
        QFETCH(qint64, quantity);
        QFETCH(QString, text);
        QCOMPARE(DirectSaleTab::lineText(price, quantity), text);
    }

    void shownLineIsRounded() {
        Page p;
        p.sell(u"بطاطا"_s, 3, u"orderSave"_s, u"مأكولات"_s);
        QTRY_COMPARE(p.details(0), u"الكمية: 3 × 3 = 8 د.ع"_s);
    }

    void cancelAddsNothing() {
        Page p;
        p.sell(u"شاي"_s, 2, u"orderCancel"_s);
        QVERIFY(p.sales().isEmpty());
        QVERIFY(!p.f.ui.played.contains(u":/assets/sounds/cash_register.mp3"_s));
        QVERIFY(p.f.ui.played.contains(u":/assets/sounds/click.mp3"_s));
    }

    void deleteNeedsNoConfirmation() {
        Page p;
        p.sell(u"شاي"_s, 1);
        p.sell(u"قهوة"_s, 1);
        QTRY_VERIFY(p.tab->findChild<QWidget*>(u"saleLine_1"_s));
        clickIn(p.tab, u"saleDelete_0"_s);
        QCOMPARE(p.sales().size(), 1);
        QCOMPARE(p.sales().first().name, u"قهوة"_s);
        QCOMPARE(p.details(0), u"الكمية: 1 × 2500 = 2500 د.ع"_s);
        QCOMPARE(p.tab->findChild<QPushButton*>(u"saleDelete_0"_s)->toolTip(), u"حذف الطلب"_s);
        // Said, so a stray click is noticed.
        auto* bar = p.window.findChild<MessageBar*>(u"messageBar"_s);
        QVERIFY(bar);
        QCOMPARE(bar->text(), u"🗑️ تم حذف الطلب: شاي"_s);
    }

    // The page adds its lines up as they show (each rounded).
    void pageShowsTheTotal() {
        Page p;
        QVERIFY(!p.tab->findChild<QLabel*>(u"directSaleTotal"_s));
        p.sell(u"شاي"_s, 2);
        p.sell(u"بطاطا"_s, 3, u"orderSave"_s, u"مأكولات"_s);
        QTRY_COMPARE(p.tab->findChild<QLabel*>(u"directSaleTotal"_s)->text(),
                     u"المجموع: 3008 د.ع"_s); // 2 x 1500 + 3 x 2.5 = 3007.5
        clickIn(p.tab, u"saleDelete_0"_s);
        QTRY_COMPARE(p.tab->findChild<QLabel*>(u"directSaleTotal"_s)->text(), u"المجموع: 8 د.ع"_s);
        p.window.resize(1366, 768);
        QVERIFY(testsupport::saveScreen(p.window, u"direct-sale-total-1366"_s));
    }

    void saveAndPrintNamesTheDirectSale() {
        Page p;
        p.sell(u"شاي"_s, 1, u"orderSaveAndPrint"_s);
        QCOMPARE(p.f.recorder->jobs().size(), 1);
        QCOMPARE(p.f.recorder->jobs().first().jobName,
                 std::optional<QString>(u"طلب الباريستا - البيع المباشر"_s));
        const QString text = pdfprobe::text(p.f.recorder->jobs().first().pdf);
        QVERIFY2(text.contains(u"البيعالمباشر"_s) && text.contains(u"الطاولة"_s), qPrintable(text));
        QCOMPARE(p.sales().size(), 1);
    }
};

QTEST_MAIN(TestDirectSaleTab)
#include "tst_direct_sale_tab.moc"
