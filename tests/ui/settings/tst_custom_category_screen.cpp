#include "support/catalogue_fixture.h"
#include "ui/common/elided_label.h"
#include "ui/common/message_bar.h"
#include "ui/settings/custom_category_screen.h"

#include <QLabel>

#include <limits>

using namespace Qt::StringLiterals;
using testsupport::click;
using testsupport::typeInto;

class TestCustomCategoryScreen final : public QObject {
    Q_OBJECT

    struct Open {
        testsupport::CatalogueFixture f;
        CustomCategoryScreen* s = nullptr;
        void open(const QString& category) {
            s = new CustomCategoryScreen(f.ctx(), category);
            f.stack.push(s);
        }
        QLineEdit* name(int i) const {
            return s->findChild<QLineEdit*>(u"itemName_"_s + QString::number(i));
        }
        QLineEdit* price(int i) const {
            return s->findChild<QLineEdit*>(u"itemPrice_"_s + QString::number(i));
        }
        // Leaves the page and opens it again, as the cashier would to check.
        void reopen() {
            const QString category = s->category();
            click(s, u"backButton"_s);
            QCOMPARE(f.stack.top(), f.hub);
            open(category);
        }
    };

private Q_SLOTS:
    void loadShowsPricesInThousands_data() {
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("1500") << 1500.0 << u"1.5"_s;
        QTest::newRow("2000") << 2000.0 << u"2.0"_s;
        QTest::newRow("1250") << 1250.0 << u"1.25"_s;
        QTest::newRow("zero") << 0.0 << u"0.0"_s;
        QTest::newRow("huge") << 1e15 << u"1000000000000.0"_s;
    }
    void loadShowsPricesInThousands() {
        QFETCH(double, stored);
        QFETCH(QString, shown);
        Open o;
        o.f.state().addItemToCategory(u"مشروبات"_s, u"شاي بالحليب"_s, stored);
        o.open(u"مشروبات"_s);
        QCOMPARE(o.s->rowCount(), 1);
        QCOMPARE(o.name(0)->text(), u"شاي بالحليب"_s);
        QCOMPARE(o.price(0)->text(), shown);
    }

    void itemWithoutPriceShowsZero() {
        Open o;
        // The same name in two categories shares one price: removing it from
        // one category leaves it in the other without a price.
        o.f.state().addItemToCategory(u"مشروبات"_s, u"ماء"_s, 500);
        o.f.state().addItemToCategory(u"مأكولات"_s, u"ماء"_s, 500);
        o.f.state().removeItemFromCategory(u"مأكولات"_s, u"ماء"_s);
        o.open(u"مشروبات"_s);
        QCOMPARE(o.price(0)->text(), u"0.0"_s);
    }

    void pageShowsHeaderAndRows() {
        Open o;
        o.open(u"فئة جديدة"_s);
        QCOMPARE(o.s->findChild<ElidedLabel*>(u"categoryTitle"_s)->text(), u"فئة جديدة"_s);
        // No rows: no card, only the add button.
        QVERIFY(!o.s->findChild<QWidget*>(u"itemsCard"_s)->isVisible());
        click(o.s, u"addItemButton"_s);
        QVERIFY(o.s->findChild<QWidget*>(u"itemsCard"_s)->isVisible());
        QCOMPARE(o.name(0)->text(), QString());
        QCOMPARE(o.name(0)->placeholderText(), u"مثال: قهوة تركية"_s);
        QCOMPARE(o.price(0)->text(), u"1.0"_s);
        QCOMPARE(o.price(0)->placeholderText(), u"0.0"_s);
        // The name field is the one waiting for the keys.
        QTRY_VERIFY(o.name(0)->hasFocus());
        // Opening a page stores nothing.
        QVERIFY(!o.f.state().customCategories().contains(u"فئة جديدة"_s));
    }

    void typedPriceIsStoredAndShownAgain_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("shownAgain");
        QTest::newRow("2.5") << u"2.5"_s << 2500.0 << u"2.5"_s;
        QTest::newRow("abc") << u"abc"_s << 0.0 << u"0.0"_s;
        QTest::newRow("empty") << QString() << 0.0 << u"0.0"_s;
        QTest::newRow("blanks round a number") << u" 3 "_s << 3000.0 << u"3.0"_s;
        QTest::newRow("zero") << u"0"_s << 0.0 << u"0.0"_s;
        QTest::newRow("small fraction") << u"0.25"_s << 250.0 << u"0.25"_s;
        QTest::newRow("huge beyond double") << u"1e400"_s << 0.0 << u"0.0"_s;
        QTest::newRow("times 1000 overflows") << u"1e306"_s << 0.0 << u"0.0"_s;
        QTest::newRow("infinity") << u"inf"_s << 0.0 << u"0.0"_s;
        QTest::newRow("nan") << u"nan"_s << 0.0 << u"0.0"_s;
    }
    void typedPriceIsStoredAndShownAgain() {
        QFETCH(QString, typed);
        QFETCH(double, stored);
        QFETCH(QString, shownAgain);
        Open o;
        o.f.state().addItemToCategory(u"مشروبات"_s, u"شاي بالحليب"_s, 1500);
        o.open(u"مشروبات"_s);
        typeInto(o.price(0), typed);
        QCOMPARE(o.price(0)->text(), typed);
        click(o.s, u"saveItemsButton"_s);
        QCOMPARE(o.f.state().getCategoryItems(u"مشروبات"_s), QStringList{u"شاي بالحليب"_s});
        QCOMPARE(o.f.state().orderPrices().value(u"شاي بالحليب"_s, -1.0), stored);
        auto* bar = o.s->window()->findChild<MessageBar*>(u"messageBar"_s);
        QVERIFY(bar);
        QCOMPARE(bar->text(), u"تم حفظ عناصر \"مشروبات\" بنجاح!"_s);
        QCOMPARE(bar->kind(), MessageBar::Kind::Success);
        // The page stays open with the rows as typed.
        QCOMPARE(o.f.stack.top(), o.s);
        QCOMPARE(o.price(0)->text(), typed);
        o.reopen();
        QCOMPARE(o.price(0)->text(), shownAgain);
    }

    void newUntouchedRowStoresOneThousand() {
        Open o;
        o.open(u"مأكولات"_s);
        click(o.s, u"addItemButton"_s);
        typeInto(o.name(0), u"برغر لحم (كبير)"_s);
        click(o.s, u"saveItemsButton"_s);
        QCOMPARE(o.f.state().getCategoryItems(u"مأكولات"_s), QStringList{u"برغر لحم (كبير)"_s});
        QCOMPARE(o.f.state().getOrderPrice(u"برغر لحم (كبير)"_s), 1000.0);
    }

    void deletingEveryRowEmptiesTheCategoryAndItsPrices() {
        Open o;
        o.f.state().addItemToCategory(u"مشروبات"_s, u"شاي"_s, 1500);
        o.f.state().addItemToCategory(u"مشروبات"_s, u"قهوة تركية"_s, 2500);
        o.f.state().addItemToCategory(u"مأكولات"_s, u"برغر"_s, 5000);
        o.open(u"مشروبات"_s);
        QCOMPARE(o.s->rowCount(), 2);
        // Removal is at once, without a question; the rows renumber.
        click(o.s, u"itemRemove_0"_s);
        QCOMPARE(o.s->rowCount(), 1);
        QCOMPARE(o.name(0)->text(), u"قهوة تركية"_s);
        click(o.s, u"itemRemove_0"_s);
        QCOMPARE(o.s->rowCount(), 0);
        // Nothing is stored until the save.
        QCOMPARE(o.f.state().getCategoryItems(u"مشروبات"_s).size(), 2);
        click(o.s, u"saveItemsButton"_s);
        QVERIFY(o.f.state().customCategories().contains(u"مشروبات"_s));
        QVERIFY(o.f.state().getCategoryItems(u"مشروبات"_s).isEmpty());
        QVERIFY(!o.f.state().orderPrices().contains(u"شاي"_s));
        QVERIFY(!o.f.state().orderPrices().contains(u"قهوة تركية"_s));
        QCOMPARE(o.f.state().getOrderPrice(u"برغر"_s), 5000.0);
    }

    void rowsWithoutNameAreSkippedButStayOnScreen() {
        Open o;
        o.open(u"مشروبات"_s);
        click(o.s, u"addItemButton"_s);
        click(o.s, u"addItemButton"_s);
        typeInto(o.name(0), u"   "_s);
        typeInto(o.name(1), u"  شاي بالحليب  "_s);
        typeInto(o.price(1), u"1.75"_s);
        click(o.s, u"saveItemsButton"_s);
        QCOMPARE(o.f.state().getCategoryItems(u"مشروبات"_s), QStringList{u"شاي بالحليب"_s});
        QCOMPARE(o.f.state().getOrderPrice(u"شاي بالحليب"_s), 1750.0);
        QCOMPARE(o.s->rowCount(), 2);
        o.reopen();
        QCOMPARE(o.s->rowCount(), 1);
    }

    void sharedNameHasOnePrice() {
        Open o;
        o.f.state().addItemToCategory(u"مشروبات"_s, u"شاي"_s, 1000);
        o.f.state().addItemToCategory(u"عروض"_s, u"شاي"_s, 1000);
        o.open(u"مشروبات"_s);
        typeInto(o.price(0), u"2"_s);
        click(o.s, u"saveItemsButton"_s);
        QCOMPARE(o.f.state().getOrderPrice(u"شاي"_s), 2000.0);
        QCOMPARE(o.f.state().getAvailableItemsForCategory(u"عروض"_s), QStringList{u"شاي"_s});
        // Taking the name out of one category by a save takes its price from both.
        click(o.s, u"itemRemove_0"_s);
        click(o.s, u"saveItemsButton"_s);
        QCOMPARE(o.f.state().getCategoryItems(u"عروض"_s), QStringList{u"شاي"_s});
        QVERIFY(o.f.state().getAvailableItemsForCategory(u"عروض"_s).isEmpty());
    }

    void sameNameTwiceIsListedOnceAtTheLaterPrice() {
        Open o;
        o.open(u"مشروبات"_s);
        click(o.s, u"addItemButton"_s);
        click(o.s, u"addItemButton"_s);
        click(o.s, u"addItemButton"_s);
        typeInto(o.name(0), u"شاي"_s);
        typeInto(o.name(1), u"قهوة"_s);
        typeInto(o.name(2), u"شاي "_s);
        typeInto(o.price(2), u"1.5"_s);
        click(o.s, u"saveItemsButton"_s);
        QCOMPARE(o.f.state().getCategoryItems(u"مشروبات"_s), (QStringList{u"شاي"_s, u"قهوة"_s}));
        QCOMPARE(o.f.state().getOrderPrice(u"شاي"_s), 1500.0);
        // Saved twice, the category holds each name once.
        click(o.s, u"saveItemsButton"_s);
        QCOMPARE(o.f.state().getCategoryItems(u"مشروبات"_s).size(), 2);
    }

    void backDropsUnsavedRows() {
        Open o;
        o.f.state().addItemToCategory(u"مشروبات"_s, u"شاي"_s, 1500);
        o.open(u"مشروبات"_s);
        typeInto(o.price(0), u"9"_s);
        click(o.s, u"addItemButton"_s);
        typeInto(o.name(1), u"قهوة"_s);
        o.reopen();
        QCOMPARE(o.s->rowCount(), 1);
        QCOMPARE(o.price(0)->text(), u"1.5"_s);
        QCOMPARE(o.f.state().getOrderPrice(u"شاي"_s), 1500.0);
    }

    void priceTextHelpers_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("stored");
        QTest::newRow("comma is not a decimal point") << u"2,5"_s << 0.0;
        QTest::newRow("negative") << u"-1"_s << -1000.0;
        QTest::newRow("max") << u"1e305"_s << 1e308;
    }
    void priceTextHelpers() {
        QFETCH(QString, typed);
        QFETCH(double, stored);
        QCOMPARE(CustomCategoryScreen::storedPrice(typed), stored);
    }
};

QTEST_MAIN(TestCustomCategoryScreen)
#include "tst_custom_category_screen.moc"
