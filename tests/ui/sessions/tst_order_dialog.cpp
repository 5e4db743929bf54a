#include "core/printing/pdf_probe.h"
#include "core/printing/print_error.h"
#include "support/modal_answer.h"
#include "ui/common/confirm_dialog.h"
#include "ui/common/message_bar.h"
#include "ui/sessions/session_fixture.h"

#include <QLabel>
#include <QScrollArea>
#include <QSignalSpy>

using namespace Qt::StringLiterals;
using testsupport::clickIn;

namespace {

bool near(QColor a, QColor b) {
    return a.alpha() == 255 && qAbs(a.red() - b.red()) <= 6 && qAbs(a.green() - b.green()) <= 6 &&
           qAbs(a.blue() - b.blue()) <= 6;
}

QString describe(QColor c) {
    return QStringLiteral("%1 alpha %2").arg(c.name()).arg(c.alpha());
}

} // namespace

class TestOrderDialog final : public QObject {
    Q_OBJECT

    struct Open {
        testsupport::SessionFixture f;
        std::unique_ptr<OrderDialog> d;
        explicit Open(std::optional<QList<OrderItem>> orders = std::nullopt, bool edit = false) {
            d = std::make_unique<OrderDialog>(f.ctx(), orders, edit, u"Pc 1"_s);
            d->show();
        }
        QString label(const QString& name) const {
            auto* l = d->findChild<QLabel*>(name);
            return l ? l->text() : u"<none>"_s;
        }
    };

private Q_SLOTS:
    void catalogueShowsOnlyPricedItems() {
        Open o;
        const OrderDialog::Catalogue view = OrderDialog::categories(o.f.state());
        QCOMPARE(view.keys(), (QList<QString>{u"مشروبات"_s, u"مأكولات"_s, u"أراكيل"_s}));
        QList<QString> drinks;
        for (const auto& e : *view.find(u"مشروبات"_s))
            drinks << e.name;
        QCOMPARE(drinks, (QList<QString>{u"شاي"_s, u"قهوة"_s, u"شاي بالحليب"_s}));

        auto* tabs = o.d->findChild<QTabBar*>(u"orderCategoryTabs"_s);
        QCOMPARE(tabs->count(), 3);
        QCOMPARE(tabs->tabText(1), u"مأكولات"_s);
        QVERIFY(o.d->findChild<QWidget*>(u"itemRow_شاي"_s));
        QVERIFY(!o.d->findChild<QWidget*>(u"itemRow_عصير"_s));
        QCOMPARE(o.d->size(), QSize(800, 600));
        QCOMPARE(o.d->windowTitle(), u"إضافة طلبات"_s);
        QCOMPARE(o.d->findChild<QPushButton*>(u"orderSave"_s)->text(), u"حفظ"_s);
    }

    void itemRowShowsPriceAndPrinter_data() {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("tooltip");
        QTest::newRow("barista") << u"مشروبات"_s << u"شاي"_s << u"السعر: 1500.0 د.ع"_s
                                 << u"طابعة الباريستا"_s;
        QTest::newRow("kitchen, fraction")
            << u"مأكولات"_s << u"بطاطا"_s << u"السعر: 2.5 د.ع"_s << u"طابعة المطبخ"_s;
        QTest::newRow("no printer")
            << u"أراكيل"_s << u"نعناع"_s << u"السعر: 7000.0 د.ع"_s << u"غير مخصص لطابعة"_s;
    }
    void itemRowShowsPriceAndPrinter() {
        QFETCH(QString, category);
        QFETCH(QString, item);
        QFETCH(QString, price);
        QFETCH(QString, tooltip);
        Open o;
        testsupport::selectCategory(o.d.get(), category);
        auto* row = o.d->findChild<QWidget*>(u"itemRow_"_s + item);
        QVERIFY(row);
        QCOMPARE(row->findChild<QLabel*>(u"itemPrice"_s)->text(), price);
        QCOMPARE(o.d->findChild<QLabel*>(u"itemPrinter_"_s + item)->toolTip(), tooltip);
    }

    // Rows are styled whatever the item is called: a name with a space or
    // brackets must not break the row's background or its in-basket outline.
    void rowsKeepTheirStyleWhateverTheName_data() {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("item");
        QTest::newRow("one word") << u"مشروبات"_s << u"شاي"_s;
        QTest::newRow("two words") << u"مشروبات"_s << u"شاي بالحليب"_s;
        QTest::newRow("brackets") << u"أراكيل"_s << u"نرگيلة (تفاحتين)"_s;
    }
    void rowsKeepTheirStyleWhateverTheName() {
        QFETCH(QString, category);
        QFETCH(QString, item);
        Open o;
        const Theme& t = Theme::current();
        testsupport::selectCategory(o.d.get(), category);
        auto* row = o.d->findChild<QWidget*>(u"itemRow_"_s + item);
        QVERIFY(row);
        QImage img = row->grab().toImage();
        const QColor idleBorder = img.pixelColor(img.width() / 2, 0);
        QVERIFY2(near(img.pixelColor(img.width() / 2, 4), t.surface),
                 qPrintable(describe(img.pixelColor(img.width() / 2, 4))));
        QVERIFY2(!near(idleBorder, Theme::success()), qPrintable(describe(idleBorder)));

        clickIn(o.d.get(), u"itemPlus_"_s + item);
        row = o.d->findChild<QWidget*>(u"itemRow_"_s + item);
        QVERIFY(row);
        img = row->grab().toImage();
        QVERIFY2(near(img.pixelColor(img.width() / 2, 0), Theme::success()),
                 qPrintable(describe(img.pixelColor(img.width() / 2, 0))));
        QVERIFY2(near(img.pixelColor(img.width() / 2, 4), t.surface),
                 qPrintable(describe(img.pixelColor(img.width() / 2, 4))));

        auto* line = o.d->findChild<QWidget*>(u"basketLine_"_s + item);
        QVERIFY(line);
        const QImage lineImg = line->grab().toImage();
        QVERIFY2(near(lineImg.pixelColor(lineImg.width() / 2, 2), t.surfaceAlt),
                 qPrintable(describe(lineImg.pixelColor(lineImg.width() / 2, 2))));
    }

    // However long the basket, its total stays in sight under the list.
    void totalStaysVisibleUnderALongBasket() {
        QList<OrderItem> lines;
        for (int i = 1; i <= 10; ++i)
            lines.append({u"صنف رقم "_s + QString::number(i),
                          1000.0 * i,
                          1,
                          LocalDateTime::now(),
                          LocalDateTime::now(),
                          {}});
        Open o(lines, true);
        QTest::qWait(20);
        auto* total = o.d->findChild<QLabel*>(u"basketTotal"_s);
        QVERIFY(total);
        QCOMPARE(total->text(), u"55000 د.ع"_s);
        QVERIFY(total->isVisible());
        QVERIFY(!total->visibleRegion().isEmpty());
        auto* area = o.d->findChild<QScrollArea*>(u"basketArea"_s);
        const QRect areaRect(area->mapTo(o.d.get(), QPoint(0, 0)), area->size());
        const QRect totalRect(total->mapTo(o.d.get(), QPoint(0, 0)), total->size());
        QVERIFY(totalRect.top() >= areaRect.bottom());
        QVERIFY(o.d->rect().contains(totalRect));
        // The list itself scrolls; its last line is reached by scrolling.
        auto* last = o.d->findChild<QWidget*>(u"basketLine_صنف رقم 10"_s);
        QVERIFY(last);
        area->ensureWidgetVisible(last);
        QTest::qWait(10);
        QVERIFY(!last->visibleRegion().isEmpty());
        QVERIFY(!total->visibleRegion().isEmpty());
    }

    void plusPlusMinusLeavesOne() {
        Open o;
        clickIn(o.d.get(), u"itemPlus_شاي"_s);
        clickIn(o.d.get(), u"itemPlus_شاي"_s);
        QCOMPARE(o.label(u"itemQuantity_شاي"_s), u"2"_s);
        QCOMPARE(o.label(u"basketTotal"_s), u"3000 د.ع"_s);
        clickIn(o.d.get(), u"itemMinus_شاي"_s);
        QCOMPARE(o.d->basket().size(), 1);
        QCOMPARE(o.d->basket().first().quantity, 1);
        QCOMPARE(o.label(u"itemQuantity_شاي"_s), u"1"_s);
        auto* line = o.d->findChild<QWidget*>(u"basketLine_شاي"_s);
        QVERIFY(line);
        QCOMPARE(line->findChild<QLabel*>(u"basketQuantity"_s)->text(), u"×1"_s);
        QCOMPARE(line->findChild<QLabel*>(u"basketAmount"_s)->text(), u"1500 د.ع"_s);
        // Minus at one takes the line out.
        clickIn(o.d.get(), u"itemMinus_شاي"_s);
        QVERIFY(o.d->basket().isEmpty());
        QVERIFY(o.d->findChild<QLabel*>(u"basketEmpty"_s));
        QCOMPARE(o.f.ui.played.count(u":/assets/sounds/click.mp3"_s), 4);
    }

    void itemInTwoCategoriesIsOneLine() {
        Open o;
        o.f.state().addItemToCategory(u"مأكولات"_s, u"شاي"_s, 1500);
        clickIn(o.d.get(), u"itemPlus_شاي"_s);
        testsupport::selectCategory(o.d.get(), u"مأكولات"_s);
        clickIn(o.d.get(), u"itemPlus_شاي"_s);
        QCOMPARE(o.d->basket().size(), 1);
        QCOMPARE(o.d->basket().first().quantity, 2);
        clickIn(o.d.get(), u"itemRemove_شاي"_s);
        QVERIFY(o.d->basket().isEmpty());
    }

    void emptyBasketRefusesToSave_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("save") << u"orderSave"_s;
        QTest::newRow("save and print") << u"orderSaveAndPrint"_s;
    }
    void emptyBasketRefusesToSave() {
        QFETCH(QString, button);
        Open o;
        QSignalSpy finished(o.d.get(), &QDialog::finished);
        clickIn(o.d.get(), button);
        QTest::qWait(20);
        QVERIFY(o.d->isVisible());
        QCOMPARE(finished.count(), 0);
        QVERIFY(!o.d->result());
        auto* bar = o.d->findChild<MessageBar*>(u"messageBar"_s);
        QVERIFY(bar);
        QCOMPARE(bar->text(), u"يرجى اختيار عنصر واحد على الأقل"_s);
        QVERIFY(o.f.ui.played.contains(u":/assets/sounds/error.mp3"_s));
        QVERIFY(o.f.recorder->jobs().isEmpty());
    }

    void saveReturnsTheBasketOnce() {
        Open o;
        QSignalSpy finished(o.d.get(), &QDialog::finished);
        clickIn(o.d.get(), u"itemPlus_قهوة"_s);
        clickIn(o.d.get(), u"itemPlus_شاي"_s);
        // A second tap while the first save is closing is ignored.
        clickIn(o.d.get(), u"orderSave"_s);
        clickIn(o.d.get(), u"orderSave"_s);
        QTRY_COMPARE(finished.count(), 1);
        QTest::qWait(20);
        QCOMPARE(finished.count(), 1);
        QVERIFY(o.d->result());
        QCOMPARE(o.d->result()->size(), 2);
        QCOMPARE(o.d->result()->at(0).name, u"قهوة"_s);
        QCOMPARE(o.d->result()->at(1).price, 1500.0);
        QVERIFY(!o.d->result()->at(1).notes);
        QVERIFY(o.f.ui.played.contains(u":/assets/sounds/success.mp3"_s));
        QVERIFY(o.f.recorder->jobs().isEmpty());
    }

    void cancelReturnsNothing_data() {
        QTest::addColumn<QString>("button");
        QTest::newRow("cancel") << u"orderCancel"_s;
        QTest::newRow("close") << u"orderClose"_s;
    }
    void cancelReturnsNothing() {
        QFETCH(QString, button);
        Open o;
        QSignalSpy finished(o.d.get(), &QDialog::finished);
        clickIn(o.d.get(), u"itemPlus_قهوة"_s);
        clickIn(o.d.get(), button);
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(!o.d->result());
    }

    // Escape with a picked basket asks before it drops it; "البقاء" keeps
    // the dialog and its basket, "خروج دون حفظ" closes without a result.
    void escapeAsksBeforeDroppingTheBasket() {
        Open o;
        QSignalSpy finished(o.d.get(), &QDialog::finished);
        for (int i = 0; i < 4; ++i)
            clickIn(o.d.get(), u"itemPlus_قهوة"_s);
        clickIn(o.d.get(), u"itemPlus_شاي"_s);
        const QString total = o.label(u"basketTotal"_s);
        QString asked;
        testsupport::onNextModal(u"confirmDialog"_s, [&asked](QWidget* d) {
            asked = d->findChild<QLabel*>(u"confirmMessage"_s)->text();
            QTest::mouseClick(d->findChild<QPushButton*>(u"confirmCancel"_s), Qt::LeftButton);
        });
        QTest::keyClick(o.d.get(), Qt::Key_Escape);
        QVERIFY(asked.contains(u"هل تريد الخروج دون حفظ؟"_s));
        QTest::qWait(20);
        QVERIFY(o.d->isVisible());
        QCOMPARE(finished.count(), 0);
        QCOMPARE(o.d->basket().size(), 2);
        QCOMPARE(o.label(u"basketTotal"_s), total);
        testsupport::answerNextModal(u"confirmDialog"_s, u"confirmAccept"_s);
        QTest::keyClick(o.d.get(), Qt::Key_Escape);
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(!o.d->result());
    }

    // Nothing picked, or an edit left as it opened: Escape closes at once.
    void escapeWithNothingPickedClosesAtOnce() {
        OrderItem tea{u"شاي"_s, 1000.0, 3, LocalDateTime::now(), LocalDateTime::now(), {}};
        for (const auto& orders :
             {std::optional<QList<OrderItem>>{}, std::optional<QList<OrderItem>>{{tea}}}) {
            Open o(orders, orders.has_value());
            QSignalSpy finished(o.d.get(), &QDialog::finished);
            ConfirmDialog::setNextAnswer(false); // a question asked would keep it open
            QTest::keyClick(o.d.get(), Qt::Key_Escape);
            QTRY_COMPARE(finished.count(), 1);
            QVERIFY(!o.d->result());
            ConfirmDialog::setNextAnswer(std::nullopt);
        }
    }

    void editCopiesTheOrders() {
        OrderItem tea{u"شاي"_s,     1000.0, 3, LocalDateTime::now(), LocalDateTime::now(),
                      u"بدون سكر"_s};
        Open o(QList<OrderItem>{tea}, true);
        QCOMPARE(o.d->windowTitle(), u"تعديل الطلبات"_s);
        QCOMPARE(o.d->findChild<QPushButton*>(u"orderSave"_s)->text(), u"حفظ التعديل"_s);
        QCOMPARE(o.label(u"itemQuantity_شاي"_s), u"3"_s);
        clickIn(o.d.get(), u"itemPlus_شاي"_s);
        // Plus takes the catalogue price; the note stays with the line.
        QCOMPARE(o.d->basket().first().quantity, 4);
        QCOMPARE(o.d->basket().first().price, 1500.0);
        QCOMPARE(o.d->basket().first().notes, std::optional<QString>(u"بدون سكر"_s));
    }

    void saveAndPrintSendsOneReceiptPerPrinter() {
        Open o;
        QSignalSpy finished(o.d.get(), &QDialog::finished);
        clickIn(o.d.get(), u"itemPlus_شاي"_s);
        clickIn(o.d.get(), u"itemPlus_شاي"_s);
        testsupport::selectCategory(o.d.get(), u"مأكولات"_s);
        clickIn(o.d.get(), u"itemPlus_برغر"_s);
        testsupport::selectCategory(o.d.get(), u"أراكيل"_s);
        clickIn(o.d.get(), u"itemPlus_نعناع"_s);
        testsupport::selectCategory(o.d.get(), u"مشروبات"_s);
        clickIn(o.d.get(), u"itemPlus_قهوة"_s);
        clickIn(o.d.get(), u"orderSaveAndPrint"_s);
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(o.f.ui.played.contains(u":/assets/sounds/print.mp3"_s));

        const auto& jobs = o.f.recorder->jobs();
        QCOMPARE(jobs.size(), 2);
        QCOMPARE(jobs.at(0).jobName, std::optional<QString>(u"طلب الباريستا - Pc 1"_s));
        QCOMPARE(jobs.at(1).jobName, std::optional<QString>(u"طلب المطبخ - Pc 1"_s));
        const QString barista = pdfprobe::text(jobs.at(0).pdf);
        QVERIFY2(barista.contains(u"الحاسوبPc1:"_s) || barista.contains(u"الحاسوب:Pc1"_s),
                 qPrintable(barista));
        QVERIFY2(barista.contains(u"شاي"_s) && barista.contains(u"قهوة"_s), qPrintable(barista));
        QVERIFY2(barista.contains(u"3000د.ع"_s) || barista.contains(u"د.ع3000"_s),
                 qPrintable(barista));
        QVERIFY2(!barista.contains(u"برغر"_s) && !barista.contains(u"نعناع"_s),
                 qPrintable(barista));
        const QString kitchen = pdfprobe::text(jobs.at(1).pdf);
        QVERIFY2(kitchen.contains(u"برغر"_s) && !kitchen.contains(u"شاي"_s), qPrintable(kitchen));
        // The item without a printer is still handed back.
        QCOMPARE(o.d->result()->size(), 4);
    }

    void uncataloguedItemPrintsUnderGeneral() {
        // An edited line whose item left the catalogue goes to the "عام" category.
        OrderItem gone{u"كعكة"_s, 3000.0, 1, LocalDateTime::now(), LocalDateTime::now(), {}};
        Open o(QList<OrderItem>{gone}, true);
        o.f.printer().updatePrinterSettings(PrinterSettings{}, {{u"عام"_s, u"cashier"_s}});
        clickIn(o.d.get(), u"orderSaveAndPrint"_s);
        QTRY_VERIFY(o.d->result());
        QCOMPARE(o.f.recorder->jobs().size(), 1);
        QCOMPARE(o.f.recorder->jobs().first().jobName,
                 std::optional<QString>(u"طلب الكاشير - Pc 1"_s));
    }

    // One printer failing: the other prints, the basket is handed back once
    // (so it is stored once), and the window's bar says which printed and
    // which did not, with a retry of the failed printer alone.
    void printingFailureStoresOnceAndRetriesTheFailedOnly() {
        testsupport::SessionFixture f;
        QWidget window;
        window.resize(1000, 700);
        window.show();
        auto* d = new OrderDialog(f.ctx(), std::nullopt, false, u"Pc 1"_s, &window);
        QSignalSpy finished(d, &QDialog::finished);
        d->open();
        clickIn(d, u"itemPlus_شاي"_s);
        auto* tabs = d->findChild<QTabBar*>(u"orderCategoryTabs"_s);
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QTRY_COMPARE(tabs->currentIndex(), 1);
        clickIn(d, u"itemPlus_برغر"_s);
        f.recorder->failNext(1, u"الطابعة غير متصلة"_s);
        QTest::ignoreMessage(QtWarningMsg,
                             "❌ تعذرت الطباعة على طابعة الباريستا (default queue): الطابعة غير "
                             "متصلة");
        clickIn(d, u"orderSaveAndPrint"_s);
        QTRY_COMPARE(finished.count(), 1);
        QTest::qWait(30);
        QCOMPARE(finished.count(), 1);
        QCOMPARE(d->result()->size(), 2);
        QCOMPARE(f.recorder->jobs().size(), 1);
        QCOMPARE(f.recorder->jobs().first().jobName, std::optional(u"طلب المطبخ - Pc 1"_s));

        auto* bar = window.findChild<MessageBar*>(u"messageBar"_s);
        QVERIFY(bar && bar->isVisible());
        QCOMPARE(bar->kind(), MessageBar::Kind::Error);
        QCOMPARE(bar->text(), u"تم حفظ الطلب — طُبع على: المطبخ — تعذرت الطباعة على: الباريستا "
                              u"(الطابعة غير متصلة)"_s);
        auto* retry = bar->findChild<QPushButton*>(u"messageBarAction"_s);
        QVERIFY(retry && retry->isVisible());
        QCOMPARE(retry->text(), u"إعادة الطباعة على: الباريستا"_s);
        QTest::mouseClick(retry, Qt::LeftButton);
        QTRY_COMPARE(bar->kind(), MessageBar::Kind::Success);
        QCOMPARE(bar->text(), u"طُبع على: الباريستا"_s);
        QVERIFY(!bar->findChild<QPushButton*>(u"messageBarAction"_s)->isVisible());
        QCOMPARE(f.recorder->jobs().size(), 2);
        QCOMPARE(f.recorder->jobs().at(1).jobName, std::optional(u"طلب الباريستا - Pc 1"_s));
        const QString text = pdfprobe::text(f.recorder->jobs().at(1).pdf);
        QVERIFY2(text.contains(u"شاي"_s) && !text.contains(u"برغر"_s), qPrintable(text));
        QCOMPARE(finished.count(), 1);
    }
};

QTEST_MAIN(TestOrderDialog)
#include "tst_order_dialog.moc"
