// Renders the categories dialog, the items page and the printer page in both
// looks to PNG files under build/artifacts/screens/ for a person to look at,
// and checks that no label or button text is cut off.
#include "support/catalogue_fixture.h"
#include "support/screen_checks.h"
#include "ui/printing/printer_categories_dialog.h"
#include "ui/printing/printer_settings_screen.h"
#include "ui/settings/custom_category_screen.h"
#include "ui/settings/order_prices_menu_dialog.h"

#include <QScrollArea>
#include <QScrollBar>

using namespace Qt::StringLiterals;
using testsupport::click;

class TestSettingsEditorsRender final : public QObject {
    Q_OBJECT

    static void save(QWidget& w, const QString& name) { QVERIFY(testsupport::saveScreen(w, name)); }

    static void checkNothingClipped(QWidget& root, const QString& where) {
        const QString clipped = testsupport::firstClipped(root, where);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped));
    }

    static void seed(testsupport::CatalogueFixture& f) {
        AppState& s = f.state();
        s.addItemToCategory(u"مشروبات ساخنة"_s, u"شاي بالحليب"_s, 1500);
        s.addItemToCategory(u"مشروبات ساخنة"_s, u"قهوة تركية"_s, 2500);
        s.addItemToCategory(u"مشروبات ساخنة"_s, u"نسكافيه"_s, 2000);
        s.addItemToCategory(u"مأكولات"_s, u"برغر لحم (كبير)"_s, 6000);
        s.addItemToCategory(u"عصائر طبيعية طازجة ومشروبات باردة متنوعة للصيف"_s, u"عصير برتقال"_s,
                            3000);
        s.addNewCategory(u"حلويات"_s);
        s.addItemToCategory(u"نرگيلة (تفاحتين)"_s, u"نرگيلة تفاحتين"_s, 7000);
        PrinterSettings settings;
        settings.of(PrinterKey::Kitchen).address = u"192.168.1.20"_s;
        f.printer().updatePrinterSettings(settings,
                                          CategoryMapping{{u"مشروبات ساخنة"_s, u"barista"_s},
                                                          {u"مأكولات"_s, u"kitchen"_s},
                                                          {u"حلويات"_s, u"kitchen"_s},
                                                          {u"نرگيلة (تفاحتين)"_s, u"shisha"_s}});
    }

private Q_SLOTS:
    void render_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << true;
        QTest::newRow("light") << false;
    }
    void render() {
        QFETCH(bool, dark);
        const QString look = dark ? u"dark"_s : u"light"_s;
        testsupport::CatalogueFixture f;
        Theme::apply(dark);
        seed(f);

        auto* menu = new OrderPricesMenuDialog(f.ctx(), f.hub);
        menu->open();
        QTest::qWait(30);
        checkNothingClipped(*menu, u"categories dialog"_s);
        save(*menu, u"settings-order-prices-dialog-"_s + look);

        click(menu, u"categoryOpen_مشروبات ساخنة"_s);
        auto* items = qobject_cast<CustomCategoryScreen*>(f.stack.top());
        QVERIFY(items);
        click(items, u"addItemButton"_s);
        QTest::qWait(30);
        checkNothingClipped(f.stack, u"items page"_s);
        save(f.stack, u"settings-category-items-"_s + look);
        click(items, u"backButton"_s);

        auto* printers = new PrinterSettingsScreen(f.ctx());
        f.stack.push(printers);
        QTest::qWait(30);
        checkNothingClipped(f.stack, u"printer page"_s);
        save(f.stack, u"printing-printer-settings-"_s + look);
        auto* area = printers->findChild<QScrollArea*>(u"printerSettingsArea"_s);
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        save(f.stack, u"printing-printer-settings-end-"_s + look);

        click(printers, u"printerManage_kitchen"_s);
        auto* dialog = testsupport::openDialog<PrinterCategoriesDialog>(printers);
        QVERIFY(dialog);
        QTest::qWait(30);
        checkNothingClipped(*dialog, u"printer categories dialog"_s);
        save(*dialog, u"printing-printer-categories-"_s + look);
        dialog->reject();
    }
};

QTEST_MAIN(TestSettingsEditorsRender)
#include "tst_settings_editors_render.moc"
