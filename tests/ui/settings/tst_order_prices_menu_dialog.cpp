/*
 * Drives the dialog that manages custom order categories with clicks and keys, and checks both its
 * widgets and the catalogue state behind them. Every test builds a fresh Open, which holds the
 * fixture and an opened dialog, so no category passes from one test to the next. Several tests
 * change the state directly after the dialog is open and then wait for its cards to follow.
 * Widgets are found by object names that contain the category name, so a renamed category has to
 * be looked up under its new name. The scripted answer of the confirm dialog is shared by the
 * process and is cleared before each test.
 */
#include "support/catalogue_fixture.h"
#include "ui/common/confirm_dialog.h"
#include "ui/common/elided_label.h"
#include "ui/common/message_bar.h"
#include "ui/settings/category_card.h"
#include "ui/settings/category_name_dialog.h"
#include "ui/settings/custom_category_screen.h"
#include "ui/settings/order_prices_menu_dialog.h"

#include <QLabel>
#include <QSignalSpy>

using namespace Qt::StringLiterals;
using testsupport::click;
using testsupport::typeInto;

class TestOrderPricesMenuDialog final : public QObject {
    Q_OBJECT

    struct Open {
        // Declared above the dialog because the constructor body needs its context and hub page.
        testsupport::CatalogueFixture f;
        OrderPricesMenuDialog* d = nullptr;
        Open() {
            d = new OrderPricesMenuDialog(f.ctx(), f.hub);
            // open() returns at once, unlike exec(), so the test goes on and can drive the dialog.
            d->open();
        }
        // Gives null when no name dialog is open. The tests use this both ways: to insist that a
        // refused name keeps it open, and to wait for it to close.
        CategoryNameDialog* nameDialog() const {
            return testsupport::openDialog<CategoryNameDialog>(d);
        }
        // The cards of each row, in order.
        QList<int> rows() const {
            QList<int> counts;
            // Has no upper bound: the first missing index ends it, so rows must be named from 0
            // without gaps. Five categories give {2, 2, 1}, none gives an empty list.
            for (int i = 0;; ++i) {
                auto* row = d->findChild<QWidget*>(u"categoryRow_"_s + QString::number(i));
                if (!row)
                    return counts;
                counts << int(row->findChildren<CategoryCard*>().size());
            }
        }
        QString message() const {
            // The name dialog has a bar of the same object name, so only direct children are
            // searched; a refusal shown there is not mistaken for this dialog's own message. No
            // bar reads as an empty text.
            auto* bar = d->findChild<MessageBar*>(u"messageBar"_s, Qt::FindDirectChildrenOnly);
            return bar ? bar->text() : QString();
        }
        MessageBar::Kind messageKind() const {
            // There is no null check here, and the search goes through the whole tree. Call it
            // only once message() has returned a text and the name dialog has closed.
            return d->findChild<MessageBar*>(u"messageBar"_s)->kind();
        }
    };

    // The check inside returns from this helper only, so the refusal tests look the dialog up
    // again themselves afterwards.
    static void submitName(Open& o, const QString& name) {
        CategoryNameDialog* nd = o.nameDialog();
        QVERIFY(nd);
        // The rename tests rely on typeInto replacing the name already in the field, not adding to
        // it.
        typeInto(nd->findChild<QLineEdit*>(u"categoryNameField"_s), name);
        click(nd, u"categoryNameConfirm"_s);
    }

private Q_SLOTS:
    // An answer set by an earlier test but never used would otherwise answer the next
    // confirmation.
    void init() { ConfirmDialog::setNextAnswer(std::nullopt); }

    void sizeIsHalfByQuarterSevenTenthsOfTheWindow() {
        Open o;
        // Exact pixels, so this depends on the size of the fixture's window: 640 is half of 1280,
        // and 560 is seven tenths of 800.
        QCOMPARE(o.d->size(), QSize(640, 560));
        QCOMPARE(o.d->windowTitle(), u"تعديل أسعار الطلبات"_s);
        // Nothing below the add button without categories.
        QVERIFY(!o.d->findChild<QLabel*>(u"categoriesHeading"_s));
        QVERIFY(o.rows().isEmpty());
    }

    void addTakesTheFocusAndCreatesTheCategory() {
        Open o;
        click(o.d, u"addCategoryButton"_s);
        CategoryNameDialog* nd = o.nameDialog();
        QVERIFY(nd);
        auto* field = nd->findChild<QLineEdit*>(u"categoryNameField"_s);
        QCOMPARE(field->placeholderText(), u"مثال: أقسام مخصصة"_s);
        // The field has the focus at once: the keys go straight into it.
        QTRY_VERIFY(field->hasFocus());
        // The keys go to whatever has the focus, not to a named field, so the wait above has to
        // come first. The blanks around the name must be gone from the stored key, while those
        // inside it stay.
        testsupport::typeText(u"  نرگيلة (تفاحتين)  "_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!nd->isVisible());
        QCOMPARE(o.f.state().customCategories().keys(), QStringList{u"نرگيلة (تفاحتين)"_s});
        QCOMPARE(o.message(), u"تم إضافة قسم \"نرگيلة (تفاحتين)\" بنجاح!"_s);
        QCOMPARE(o.messageKind(), MessageBar::Kind::Success);
        // The card appears some time after the category is stored, so the label is waited for
        // before its text is read.
        QTRY_VERIFY(o.d->findChild<QLabel*>(u"categoryCount_نرگيلة (تفاحتين)"_s));
        QCOMPARE(o.d->findChild<QLabel*>(u"categoryCount_نرگيلة (تفاحتين)"_s)->text(), u"0 عنصر"_s);
        QCOMPARE(o.d->findChild<QLabel*>(u"categoriesHeading"_s)->text(), u"الأقسام المخصصة"_s);
    }

    void addRefusesBlankAndTakenNames_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        // An empty expected message means that the name is refused silently: the dialog stays open
        // and shows no text.
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("blanks") << u"   "_s << QString();
        QTest::newRow("taken") << u"مشروبات"_s << u"يوجد قسم بهذا الاسم مسبقاً"_s;
    }
    void addRefusesBlankAndTakenNames() {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        Open o;
        o.f.state().addItemToCategory(u"مشروبات"_s, u"شاي بالحليب"_s, 1500);
        click(o.d, u"addCategoryButton"_s);
        submitName(o, typed);
        // Gives the event loop time to close the dialog if the name was wrongly accepted; without
        // it, finding the dialog still open would prove little.
        QTest::qWait(20);
        CategoryNameDialog* nd = o.nameDialog();
        QVERIFY(nd);
        QCOMPARE(o.f.state().customCategories().size(), 1);
        // The existing category keeps its items.
        QCOMPARE(o.f.state().getCategoryItems(u"مشروبات"_s), QStringList{u"شاي بالحليب"_s});
        auto* bar = nd->findChild<MessageBar*>(u"messageBar"_s);
        // A missing bar and an empty one both count as no message.
        QCOMPARE(bar ? bar->text() : QString(), message);
        QVERIFY(o.message().isEmpty());
        click(nd, u"categoryNameCancel"_s);
        QTRY_VERIFY(!o.nameDialog());
    }

    void fiveCategoriesLayOutAsTwoTwoOne() {
        Open o;
        const QStringList names{u"مشروبات ساخنة"_s, u"مشروبات باردة"_s, u"مأكولات"_s, u"حلويات"_s,
                                u"أراكيل"_s};
        for (const QString& n : names)
            o.f.state().addNewCategory(n);
        // The extra parentheses keep the commas in the braces from being read as separate macro
        // arguments.
        QTRY_COMPARE(o.rows(), (QList<int>{2, 2, 1}));
        // In catalogue order, the first of each pair in the first column.
        auto* first = o.d->findChild<QWidget*>(u"categoryRow_0"_s);
        QVERIFY(first->findChild<CategoryCard*>(u"categoryCard_مشروبات ساخنة"_s));
        QVERIFY(first->findChild<CategoryCard*>(u"categoryCard_مشروبات باردة"_s));
        // With two cards to a row, the fifth category, index 4, lands in row 4 / 2 = 2.
        auto* last = o.d->findChild<QWidget*>(u"categoryRow_2"_s);
        auto* lastCard = last->findChild<CategoryCard*>(u"categoryCard_أراكيل"_s);
        QVERIFY(lastCard);
        // The odd card takes half the row, not all of it.
        QTRY_VERIFY(lastCard->width() > 0);
        // Sixty percent leaves some room for spacing above an exact half: in a row 600 wide the
        // card must stay under 360. A card stretched over the row would fail.
        QVERIFY(lastCard->width() < last->width() * 6 / 10);
    }

    void cardShowsItemCountAndElidesLongNames() {
        Open o;
        const QString longName = u"مشروبات ساخنة وباردة وعصائر طبيعية طازجة ومشروبات الطاقة"_s;
        o.f.state().addItemToCategory(longName, u"شاي"_s, 1000);
        o.f.state().addItemToCategory(longName, u"قهوة تركية"_s, 2000);
        // The same item is added twice on purpose: the count is of entries, not of distinct names,
        // hence 3 below.
        o.f.state().addItemToCategory(longName, u"شاي"_s, 1000);
        QTRY_VERIFY(o.d->findChild<QLabel*>(u"categoryCount_"_s + longName));
        QCOMPARE(o.d->findChild<QLabel*>(u"categoryCount_"_s + longName)->text(), u"3 عنصر"_s);
        auto* name = o.d->findChild<ElidedLabel*>(u"categoryName_"_s + longName);
        QVERIFY(name);
        // The name is cut to the label's real width, which is known only after the layout has run.
        QTest::qWait(20);
        QCOMPARE(name->text(), longName);
        // Cut at the card's width, with an ellipsis of the font's choosing.
        QVERIFY2(name->shownText().size() < longName.size(), qPrintable(name->shownText()));
    }

    void renameKeepsItemsAndPrinterAndGoesLast() {
        Open o;
        o.f.state().addItemToCategory(u"مشروبات"_s, u"شاي بالحليب"_s, 1500);
        o.f.state().addNewCategory(u"مأكولات"_s);
        // Ties the old category name to a printer, so that the test can see the assignment move to
        // the new name and leave the old one.
        o.f.printer().updatePrinterSettings(PrinterSettings{},
                                            CategoryMapping{{u"مشروبات"_s, u"barista"_s}});
        click(o.d, u"categoryRename_مشروبات"_s);
        CategoryNameDialog* nd = o.nameDialog();
        QVERIFY(nd);
        auto* field = nd->findChild<QLineEdit*>(u"categoryNameField"_s);
        QCOMPARE(field->text(), u"مشروبات"_s);
        QCOMPARE(field->placeholderText(), u"ادخل اسم القسم الجديد"_s);
        submitName(o, u"مشروبات ساخنة"_s);
        QTRY_VERIFY(!o.nameDialog());
        // The renamed category goes to the end: drinks, food becomes food, hot drinks.
        QCOMPARE(o.f.state().customCategories().keys(),
                 (QStringList{u"مأكولات"_s, u"مشروبات ساخنة"_s}));
        QCOMPARE(o.f.state().getCategoryItems(u"مشروبات ساخنة"_s), QStringList{u"شاي بالحليب"_s});
        QCOMPARE(o.f.state().getOrderPrice(u"شاي بالحليب"_s), 1500.0);
        QCOMPARE(o.f.printer().getPrinterForCategory(u"مشروبات ساخنة"_s),
                 std::optional<QString>(u"barista"_s));
        QVERIFY(!o.f.printer().getPrinterForCategory(u"مشروبات"_s));
        QCOMPARE(o.message(), u"تم تعديل اسم القسم من \"مشروبات\" إلى \"مشروبات ساخنة\""_s);
        // A successful rename is reported with the Warning kind, unlike an addition, which uses
        // Success.
        QCOMPARE(o.messageKind(), MessageBar::Kind::Warning);
        QTRY_VERIFY(o.d->findChild<CategoryCard*>(u"categoryCard_مشروبات ساخنة"_s));
        // Two categories still fill just one row, so the renamed card is in row 0 even though it
        // is now the last.
        auto* second = o.d->findChild<QWidget*>(u"categoryRow_0"_s);
        QVERIFY(second->findChild<CategoryCard*>(u"categoryCard_مشروبات ساخنة"_s));
    }

    void renameRefusesBlankSameAndTakenNames_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("blanks") << u"  "_s << QString();
        // Trimmed, this is the category's present name. It is refused without a text, unlike a
        // name that belongs to another category.
        QTest::newRow("same name with blanks") << u" مشروبات "_s << QString();
        QTest::newRow("taken") << u"مأكولات"_s << u"يوجد قسم بهذا الاسم مسبقاً"_s;
    }
    void renameRefusesBlankSameAndTakenNames() {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        Open o;
        o.f.state().addItemToCategory(u"مشروبات"_s, u"شاي"_s, 1500);
        o.f.state().addItemToCategory(u"مأكولات"_s, u"برغر"_s, 5000);
        click(o.d, u"categoryRename_مشروبات"_s);
        submitName(o, typed);
        QTest::qWait(20);
        CategoryNameDialog* nd = o.nameDialog();
        QVERIFY(nd);
        // The order is compared as well: a refused rename must not move the category to the end as
        // a real one does.
        QCOMPARE(o.f.state().customCategories().keys(), (QStringList{u"مشروبات"_s, u"مأكولات"_s}));
        QCOMPARE(o.f.state().getCategoryItems(u"مأكولات"_s), QStringList{u"برغر"_s});
        auto* bar = nd->findChild<MessageBar*>(u"messageBar"_s);
        QCOMPARE(bar ? bar->text() : QString(), message);
    }

    void deleteAsksThenRemovesCategoryAndPrices_data() {
        QTest::addColumn<bool>("answer");
        QTest::newRow("delete") << true;
        QTest::newRow("cancel") << false;
    }
    void deleteAsksThenRemovesCategoryAndPrices() {
        QFETCH(bool, answer);
        Open o;
        o.f.state().addItemToCategory(u"أراكيل"_s, u"نرگيلة (تفاحتين)"_s, 7000);
        o.f.state().addItemToCategory(u"مشروبات"_s, u"شاي"_s, 1500);
        // Has to be set before the click, because the confirmation is asked and answered while the
        // click is handled.
        ConfirmDialog::setNextAnswer(answer);
        click(o.d, u"categoryDelete_أراكيل"_s);
        QCOMPARE(
            ConfirmDialog::lastMessage(),
            u"هل أنت متأكد من حذف قسم \"أراكيل\"؟\nسيتم حذف جميع العناصر الموجودة فيه نهائياً."_s);
        // On cancel the category and its price stay, and no message appears.
        if (!answer) {
            QCOMPARE(o.f.state().customCategories().size(), 2);
            QCOMPARE(o.f.state().getOrderPrice(u"نرگيلة (تفاحتين)"_s), 7000.0);
            QVERIFY(o.message().isEmpty());
            return;
        }
        QCOMPARE(o.f.state().customCategories().keys(), QStringList{u"مشروبات"_s});
        QCOMPARE(o.f.state().getOrderPrice(u"نرگيلة (تفاحتين)"_s), 0.0);
        // A price of 0.0 is also what an unknown item gives, so the key itself is checked to prove
        // that the entry is gone.
        QVERIFY(!o.f.state().orderPrices().contains(u"نرگيلة (تفاحتين)"_s));
        QCOMPARE(o.message(), u"تم حذف قسم \"أراكيل\" بنجاح"_s);
        // The Error kind goes with a deletion that succeeded; it does not signal a failure.
        QCOMPARE(o.messageKind(), MessageBar::Kind::Error);
        QTRY_COMPARE(o.rows(), QList<int>{1});
    }

    void deletingACategoryKeepsPricesOtherCategoriesList() {
        Open o;
        o.f.state().addItemToCategory(u"مشروبات ساخنة"_s, u"شاي"_s, 1000);
        o.f.state().addItemToCategory(u"مشروبات ساخنة"_s, u"قهوة تركية"_s, 1500);
        // Tea is listed in both categories and Turkish coffee only in the one being deleted, so a
        // single deletion shows a price that must stay and one that must go.
        o.f.state().addItemToCategory(u"عروض الصباح"_s, u"شاي"_s, 1000);
        ConfirmDialog::setNextAnswer(true);
        click(o.d, u"categoryDelete_مشروبات ساخنة"_s);
        QCOMPARE(o.f.state().customCategories().keys(), QStringList{u"عروض الصباح"_s});
        // Tea is still on the morning offers' menu, at its price.
        QCOMPARE(o.f.state().getAvailableItemsForCategory(u"عروض الصباح"_s), QStringList{u"شاي"_s});
        QCOMPARE(o.f.state().getOrderPrice(u"شاي"_s), 1000.0);
        QVERIFY(!o.f.state().orderPrices().contains(u"قهوة تركية"_s));
    }

    void tapOnCardClosesDialogAndOpensItems() {
        Open o;
        o.f.state().addItemToCategory(u"مشروبات"_s, u"شاي بالحليب"_s, 1500);
        QSignalSpy finished(o.d, &QDialog::finished);
        click(o.d, u"categoryOpen_مشروبات"_s);
        // Compared without waiting: the dialog must finish during the click itself.
        QCOMPARE(finished.count(), 1);
        // The dialog is still read after it has finished, so it must not be destroyed at the
        // moment it closes.
        QVERIFY(!o.d->isVisible());
        auto* screen = qobject_cast<CustomCategoryScreen*>(o.f.stack.top());
        QVERIFY(screen);
        QCOMPARE(screen->category(), u"مشروبات"_s);
        QCOMPARE(screen->rowCount(), 1);
        // Closing the items page returns to the settings page.
        click(screen, u"backButton"_s);
        // The items page was placed on top of the hub, so going back uncovers the same hub object,
        // not a new one.
        QCOMPARE(o.f.stack.top(), o.f.hub);
    }

    void closeButtonCloses() {
        Open o;
        QSignalSpy finished(o.d, &QDialog::finished);
        click(o.d, u"menuClose"_s);
        QCOMPARE(finished.count(), 1);
        // Closing by the button opens no page: the hub is still on top, unlike after a tap on a
        // card.
        QCOMPARE(o.f.stack.top(), o.f.hub);
    }
};

QTEST_MAIN(TestOrderPricesMenuDialog)
#include "tst_order_prices_menu_dialog.moc"
