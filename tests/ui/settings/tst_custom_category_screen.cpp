#include "core/state/memory_state_storage.h"
#include "support/catalogue_fixture.h"
#include "support/modal_answer.h"
#include "ui/common/confirm_dialog.h"
#include "ui/common/elided_label.h"
#include "ui/common/message_bar.h"
#include "ui/settings/custom_category_screen.h"

#include <QLabel>
#include <QSignalSpy>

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
        QLabel* cost(int i) const {
            return s->findChild<QLabel*>(u"itemCost_"_s + QString::number(i));
        }
        // Leaves the page and opens it again, as the cashier would to check.
        // Unsaved rows are dropped without a question.
        void reopen() {
            const QString category = s->category();
            ConfirmDialog::setNextAnswer(true);
            click(s, u"backButton"_s);
            ConfirmDialog::setNextAnswer(std::nullopt);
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

    void sharedNameKeepsItsPrice() {
        Open o;
        // The same name in two categories shares one price: removing it from
        // one category leaves it in the other with its price.
        o.f.state().addItemToCategory(u"مشروبات"_s, u"ماء"_s, 500);
        o.f.state().addItemToCategory(u"مأكولات"_s, u"ماء"_s, 500);
        o.f.state().removeItemFromCategory(u"مأكولات"_s, u"ماء"_s);
        o.open(u"مشروبات"_s);
        QCOMPARE(o.price(0)->text(), u"0.5"_s);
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
        QTest::addColumn<QString>("cost");
        QTest::newRow("2.5") << u"2.5"_s << 2500.0 << u"2.5"_s << u"= 2,500 د.ع"_s;
        QTest::newRow("blanks round a number")
            << u" 3 "_s << 3000.0 << u"3.0"_s << u"= 3,000 د.ع"_s;
        QTest::newRow("zero") << u"0"_s << 0.0 << u"0.0"_s << u"= 0 د.ع"_s;
        QTest::newRow("small fraction") << u"0.25"_s << 250.0 << u"0.25"_s << u"= 250 د.ع"_s;
        // 2.01 x 1000 is 2009.9999999999998 in doubles: rounded to the dinar.
        QTest::newRow("2.01") << u"2.01"_s << 2010.0 << u"2.01"_s << u"= 2,010 د.ع"_s;
        QTest::newRow("0.0015 rounds") << u"0.0015"_s << 2.0 << u"0.002"_s << u"= 2 د.ع"_s;
        QTest::newRow("comma as decimal mark")
            << u"1,5"_s << 1500.0 << u"1.5"_s << u"= 1,500 د.ع"_s;
        QTest::newRow("arabic decimal mark and digits")
            << u"١٫٥"_s << 1500.0 << u"1.5"_s << u"= 1,500 د.ع"_s;
        QTest::newRow("persian digits") << u"۲"_s << 2000.0 << u"2.0"_s << u"= 2,000 د.ع"_s;
    }
    void typedPriceIsStoredAndShownAgain() {
        QFETCH(QString, typed);
        QFETCH(double, stored);
        QFETCH(QString, shownAgain);
        QFETCH(QString, cost);
        Open o;
        o.f.state().addItemToCategory(u"مشروبات"_s, u"شاي بالحليب"_s, 1500);
        o.open(u"مشروبات"_s);
        QCOMPARE(o.cost(0)->text(), u"= 1,500 د.ع"_s);
        typeInto(o.price(0), typed);
        QCOMPARE(o.price(0)->text(), typed);
        // What the typed thousands come to, shown as they are typed.
        QCOMPARE(o.cost(0)->text(), cost);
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

    void unreadablePriceStopsTheSaveNamingItsRow_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("letters") << u"abc"_s;
        QTest::newRow("empty") << QString();
        QTest::newRow("two marks") << u"1.5.0"_s;
        QTest::newRow("huge beyond double") << u"1e400"_s;
        QTest::newRow("times 1000 overflows") << u"1e306"_s;
        QTest::newRow("infinity") << u"inf"_s;
        QTest::newRow("nan") << u"nan"_s;
        QTest::newRow("negative") << u"-1"_s;
    }
    void unreadablePriceStopsTheSaveNamingItsRow() {
        QFETCH(QString, typed);
        Open o;
        o.f.state().addItemToCategory(u"مشروبات"_s, u"شاي"_s, 1000);
        o.f.state().addItemToCategory(u"مشروبات"_s, u"قهوة تركية"_s, 1500);
        o.open(u"مشروبات"_s);
        typeInto(o.price(0), u"1.25"_s);
        typeInto(o.price(1), typed);
        QCOMPARE(o.cost(1)->text(), u"سعر غير صالح"_s);
        auto* store = dynamic_cast<MemoryStateStorage*>(&o.f.state().storage());
        store->resetCounts();
        click(o.s, u"saveItemsButton"_s);
        auto* bar = o.s->window()->findChild<MessageBar*>(u"messageBar"_s);
        QVERIFY(bar);
        QCOMPARE(bar->text(), u"يرجى إدخال سعر صحيح للعنصر \"قهوة تركية\""_s);
        QCOMPARE(bar->kind(), MessageBar::Kind::Error);
        // Nothing stored, not even the good row; the bad price waits for a fix.
        QCOMPARE(o.f.state().getOrderPrice(u"شاي"_s), 1000.0);
        QCOMPARE(o.f.state().getAvailableItemsForCategory(u"مشروبات"_s),
                 (QStringList{u"شاي"_s, u"قهوة تركية"_s}));
        QCOMPARE(store->saveRequests(), 0);
        QTRY_VERIFY(o.price(1)->hasFocus());
        typeInto(o.price(1), u"2"_s);
        click(o.s, u"saveItemsButton"_s);
        QCOMPARE(o.f.state().getOrderPrice(u"شاي"_s), 1250.0);
        QCOMPARE(o.f.state().getOrderPrice(u"قهوة تركية"_s), 2000.0);
    }

    void rowWithoutNameIsNotJudgedByItsPrice() {
        Open o;
        o.open(u"مشروبات"_s);
        click(o.s, u"addItemButton"_s);
        click(o.s, u"addItemButton"_s);
        typeInto(o.name(0), u"ماء"_s);
        typeInto(o.price(1), u"xyz"_s);
        click(o.s, u"saveItemsButton"_s);
        QCOMPARE(o.f.state().getCategoryItems(u"مشروبات"_s), QStringList{u"ماء"_s});
    }

    void saveReplacesTheCategoryWithOneSave() {
        Open o;
        for (int i = 0; i < 40; ++i)
            o.f.state().addItemToCategory(u"مشروبات"_s, u"صنف "_s + QString::number(i), 1000);
        o.open(u"مشروبات"_s);
        typeInto(o.price(7), u"1.5"_s);
        auto* store = dynamic_cast<MemoryStateStorage*>(&o.f.state().storage());
        QVERIFY(store);
        store->resetCounts();
        QSignalSpy changed(&o.f.state(), &AppState::changed);
        click(o.s, u"saveItemsButton"_s);
        // One for the change, one from the screen waiting for it to be saved
        // before saying so (the program's store serves both with one write).
        QCOMPARE(store->saveRequests(), 2);
        QCOMPARE(store->emergencySaves(), 1);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(o.f.state().getCategoryItems(u"مشروبات"_s).size(), 40);
        QCOMPARE(o.f.state().getOrderPrice(u"صنف 7"_s), 1500.0);
    }

    void dearPricesAreAskedAboutFirst() {
        Open o;
        o.f.state().addItemToCategory(u"مشروبات ساخنة"_s, u"قهوة تركية"_s, 1500);
        o.open(u"مشروبات ساخنة"_s);
        // A new owner types the dinars, not the thousands.
        typeInto(o.price(0), u"1500"_s);
        QCOMPARE(o.cost(0)->text(), u"= 1,500,000 د.ع"_s);
        QString asked;
        testsupport::onNextModal(u"confirmDialog"_s, [&asked](QWidget* d) {
            asked = d->findChild<QLabel*>(u"confirmMessage"_s)->text();
            QTest::mouseClick(d->findChild<QPushButton*>(u"confirmCancel"_s), Qt::LeftButton);
        });
        click(o.s, u"saveItemsButton"_s);
        QVERIFY2(asked.contains(u"قهوة تركية: 1,500,000 د.ع"_s), qPrintable(asked));
        QCOMPARE(o.f.state().getOrderPrice(u"قهوة تركية"_s), 1500.0);
        QCOMPARE(o.price(0)->text(), u"1500"_s);
        // Agreed to, it is stored as typed.
        testsupport::answerNextModal(u"confirmDialog"_s, u"confirmAccept"_s);
        click(o.s, u"saveItemsButton"_s);
        QCOMPARE(o.f.state().getOrderPrice(u"قهوة تركية"_s), 1500000.0);
        // 100,000 itself is not asked about.
        typeInto(o.price(0), u"100"_s);
        click(o.s, u"saveItemsButton"_s);
        QCOMPARE(o.f.state().getOrderPrice(u"قهوة تركية"_s), 100000.0);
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
        // Dropping the name from this category leaves the other's menu whole.
        click(o.s, u"itemRemove_0"_s);
        click(o.s, u"saveItemsButton"_s);
        QVERIFY(o.f.state().getCategoryItems(u"مشروبات"_s).isEmpty());
        QCOMPARE(o.f.state().getCategoryItems(u"عروض"_s), QStringList{u"شاي"_s});
        QCOMPARE(o.f.state().getAvailableItemsForCategory(u"عروض"_s), QStringList{u"شاي"_s});
        QCOMPARE(o.f.state().getOrderPrice(u"شاي"_s), 2000.0);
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

    void backAsksBeforeDroppingUnsavedRows() {
        Open o;
        o.f.state().addItemToCategory(u"مشروبات"_s, u"شاي"_s, 1500);
        o.open(u"مشروبات"_s);
        typeInto(o.price(0), u"9"_s);
        click(o.s, u"addItemButton"_s);
        typeInto(o.name(1), u"قهوة"_s);
        // Staying keeps every typed row.
        testsupport::answerNextModal(u"confirmDialog"_s, u"confirmCancel"_s);
        click(o.s, u"backButton"_s);
        QCOMPARE(o.f.stack.top(), o.s);
        QCOMPARE(o.s->rowCount(), 2);
        QCOMPARE(o.price(0)->text(), u"9"_s);
        // Leaving drops them.
        testsupport::answerNextModal(u"confirmDialog"_s, u"confirmAccept"_s);
        click(o.s, u"backButton"_s);
        QTRY_COMPARE(o.f.stack.top(), o.f.hub);
        o.open(u"مشروبات"_s);
        QCOMPARE(o.s->rowCount(), 1);
        QCOMPARE(o.price(0)->text(), u"1.5"_s);
        QCOMPARE(o.f.state().getOrderPrice(u"شاي"_s), 1500.0);
    }

    void backLeavesAtOnceWhenNothingChanged() {
        Open o;
        o.f.state().addItemToCategory(u"مشروبات"_s, u"شاي"_s, 1500);
        o.open(u"مشروبات"_s);
        // Typed and typed back, or saved: nothing to lose, nothing asked.
        typeInto(o.price(0), u"1,5"_s);
        click(o.s, u"backButton"_s);
        QCOMPARE(o.f.stack.top(), o.f.hub);
        o.open(u"مشروبات"_s);
        typeInto(o.price(0), u"3"_s);
        click(o.s, u"saveItemsButton"_s);
        click(o.s, u"backButton"_s);
        QCOMPARE(o.f.stack.top(), o.f.hub);
    }

    void priceTextHelpers_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("stored");
        QTest::newRow("comma is a decimal mark") << u"2,5"_s << 2500.0;
        QTest::newRow("max") << u"1e305"_s << 1e308;
        QTest::newRow("negative zero") << u"-0"_s << 0.0;
    }
    void priceTextHelpers() {
        QFETCH(QString, typed);
        QFETCH(double, stored);
        QCOMPARE(CustomCategoryScreen::storedPrice(typed), std::optional<double>(stored));
    }
};

QTEST_MAIN(TestCustomCategoryScreen)
#include "tst_custom_category_screen.moc"
