// From an empty catalogue to printed receipts, the way a cashier does it: the
// menu typed in the categories dialog and the items page, the categories
// given to printers on the printer page, an order taken in the order dialog.
#include "core/printing/pdf_probe.h"
#include "support/catalogue_fixture.h"
#include "ui/common/confirm_dialog.h"
#include "ui/printing/printer_categories_dialog.h"
#include "ui/printing/printer_settings_screen.h"
#include "ui/sessions/order_dialog.h"
#include "ui/settings/category_name_dialog.h"
#include "ui/settings/custom_category_screen.h"
#include "ui/settings/order_prices_menu_dialog.h"

#include <QSignalSpy>
#include <QTabBar>

using namespace Qt::StringLiterals;
using testsupport::click;
using testsupport::typeInto;

class TestCatalogueToPrinter final : public QObject {
    Q_OBJECT

    testsupport::CatalogueFixture* f = nullptr;

    OrderPricesMenuDialog* openMenu() {
        auto* d = new OrderPricesMenuDialog(f->ctx(), f->hub);
        d->setAttribute(Qt::WA_DeleteOnClose);
        d->open();
        return d;
    }

    void addCategory(const QString& name) {
        OrderPricesMenuDialog* d = openMenu();
        click(d, u"addCategoryButton"_s);
        auto* nd = testsupport::openDialog<CategoryNameDialog>(d);
        QVERIFY(nd);
        typeInto(nd->findChild<QLineEdit*>(u"categoryNameField"_s), name);
        click(nd, u"categoryNameConfirm"_s);
        QTRY_VERIFY(!testsupport::openDialog<CategoryNameDialog>(d));
        click(d, u"menuClose"_s);
    }

    // Opens the category from the dialog, types the rows, saves, goes back.
    void typeItems(const QString& category, const QList<std::pair<QString, QString>>& rows) {
        OrderPricesMenuDialog* d = openMenu();
        click(d, u"categoryOpen_"_s + category);
        auto* page = qobject_cast<CustomCategoryScreen*>(f->stack.top());
        QVERIFY(page);
        for (qsizetype i = 0; i < rows.size(); ++i) {
            click(page, u"addItemButton"_s);
            const QString n = QString::number(i);
            typeInto(page->findChild<QLineEdit*>(u"itemName_"_s + n), rows[i].first);
            typeInto(page->findChild<QLineEdit*>(u"itemPrice_"_s + n), rows[i].second);
        }
        click(page, u"saveItemsButton"_s);
        click(page, u"backButton"_s);
        QCOMPARE(f->stack.top(), f->hub);
    }

    void assign(PrinterSettingsScreen* page, const QString& printer, const QString& category) {
        click(page, u"printerManage_"_s + printer);
        auto* d = testsupport::openDialog<PrinterCategoriesDialog>(page);
        QVERIFY(d);
        click(d, u"categoryCheck_"_s + category);
        click(d, u"categoriesSave"_s);
        QTRY_VERIFY(!testsupport::openDialog<PrinterCategoriesDialog>(page));
    }

    QStringList printedJobs() const {
        QStringList out;
        for (const auto& job : f->recorder->jobs())
            out << job.jobName.value_or(QString());
        return out;
    }

    // Takes an order of the given items in a new order dialog and prints it.
    void order(const QString& device, const QStringList& items) {
        OrderDialog dialog(f->ctx(), std::nullopt, false, device, f->hub);
        dialog.open();
        auto* tabs = dialog.findChild<QTabBar*>(u"orderCategoryTabs"_s);
        for (const QString& item : items) {
            // The item is on one of the category tabs.
            for (int t = 0; t < tabs->count(); ++t) {
                tabs->setCurrentIndex(t);
                if (dialog.findChild<QWidget*>(u"itemPlus_"_s + item))
                    break;
            }
            click(&dialog, u"itemPlus_"_s + item);
        }
        QSignalSpy finished(&dialog, &QDialog::finished);
        click(&dialog, u"orderSaveAndPrint"_s);
        QTRY_COMPARE(finished.count(), 1);
    }

private Q_SLOTS:
    void init() { f = new testsupport::CatalogueFixture; }
    void cleanup() {
        delete f;
        f = nullptr;
    }

    void newCategoryPrintsOnTheBaristaPrinter() {
        addCategory(u"مشروبات ساخنة"_s);
        typeItems(u"مشروبات ساخنة"_s, {{u"شاي بالحليب"_s, u"1.5"_s}});
        QCOMPARE(f->state().getOrderPrice(u"شاي بالحليب"_s), 1500.0);

        auto* printers = new PrinterSettingsScreen(f->ctx());
        f->stack.push(printers);
        assign(printers, u"barista"_s, u"مشروبات ساخنة"_s);
        click(printers, u"backButton"_s);

        order(u"Pc 3"_s, {u"شاي بالحليب"_s});
        QCOMPARE(printedJobs(), QStringList{u"طلب الباريستا - Pc 3"_s});
        const QString text = pdfprobe::text(f->recorder->jobs().first().pdf);
        QVERIFY2(text.contains(u"شاي"_s), qPrintable(text));
    }

    void threeCategoriesOneReceiptPerPrinterThroughRenameAndDelete() {
        addCategory(u"مشروبات"_s);
        addCategory(u"مأكولات"_s);
        addCategory(u"نرگيلة (تفاحتين)"_s);
        typeItems(u"مشروبات"_s, {{u"شاي بالحليب"_s, u"1.5"_s}, {u"قهوة تركية"_s, u"2.5"_s}});
        typeItems(u"مأكولات"_s, {{u"برغر لحم"_s, u"5"_s}});
        typeItems(u"نرگيلة (تفاحتين)"_s, {{u"نرگيلة تفاحتين"_s, u"7"_s}});

        auto* printers = new PrinterSettingsScreen(f->ctx());
        f->stack.push(printers);
        assign(printers, u"barista"_s, u"مشروبات"_s);
        assign(printers, u"kitchen"_s, u"مأكولات"_s);
        assign(printers, u"shisha"_s, u"نرگيلة (تفاحتين)"_s);
        click(printers, u"backButton"_s);

        order(u"Arabia 1"_s, {u"قهوة تركية"_s, u"برغر لحم"_s, u"نرگيلة تفاحتين"_s});
        QCOMPARE(printedJobs(),
                 (QStringList{u"طلب الباريستا - Arabia 1"_s, u"طلب المطبخ - Arabia 1"_s,
                              u"طلب الأراكيل - Arabia 1"_s}));

        // A renamed category keeps its printer in the order dialog.
        OrderPricesMenuDialog* d = openMenu();
        click(d, u"categoryRename_مشروبات"_s);
        auto* nd = testsupport::openDialog<CategoryNameDialog>(d);
        typeInto(nd->findChild<QLineEdit*>(u"categoryNameField"_s), u"مشروبات ساخنة"_s);
        click(nd, u"categoryNameConfirm"_s);
        QTRY_VERIFY(!testsupport::openDialog<CategoryNameDialog>(d));
        // A deleted one leaves the order dialog without breaking it.
        ConfirmDialog::setNextAnswer(true);
        click(d, u"categoryDelete_مأكولات"_s);
        click(d, u"menuClose"_s);

        f->recorder->clear();
        order(u"Arabia 1"_s, {u"شاي بالحليب"_s});
        QCOMPARE(printedJobs(), QStringList{u"طلب الباريستا - Arabia 1"_s});
        OrderDialog check(f->ctx(), std::nullopt, false, u"Arabia 1"_s, f->hub);
        QVERIFY(!check.findChild<QWidget*>(u"itemRow_برغر لحم"_s));
        QCOMPARE(OrderDialog::categories(f->state()).keys(),
                 (QList<QString>{u"نرگيلة (تفاحتين)"_s, u"مشروبات ساخنة"_s}));
    }
};

QTEST_MAIN(TestCatalogueToPrinter)
#include "tst_catalogue_to_printer.moc"
