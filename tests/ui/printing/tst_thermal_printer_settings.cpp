#include "core/printing/escpos_print_sink.h"
#include "support/catalogue_fixture.h"
#include "support/escpos_capture.h"
#include "support/fake_escpos_printer.h"
#include "support/screen_checks.h"
#include "support/typing.h"
#include "ui/app/home_screen.h"
#include "ui/common/message_bar.h"
#include "ui/common/toggle_switch.h"
#include "ui/printing/printer_connection_panel.h"
#include "ui/printing/printer_settings_screen.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListView>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using testsupport::click;
using testsupport::EscPosCapture;
using testsupport::FakeEscPosPrinter;
using Kind = PrinterConnection::Kind;

namespace {

// Opens the drop-down with a click and picks the entry with the keyboard, as
// a person would.
void choose(QWidget* root, const QString& name, const QString& text) {
    auto* combo = root->findChild<QComboBox*>(name);
    QVERIFY2(combo, qPrintable(name));
    const int target = combo->findText(text);
    QVERIFY2(target >= 0, qPrintable(text));
    if (auto* area = root->findChild<QScrollArea*>(u"printerSettingsArea"_s))
        area->ensureWidgetVisible(combo);
    QTest::mouseClick(combo, Qt::LeftButton);
    QTRY_VERIFY(combo->view()->isVisible());
    QAbstractItemView* view = combo->view();
    QTest::keyClick(view, Qt::Key_Home);
    for (int i = 0; i < target; ++i)
        QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Return);
    QTRY_VERIFY(!combo->view()->isVisible());
    QCOMPARE(combo->currentText(), text);
}

void typeInto(QWidget* root, const QString& name, const QString& text) {
    auto* field = root->findChild<QLineEdit*>(name);
    QVERIFY2(field, qPrintable(name));
    if (auto* area = root->findChild<QScrollArea*>(u"printerSettingsArea"_s))
        area->ensureWidgetVisible(field);
    testsupport::typeInto(field, text);
}

QString messageOf(QWidget* w) {
    auto* bar = w->window()->findChild<MessageBar*>(u"messageBar"_s);
    return bar && bar->isVisible() ? bar->text() : QString();
}

} // namespace

class TestThermalPrinterSettings final : public QObject {
    Q_OBJECT

    struct Open {
        testsupport::CatalogueFixture f;
        PrinterSettingsScreen* s = nullptr;
        Open() {
            // Thermal printers are spoken to directly, not recorded.
            f.printer().setPrintSink(std::make_unique<EscPosPrintSink>());
        }
        void open() {
            s = new PrinterSettingsScreen(f.ctx());
            f.stack.push(s);
        }
        template <typename T> T* find(const QString& name) const {
            T* w = s->findChild<T*>(name);
            if (!w)
                qWarning() << "missing" << name;
            return w;
        }
        void save() {
            click(s, u"saveSettingsButton"_s);
            QTRY_COMPARE(messageOf(s), u"تم حفظ إعدادات الطابعات وربط الأقسام بنجاح"_s);
        }
    };

    static QString stored(const QString& key) {
        return Preferences::instance().getString(key).value_or(u"<none>"_s);
    }

private Q_SLOTS:
    void kindsChosenOnTheCardsAreStored() {
        Open o;
        o.open();
        // Until a kind is chosen a card prints as before, and shows no thermal fields.
        auto* kind = o.find<QComboBox>(u"printerConnection_kitchen"_s);
        QCOMPARE(kind->currentText(), u"طابعة IPP على العنوان (أو طابعة النظام)"_s);
        QVERIFY(!o.find<QComboBox>(u"printerPaper_kitchen"_s)->isVisibleTo(o.s));
        QVERIFY(!o.find<QComboBox>(u"printerDevice_kitchen"_s)->isVisibleTo(o.s));
        QVERIFY(!o.find<ToggleSwitch>(u"drawerOnBill"_s)->isVisibleTo(o.s));

        choose(o.s, u"printerConnection_kitchen"_s, u"طابعة حرارية عبر الشبكة (ESC/POS)"_s);
        QVERIFY(o.find<QComboBox>(u"printerPaper_kitchen"_s)->isVisibleTo(o.s));
        QVERIFY(!o.find<QComboBox>(u"printerDevice_kitchen"_s)->isVisibleTo(o.s));
        choose(o.s, u"printerPaper_kitchen"_s, u"72 مم (512 نقطة)"_s);
        typeInto(o.s, u"printerAddress_kitchen"_s, u"192.168.1.60:9101"_s);

        choose(o.s, u"printerConnection_cashier"_s, u"طابعة حرارية عبر USB (ESC/POS)"_s);
        auto* device = o.find<QComboBox>(u"printerDevice_cashier"_s);
        QVERIFY(device->isVisibleTo(o.s));
        device->lineEdit()->selectAll();
        testsupport::typeKeys(device->lineEdit(), u"/dev/usb/lp1"_s);
        // The drawer's switches are the cashier's, shown for a thermal printer.
        QVERIFY(o.find<ToggleSwitch>(u"drawerOnBill"_s)->isVisibleTo(o.s));
        QVERIFY(o.find<ToggleSwitch>(u"drawerOnBill"_s)->isChecked());
        click(o.s, u"drawerOnWalkIn"_s);

        choose(o.s, u"printerConnection_shisha"_s, u"طابعة النظام (PDF)"_s);
        o.save();

        QCOMPARE(stored(u"kitchen_printer_connection"_s), u"escpos_network"_s);
        QCOMPARE(Preferences::instance().getInt(u"kitchen_printer_dots"_s), qint64(512));
        QCOMPARE(stored(u"kitchen_printer_ip"_s), u"192.168.1.60:9101"_s);
        QCOMPARE(stored(u"cashier_printer_connection"_s), u"escpos_usb"_s);
        QCOMPARE(stored(u"cashier_printer_device"_s), u"/dev/usb/lp1"_s);
        QCOMPARE(stored(u"shisha_printer_connection"_s), u"queue"_s);
        QCOMPARE(stored(u"barista_printer_connection"_s), u"ipp"_s);
        QCOMPARE(Preferences::instance().getBool(u"cash_drawer_on_walk_in"_s), false);
        QCOMPARE(Preferences::instance().getBool(u"cash_drawer_on_bill"_s), true);

        // Read back into a fresh page as stored.
        o.f.stack.pop(o.s);
        o.open();
        QCOMPARE(o.find<QComboBox>(u"printerConnection_cashier"_s)->currentText(),
                 u"طابعة حرارية عبر USB (ESC/POS)"_s);
        QCOMPARE(o.find<QComboBox>(u"printerDevice_cashier"_s)->currentText(), u"/dev/usb/lp1"_s);
        QCOMPARE(o.find<QComboBox>(u"printerPaper_kitchen"_s)->currentText(),
                 u"72 مم (512 نقطة)"_s);
        QVERIFY(!o.find<ToggleSwitch>(u"drawerOnWalkIn"_s)->isChecked());
    }

    // A printer plugged in while the page is open is offered the next time
    // the list opens; what was typed stays until something else is chosen,
    // and a printer pulled out leaves the choice as it was.
    void usbListIsReadWhenItOpens() {
        Open o;
        o.open();
        QStringList plugged{u"/dev/usb/lp0"_s};
        o.find<PrinterConnectionPanel>(u"printerConnectionPanel_cashier"_s)
            ->setDeviceSource([&plugged] { return plugged; });
        choose(o.s, u"printerConnection_cashier"_s, u"طابعة حرارية عبر USB (ESC/POS)"_s);
        auto* device = o.find<QComboBox>(u"printerDevice_cashier"_s);
        device->lineEdit()->selectAll();
        testsupport::typeKeys(device->lineEdit(), u"/dev/lp5"_s);

        plugged.append(u"/dev/usb/lp1"_s);
        QCOMPARE(device->count(), 1);
        QTest::keyClick(device, Qt::Key_F4);
        QTRY_VERIFY(device->view()->isVisible());
        QCOMPARE(device->count(), 2);
        QCOMPARE(device->currentText(), u"/dev/lp5"_s);
        QAbstractItemView* view = device->view();
        QTest::keyClick(view, Qt::Key_Home);
        QTest::keyClick(view, Qt::Key_Down);
        QTest::keyClick(view, Qt::Key_Return);
        QTRY_VERIFY(!view->isVisible());
        QCOMPARE(device->currentText(), u"/dev/usb/lp1"_s);
        o.save();
        QCOMPARE(stored(u"cashier_printer_device"_s), u"/dev/usb/lp1"_s);
        // Looked at: the cashier's USB card at a counter's screen size.
        o.f.stack.resize(1366, 768);
        o.find<QScrollArea>(u"printerSettingsArea"_s)->ensureWidgetVisible(device);
        QVERIFY(testsupport::saveScreen(o.f.stack, u"printer-card-usb"_s));

        plugged = {u"/dev/usb/lp0"_s};
        QTest::keyClick(device, Qt::Key_F4);
        QTRY_VERIFY(device->view()->isVisible());
        QCOMPARE(device->count(), 1);
        QTest::keyClick(device->view(), Qt::Key_Escape);
        QTRY_VERIFY(!device->view()->isVisible());
        QCOMPARE(device->currentText(), u"/dev/usb/lp1"_s);
        o.save();
        QCOMPARE(stored(u"cashier_printer_device"_s), u"/dev/usb/lp1"_s);
    }

    void thermalAddressMustBeHostAndPort() {
        Open o;
        o.open();
        choose(o.s, u"printerConnection_barista"_s, u"طابعة حرارية عبر الشبكة (ESC/POS)"_s);
        typeInto(o.s, u"printerAddress_barista"_s, u"ipp://192.168.1.61/ipp/print"_s);
        click(o.s, u"saveSettingsButton"_s);
        QTRY_COMPARE(messageOf(o.s), u"حدث خطأ أثناء حفظ الإعدادات: عنوان طابعة الباريستا غير "
                                     u"صالح: ipp://192.168.1.61/ipp/print"_s);
        QCOMPARE(stored(u"barista_printer_connection"_s), u"<none>"_s);
    }

    // The card's test print asks the printer first: paper out is shown in red
    // naming the printer, and nothing is printed.
    void testPrintShowsPaperOut() {
        Open o;
        FakeEscPosPrinter kitchen({0x12, FakeEscPosPrinter::kPaperOut});
        o.open();
        choose(o.s, u"printerConnection_kitchen"_s, u"طابعة حرارية عبر الشبكة (ESC/POS)"_s);
        typeInto(o.s, u"printerAddress_kitchen"_s, kitchen.address());
        click(o.s, u"networkSwitch"_s);
        click(o.s, u"printerTestPrint_kitchen"_s);
        QTRY_COMPARE_WITH_TIMEOUT(messageOf(o.s), u"نفد الورق في طابعة المطبخ"_s, 10000);
        auto* bar = o.s->window()->findChild<MessageBar*>(u"messageBar"_s);
        QCOMPARE(bar->kind(), MessageBar::Kind::Error);
        QVERIFY(!EscPosCapture::decode(kitchen.received()).has(EscPosCapture::Command::Raster));
    }

    // A printer that accepts and never answers: the window keeps taking
    // typing while the test print waits, and the failure comes in red.
    void silentPrinterLeavesTheWindowResponsive() {
        Open o;
        FakeEscPosPrinter::Script script;
        script.silent = true;
        FakeEscPosPrinter kitchen(script);
        o.open();
        choose(o.s, u"printerConnection_kitchen"_s, u"طابعة حرارية عبر الشبكة (ESC/POS)"_s);
        typeInto(o.s, u"printerAddress_kitchen"_s, kitchen.address());
        click(o.s, u"networkSwitch"_s);
        QElapsedTimer clock;
        clock.start();
        click(o.s, u"printerTestPrint_kitchen"_s);
        auto* test = o.find<QPushButton>(u"printerTestPrint_kitchen"_s);
        QCOMPARE(test->text(), u"جارٍ الطباعة…"_s);
        // Typed while the printer keeps the print waiting.
        auto* name = o.find<QLineEdit>(u"printerName_barista"_s);
        testsupport::typeInto(name, u"باريستا الطابق الثاني"_s);
        QCOMPARE(name->text(), u"باريستا الطابق الثاني"_s);
        QVERIFY(!test->isEnabled());
        QVERIFY(clock.elapsed() < 1000);
        QTRY_COMPARE_WITH_TIMEOUT(messageOf(o.s),
                                  u"تعذرت الطباعة على طابعة المطبخ: انتهت مهلة الاتصال بالطابعة"_s,
                                  15000);
        QVERIFY(test->isEnabled());
    }

    // The home screen's button and F9 open the drawer on the cashier's printer.
    void homeScreenOpensTheDrawer() {
        testsupport::CatalogueFixture f;
        f.printer().setPrintSink(std::make_unique<EscPosPrintSink>());
        FakeEscPosPrinter cashier;
        PrinterSettings s;
        s.useNetworkPrinters = true;
        s.of(PrinterKey::Cashier).address = cashier.address();
        s.of(PrinterKey::Cashier).connection.kind = Kind::EscPosNetwork;
        auto saved = f.printer().updatePrinterSettings(s, {});
        QTRY_VERIFY(saved.isFinished());

        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* home = new HomeScreen(f.ctx(), &window);
        layout->addWidget(home);
        window.resize(1280, 800);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        click(home, u"cashDrawerButton"_s);
        QTRY_VERIFY(cashier.waitForClosed(1, 0));
        QTRY_COMPARE(messageOf(home), u"✅ تم فتح درج النقود"_s);
        home->setFocus();
        QTest::keyClick(home, Qt::Key_F9);
        QTRY_VERIFY(cashier.waitForClosed(2, 0));
        const EscPosCapture c = EscPosCapture::decode(cashier.received());
        QCOMPARE(c.count(EscPosCapture::Command::DrawerPulse), 2);
        QVERIFY(!c.has(EscPosCapture::Command::Raster));
    }

    void homeScreenSaysWhenTheDrawerCannotOpen() {
        testsupport::CatalogueFixture f;
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* home = new HomeScreen(f.ctx(), &window);
        layout->addWidget(home);
        window.resize(1280, 800);
        window.show();
        click(home, u"cashDrawerButton"_s);
        QTRY_COMPARE(
            messageOf(home),
            u"تعذرت الطباعة على طابعة الكاشير: درج النقود يُفتح من طابعة كاشير حرارية فقط"_s);
    }
};

QTEST_MAIN(TestThermalPrinterSettings)
#include "tst_thermal_printer_settings.moc"
