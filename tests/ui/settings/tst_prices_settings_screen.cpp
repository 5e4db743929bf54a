#include "core/common/typed_number.h"
#include "support/catalogue_fixture.h"
#include "support/page_fixture.h"
#include "support/typing.h"
#include "ui/common/icon_tab_bar.h"
#include "ui/common/result_dialog.h"
#include "ui/settings/prices_settings_screen.h"

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestPricesSettingsScreen final : public QObject {
    Q_OBJECT

    struct Prices : testsupport::PageWindow<> {
        PricesSettingsScreen* screen = nullptr;
        AppState& state() { return *f.state; }
        void openScreen() { screen = open(new PricesSettingsScreen(f.ctx())); }
        QLineEdit* field(const QString& name) const { return screen->findChild<QLineEdit*>(name); }
        void tab(int index) const {
            screen->findChild<IconTabBar*>(u"pricesTabs"_s)->setCurrentIndex(index);
        }
        // Replaces a field's text the way a person does: click in, select
        // all, type.
        void type(const QString& fieldName, const QString& text) {
            QLineEdit* e = field(fieldName);
            QVERIFY2(e, qPrintable(fieldName));
            // A click on the window makes it active again after a dialog.
            QApplication::setActiveWindow(&window);
            QTest::mouseClick(e, Qt::LeftButton);
            QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
            if (text.isEmpty())
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
            else
                testsupport::typeKeys(QApplication::focusWidget(), text);
        }
        void save() const {
            QTest::mouseClick(screen->findChild<QPushButton*>(u"savePricesButton"_s),
                              Qt::LeftButton);
        }
        ResultDialog* dialog() const { return screen->findChild<ResultDialog*>(); }
    };

    static void checkRefused(Prices& p, const QString& message) {
        ResultDialog* d = p.dialog();
        QVERIFY(d);
        QCOMPARE(d->kind(), ResultDialog::Kind::Error);
        QCOMPARE(d->message(), message);
        QTest::mouseClick(d->findChild<QPushButton*>(u"resultOk"_s), Qt::LeftButton);
        QTRY_VERIFY(!p.dialog());
        // The error closes only itself: the form stays as typed.
        QCOMPARE(p.stack->top(), p.screen);
    }

private Q_SLOTS:
    void fieldsStartWithTheCurrentPrices() {
        Prices p;
        p.state().updatePcDevicePrice(u"Pc 2"_s, 2000);
        p.state().updateTablePrice(u"Table 1"_s, 2500.5);
        p.state().updatePs4Prices(u"Arabia 1"_s, 4000, 6000);
        p.openScreen();
        // Whole prices without ".0": the fields take digits only.
        QCOMPARE(p.field(u"pcPrice_Pc 1"_s)->text(), u"1500"_s);
        QCOMPARE(p.field(u"pcPrice_Pc 2"_s)->text(), u"2000"_s);
        QCOMPARE(p.field(u"tablePrice_Table 1"_s)->text(), u"2500.5"_s);
        QCOMPARE(p.field(u"singlePrice_Arabia 1"_s)->text(), u"4000"_s);
        QCOMPARE(p.field(u"multiPrice_Arabia 1"_s)->text(), u"6000"_s);
        QCOMPARE(p.field(u"pcPrice_Pc 1"_s)->placeholderText(), u"0"_s);
        // One card per device of each kind (and the kinds' own price, one
        // field each, two for consoles, the billing minimum and the new
        // package's name, minutes and price), the PC tab first.
        QCOMPARE(p.screen->findChildren<QLineEdit*>().size(), 16 + 2 * 8 + 6 + 4 + 1 + 3);
        QCOMPARE(p.screen->findChild<IconTabBar*>(u"pricesTabs"_s)->currentIndex(), 0);
        QVERIFY(p.field(u"pcPrice_Pc 1"_s)->isVisible());
        QVERIFY(!p.field(u"tablePrice_Table 1"_s)->isVisible());
    }

    // One price for the whole kind fills every field of the page; a device
    // set apart afterwards keeps its own; the save stores them all.
    void oneKindPriceForEveryDevice() {
        Prices p;
        p.state().addDevice(u"Pc كبار الزوار"_s, u"PC"_s);
        p.openScreen();
        QCOMPARE(p.field(u"kindPrice_PC"_s)->text(), QString());
        // Nothing typed: refused, the fields as they were.
        QTest::mouseClick(p.screen->findChild<QPushButton*>(u"applyKindPrice_PC"_s),
                          Qt::LeftButton);
        checkRefused(p, u"يرجى إدخال سعر صحيح لكل الأجهزة"_s);
        QCOMPARE(p.field(u"pcPrice_Pc 7"_s)->text(), u"1500"_s);

        p.type(u"kindPrice_PC"_s, u"2,000"_s); // the comma is filtered away
        QCOMPARE(p.field(u"kindPrice_PC"_s)->text(), u"2000"_s);
        QTest::mouseClick(p.screen->findChild<QPushButton*>(u"applyKindPrice_PC"_s),
                          Qt::LeftButton);
        for (const QString& name : p.state().getDevicesByType(u"PC"_s))
            QCOMPARE(p.field(u"pcPrice_"_s + name)->text(), u"2000"_s);
        // Not stored before the save.
        QCOMPARE(p.state().getPcPrice(u"Pc 7"_s), 1500.0);
        p.type(u"pcPrice_Pc 2"_s, u"2500"_s);

        p.tab(1);
        const QString before = p.field(u"singlePrice_Arabia 4"_s)->text();
        p.type(u"kindSinglePrice_PS4"_s, u"3000"_s);
        QTest::mouseClick(p.screen->findChild<QPushButton*>(u"applyKindPrice_PS4"_s),
                          Qt::LeftButton);
        // A console needs both prices.
        checkRefused(p, u"يرجى إدخال سعرين صحيحين لكل أجهزة PS4"_s);
        QCOMPARE(p.field(u"singlePrice_Arabia 4"_s)->text(), before);
        p.type(u"kindMultiPrice_PS4"_s, u"4500"_s);
        QTest::mouseClick(p.screen->findChild<QPushButton*>(u"applyKindPrice_PS4"_s),
                          Qt::LeftButton);
        p.tab(2);
        p.type(u"kindPrice_Table"_s, u"1750"_s);
        QTest::mouseClick(p.screen->findChild<QPushButton*>(u"applyKindPrice_Table"_s),
                          Qt::LeftButton);

        p.save();
        QTRY_VERIFY(p.dialog());
        QCOMPARE(p.dialog()->kind(), ResultDialog::Kind::Success);
        AppState& s = p.state();
        QCOMPARE(s.getPcPrice(u"Pc 1"_s), 2000.0);
        QCOMPARE(s.getPcPrice(u"Pc 2"_s), 2500.0);
        QCOMPARE(s.getPcPrice(u"Pc 16"_s), 2000.0);
        QCOMPARE(s.getPcPrice(u"Pc كبار الزوار"_s), 2000.0);
        for (int i = 1; i <= 8; ++i) {
            const QString name = u"Arabia "_s + QString::number(i);
            QCOMPARE(s.getPs4Price(name, u"single"_s), 3000.0);
            QCOMPARE(s.getPs4Price(name, u"multi"_s), 4500.0);
        }
        for (int i = 1; i <= 6; ++i)
            QCOMPARE(s.getTablePrice(u"Table "_s + QString::number(i)), 1750.0);
    }

    void savesEveryKindAndCloses() {
        Prices p;
        p.openScreen();
        p.type(u"pcPrice_Pc 3"_s, u"2250"_s);
        p.tab(1);
        p.type(u"singlePrice_Arabia 2"_s, u"3500"_s);
        p.type(u"multiPrice_Arabia 2"_s, u"5000"_s);
        p.tab(2);
        p.type(u"tablePrice_Table 6"_s, u"1750"_s);
        p.save();
        ResultDialog* d = p.dialog();
        QVERIFY(d);
        QCOMPARE(d->kind(), ResultDialog::Kind::Success);
        QCOMPARE(d->message(),
                 u"تم حفظ الأسعار بنجاح!\nسيتم تطبيق الأسعار الجديدة على الحسابات القادمة."_s);
        QCOMPARE(p.state().getPcPrice(u"Pc 3"_s), 2250.0);
        QCOMPARE(p.state().getPcPrice(u"Pc 4"_s), 1500.0);
        QCOMPARE(p.state().getPs4Price(u"Arabia 2"_s, u"single"_s), 3500.0);
        QCOMPARE(p.state().getPs4Price(u"Arabia 2"_s, u"multi"_s), 5000.0);
        QCOMPARE(p.state().getTablePrice(u"Table 6"_s), 1750.0);
        // Untouched fields write back what they showed.
        QCOMPARE(p.state().pcPrices().value(u"Pc 16"_s), 1500.0);
        QCOMPARE(p.stack->top(), p.screen);
        QTest::mouseClick(d->findChild<QPushButton*>(u"resultOk"_s), Qt::LeftButton);
        QCOMPARE(p.stack->top(), p.below);
    }

    void consoleWithoutStoredPricesRefuses() {
        Prices p;
        p.state().addDevice(u"Arabia 9"_s, u"PS4"_s);
        p.state().dataForStore().ps4Prices.remove(u"Arabia 9"_s);
        p.openScreen();
        QCOMPARE(p.field(u"singlePrice_Arabia 9"_s)->text(), u"0"_s);
        QCOMPARE(p.field(u"multiPrice_Arabia 9"_s)->text(), u"0"_s);
        const auto pricesBefore = p.state().ps4Prices();
        p.save();
        checkRefused(p, u"يرجى إدخال أسعار صحيحة لجهاز Arabia 9"_s);
        p.tab(1);
        p.type(u"singlePrice_Arabia 9"_s, u"2000"_s);
        p.save();
        checkRefused(p, u"يرجى إدخال أسعار صحيحة لجهاز Arabia 9"_s);
        QCOMPARE(p.state().ps4Prices(), pricesBefore);
        p.type(u"multiPrice_Arabia 9"_s, u"3000"_s);
        p.save();
        QCOMPARE(p.dialog()->kind(), ResultDialog::Kind::Success);
        QCOMPARE(p.state().getPs4Price(u"Arabia 9"_s, u"multi"_s), 3000.0);
    }

    void pcsAreCheckedBeforeTables() {
        Prices p;
        p.openScreen();
        p.tab(2);
        p.type(u"tablePrice_Table 1"_s, QString());
        p.tab(0);
        p.type(u"pcPrice_Pc 7"_s, QString());
        const auto pcBefore = p.state().pcPrices();
        const auto tablesBefore = p.state().tablePrices();
        p.save();
        checkRefused(p, u"يرجى إدخال سعر صحيح لجهاز Pc 7"_s);
        p.type(u"pcPrice_Pc 7"_s, u"1500"_s);
        p.save();
        checkRefused(p, u"يرجى إدخال سعر صحيح لطاولة Table 1"_s);
        // Nothing was written by either refused save.
        QCOMPARE(p.state().pcPrices(), pcBefore);
        QCOMPARE(p.state().tablePrices(), tablesBefore);
    }

    void smallestPrices_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal"); // empty: saved
        const QString invalid = u"يرجى إدخال سعر صحيح لجهاز Pc 1"_s;
        const QString tooHigh = u"السعر أكبر من الحد المسموح (1,000,000 دينار لكل ساعة) لـ Pc 1"_s;
        QTest::newRow("0") << u"0"_s << invalid;
        QTest::newRow("000") << u"000"_s << invalid;
        QTest::newRow("1") << u"1"_s << QString();
        QTest::newRow("leading zero") << u"0750"_s << QString();
        QTest::newRow("Arabic-Indic digits") << u"٢٥٠٠"_s << QString();
        QTest::newRow("the bound") << u"1000000"_s << QString();
        QTest::newRow("above the bound") << u"1000001"_s << tooHigh;
        QTest::newRow("16 digits") << u"1234567890123456"_s << tooHigh;
        QTest::newRow("huge") << u"99999999999999999999"_s << tooHigh;
    }
    void smallestPrices() {
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        Prices p;
        p.openScreen();
        p.type(u"pcPrice_Pc 1"_s, typed);
        p.save();
        if (!refusal.isEmpty()) {
            checkRefused(p, refusal);
            QCOMPARE(p.state().getPcPrice(u"Pc 1"_s), 1500.0);
            return;
        }
        QTRY_VERIFY(p.dialog());
        QCOMPARE(p.dialog()->kind(), ResultDialog::Kind::Success);
        QCOMPARE(p.state().getPcPrice(u"Pc 1"_s), typednumber::latinDigits(typed).toDouble());
    }

    void onlyDigitsStay_data() {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("kept");
        QTest::newRow("thousands comma") << u"2,500"_s << u"2500"_s;
        QTest::newRow("decimal point") << u"12.5"_s << u"125"_s;
        QTest::newRow("minus") << u"-300"_s << u"300"_s;
        QTest::newRow("arabic digits and letters") << u"٢٥٠٠ دينار"_s << u"2500"_s;
        QTest::newRow("persian digits") << u"۱۷۵۰"_s << u"1750"_s;
        QTest::newRow("blanks") << u" 1 000 "_s << u"1000"_s;
    }
    void onlyDigitsStay() {
        QFETCH(QString, pasted);
        QFETCH(QString, kept);
        Prices p;
        p.openScreen();
        QLineEdit* e = p.field(u"pcPrice_Pc 1"_s);
        QApplication::setActiveWindow(&p.window);
        QTest::mouseClick(e, Qt::LeftButton);
        QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
        QGuiApplication::clipboard()->setText(pasted);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(e->text(), kept);
        // Typing after a paste goes on at the end of the digits.
        testsupport::typeKeys(QApplication::focusWidget(), u"7"_s);
        QCOMPARE(e->text(), kept + u"7"_s);
    }

    void digitTypedAtTheEndOfAPrefilledPrice_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<double>("stored");
        QTest::newRow("pc, a zero") << u"pcPrice_Pc 1"_s << 0 << u"0"_s << 15000.0;
        QTest::newRow("console, a five") << u"singlePrice_Arabia 1"_s << 1 << u"5"_s << 20005.0;
        QTest::newRow("table, arabic digit") << u"tablePrice_Table 2"_s << 2 << u"٥"_s << 15005.0;
    }
    void digitTypedAtTheEndOfAPrefilledPrice() {
        QFETCH(QString, field);
        QFETCH(int, tab);
        QFETCH(QString, keys);
        QFETCH(double, stored);
        Prices p;
        p.openScreen();
        p.tab(tab);
        QLineEdit* e = p.field(field);
        QApplication::setActiveWindow(&p.window);
        QTest::mouseClick(e, Qt::LeftButton);
        QTRY_VERIFY(e->hasFocus());
        QTest::keyClick(e, Qt::Key_End);
        testsupport::typeText(keys);
        p.save();
        QCOMPARE(p.dialog()->kind(), ResultDialog::Kind::Success);
        if (field.startsWith(u"pc"_s))
            QCOMPARE(p.state().getPcPrice(u"Pc 1"_s), stored);
        else if (field.startsWith(u"single"_s))
            QCOMPARE(p.state().getPs4Price(u"Arabia 1"_s, u"single"_s), stored);
        else
            QCOMPARE(p.state().getTablePrice(u"Table 2"_s), stored);
    }

    void cancelChangesNothing() {
        Prices p;
        p.openScreen();
        const auto pcBefore = p.state().pcPrices();
        p.type(u"pcPrice_Pc 1"_s, u"9000"_s);
        QTest::mouseClick(p.screen->findChild<QPushButton*>(u"cancelPricesButton"_s),
                          Qt::LeftButton);
        QCOMPARE(p.stack->top(), p.below);
        QCOMPARE(p.state().pcPrices(), pcBefore);
        QCOMPARE(p.state().getPcPrice(u"Pc 1"_s), 1500.0);
    }

    void anEmptyKindStillSavesTheOthers() {
        Prices p;
        for (const QString& table : p.state().getDevicesByType(u"Table"_s))
            p.state().removeDevice(table);
        p.openScreen();
        const auto tablesBefore = p.state().tablePrices();
        p.tab(2);
        auto* empty = p.screen->findChild<QWidget*>(u"tablePricesPage"_s)
                          ->findChild<QLabel*>(u"emptyPrices"_s);
        QVERIFY(empty->isVisible());
        QCOMPARE(empty->text(), u"لا توجد طاولات متاحة"_s);
        p.tab(0);
        p.type(u"pcPrice_Pc 5"_s, u"1800"_s);
        p.save();
        QCOMPARE(p.dialog()->kind(), ResultDialog::Kind::Success);
        QCOMPARE(p.state().getPcPrice(u"Pc 5"_s), 1800.0);
        QCOMPARE(p.state().tablePrices(), tablesBefore);
    }

    void typedTextSurvivesRedrawsAndNewDevicesGetFields() {
        Prices p;
        p.openScreen();
        p.type(u"pcPrice_Pc 1"_s, u"1234"_s);
        p.state().startTimer(u"Pc 2"_s);
        p.state().tickSession(u"Pc 2"_s);
        p.state().addDevice(u"Pc 17"_s, u"PC"_s);
        p.state().updatePcDevicePrice(u"Pc 17"_s, 1900);
        QCOMPARE(p.field(u"pcPrice_Pc 1"_s)->text(), u"1234"_s);
        QLineEdit* added = p.field(u"pcPrice_Pc 17"_s);
        QVERIFY(added);
        QVERIFY(added->isVisible());
        QCOMPARE(added->text(), u"1500"_s); // made on the add's redraw, before the price
        p.save();
        QCOMPARE(p.dialog()->kind(), ResultDialog::Kind::Success);
        QCOMPARE(p.state().getPcPrice(u"Pc 1"_s), 1234.0);
        QCOMPARE(p.state().getPcPrice(u"Pc 17"_s), 1500.0);
    }
};

QTEST_MAIN(TestPricesSettingsScreen)
#include "tst_prices_settings_screen.moc"
