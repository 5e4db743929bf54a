#include "support/page_fixture.h"
#include "support/typing.h"
#include "ui/common/confirm_dialog.h"
#include "ui/common/result_dialog.h"
#include "ui/devices/device_management_screen.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestDeviceManagementScreen final : public QObject {
    Q_OBJECT

    struct Devices : testsupport::PageWindow<> {
        DeviceManagementScreen* screen = nullptr;
        AppState& state() { return *f.state; }
        void openScreen() { screen = open(new DeviceManagementScreen(f.ctx())); }
        template <typename T = QWidget> T* child(const QString& name) const {
            return screen->findChild<T*>(name);
        }
        void click(const QString& name) const {
            auto* w = child(name);
            QVERIFY2(w, qPrintable(name));
            QTest::mouseClick(w, Qt::LeftButton);
        }
        QString preview() const { return child<QLabel>(u"nextDevicePreview"_s)->text(); }
        // Waits for the outcome dialog, checks it and closes it.
        void expectDialog(ResultDialog::Kind kind, const QString& message) {
            QTRY_VERIFY(screen->findChild<ResultDialog*>());
            auto* d = screen->findChild<ResultDialog*>();
            QCOMPARE(d->kind(), kind);
            QCOMPARE(d->message(), message);
            QTest::mouseClick(d->findChild<QPushButton*>(u"resultOk"_s), Qt::LeftButton);
            QTRY_VERIFY(!screen->findChild<ResultDialog*>());
        }
        void removeAll(const QString& type) {
            for (const QString& name : state().getDevicesByType(type))
                state().removeDevice(name);
        }
    };

private Q_SLOTS:
    void cleanup() { ConfirmDialog::setNextAnswer(std::nullopt); }

    void opensOnConsolesWithTheNextFreeName() {
        Devices d;
        d.openScreen();
        QCOMPARE(d.screen->selectedType(), u"PS4"_s);
        QCOMPARE(d.preview(), u"Arabia 9"_s);
        d.click(u"typeSegment_PC"_s);
        QCOMPARE(d.preview(), u"Pc 17"_s);
        d.click(u"typeSegment_Table"_s);
        QCOMPARE(d.preview(), u"Table 7"_s);
        QVERIFY(!d.child(u"deviceNameField"_s)->isVisible());
    }

    void noPcGivesPc1() {
        Devices d;
        d.removeAll(u"PC"_s);
        d.openScreen();
        QCOMPARE(d.screen->_getNextDeviceName(u"PC"_s), u"Pc 1"_s);
        QVERIFY(!d.child(u"deviceSection_PC"_s));
        QVERIFY(d.child(u"deviceSection_PS4"_s));
    }

    void gapsAreFilledFirst() {
        Devices d;
        d.removeAll(u"PS4"_s);
        d.state().addDevice(u"Arabia 1"_s, u"PS4"_s);
        d.state().addDevice(u"Arabia 3"_s, u"PS4"_s);
        d.openScreen();
        QCOMPARE(d.preview(), u"Arabia 2"_s);
        d.click(u"addDeviceButton"_s);
        d.expectDialog(ResultDialog::Kind::Success, u"تم إضافة الجهاز بنجاح: Arabia 2"_s);
        QCOMPARE(d.state().getDevicesByType(u"PS4"_s),
                 (QStringList{u"Arabia 1"_s, u"Arabia 2"_s, u"Arabia 3"_s}));
        QCOMPARE(d.preview(), u"Arabia 4"_s);
        // A new console comes with its two prices.
        QCOMPARE(d.state().getPs4Price(u"Arabia 2"_s, u"single"_s), 2000.0);
    }

    void namesThatAreNotPrefixAndNumberTakeNone_data() {
        QTest::addColumn<QString>("odd");
        QTest::newRow("lower case prefix") << u"pc 5"_s;
        QTest::newRow("words") << u"Pc VIP"_s;
        QTest::newRow("decimal") << u"Pc 1.5"_s;
        QTest::newRow("sign") << u"Pc +2"_s;
    }
    void namesThatAreNotPrefixAndNumberTakeNone() {
        QFETCH(QString, odd);
        Devices d;
        d.removeAll(u"PC"_s);
        d.state().addDevice(odd, u"PC"_s);
        d.openScreen();
        QVERIFY(d.state().getDevicesByType(u"PC"_s).contains(odd));
        QVERIFY(d.child(u"deviceCard_"_s + odd));
        QCOMPARE(d.screen->_getNextDeviceName(u"PC"_s), u"Pc 1"_s);
    }

    void renameKeepsThePrefix() {
        Devices d;
        d.openScreen();
        d.click(u"editDevice_Arabia 3"_s);
        QVERIFY(d.child(u"deviceNameField"_s)->isVisible());
        QVERIFY(!d.child(u"addDeviceButton"_s)->isVisible());
        QCOMPARE(d.child<QLabel>(u"editPrefix"_s)->text(), u"Arabia "_s);
        auto* field = d.child<QLineEdit>(u"deviceNameField"_s);
        QCOMPARE(field->text(), u"3"_s);
        // The field has the focus with its text selected: typing replaces it.
        QCOMPARE(QApplication::focusWidget(), field);
        testsupport::typeKeys(field, u"VIP (2)"_s);
        QTest::keyClick(field, Qt::Key_Return);
        d.expectDialog(ResultDialog::Kind::Success, u"تم تعديل اسم الجهاز بنجاح"_s);
        QVERIFY(d.state().getDevicesByType(u"PS4"_s).contains(u"Arabia VIP (2)"_s));
        QVERIFY(!d.state().getDevicesByType(u"PS4"_s).contains(u"Arabia 3"_s));
        QVERIFY(!d.screen->editingName());
        QVERIFY(d.child(u"addDeviceButton"_s)->isVisible());
        QVERIFY(d.child(u"deviceCard_Arabia VIP (2)"_s));
    }

    void editOfAManyWordNameShowsAllButThePrefixWord() {
        Devices d;
        d.state().addDevice(u"Arabia VIP 2"_s, u"PS4"_s);
        d.openScreen();
        d.click(u"editDevice_Arabia VIP 2"_s);
        QCOMPARE(d.child<QLineEdit>(u"deviceNameField"_s)->text(), u"VIP 2"_s);
        // Another card while editing switches to it.
        d.click(u"editDevice_Table 4"_s);
        QCOMPARE(d.screen->editingName(), std::optional<QString>(u"Table 4"_s));
        QCOMPARE(d.child<QLabel>(u"editPrefix"_s)->text(), u"Table "_s);
        QCOMPARE(d.child<QLineEdit>(u"deviceNameField"_s)->text(), u"4"_s);
        d.click(u"cancelEditButton"_s);
        QVERIFY(!d.screen->editingName());
        QCOMPARE(d.child<QLineEdit>(u"deviceNameField"_s)->text(), QString());
    }

    void renameToItselfFails() {
        Devices d;
        d.openScreen();
        d.click(u"editDevice_Pc 3"_s);
        d.click(u"saveEditButton"_s);
        d.expectDialog(ResultDialog::Kind::Error, u"Exception: يوجد جهاز بهذا الاسم مسبقاً"_s);
        QCOMPARE(d.screen->editingName(), std::optional<QString>(u"Pc 3"_s));
        QCOMPARE(d.child<QLineEdit>(u"deviceNameField"_s)->text(), u"3"_s);
    }

    void blankNamesAreRefused_data() {
        QTest::addColumn<QString>("typed");
        QTest::newRow("empty") << QString();
        QTest::newRow("blanks") << u"   "_s;
    }
    void blankNamesAreRefused() {
        QFETCH(QString, typed);
        Devices d;
        d.openScreen();
        const QStringList before = d.state().getDevicesByType(u"Table"_s);
        d.click(u"editDevice_Table 2"_s);
        auto* field = d.child<QLineEdit>(u"deviceNameField"_s);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        testsupport::typeKeys(field, typed);
        d.click(u"saveEditButton"_s);
        d.expectDialog(ResultDialog::Kind::Error, u"يرجى إدخال اسم الجهاز"_s);
        QCOMPARE(d.screen->editingName(), std::optional<QString>(u"Table 2"_s));
        QCOMPARE(d.state().getDevicesByType(u"Table"_s), before);
    }

    void busyDevicesCannotBeDeleted_data() {
        QTest::addColumn<QString>("why");
        QTest::newRow("running") << u"running"_s;
        QTest::newRow("orders") << u"orders"_s;
        QTest::newRow("reservation") << u"reservation"_s;
    }
    void busyDevicesCannotBeDeleted() {
        QFETCH(QString, why);
        Devices d;
        const QString name = u"Pc 4"_s;
        if (why == u"running"_s)
            d.state().startTimer(name);
        else if (why == u"orders"_s)
            d.state().addOrders(name, {OrderItem{u"شاي بالحليب"_s, 750, 2, {}, {}, {}}});
        else
            d.state().getDeviceData(name).reservations.append(ReservationItem{});
        d.state().notifyChanged();
        d.openScreen();
        auto* remove = d.child<QPushButton>(u"deleteDevice_"_s + name);
        QVERIFY(!remove->isEnabled());
        QCOMPARE(remove->toolTip(), u"لا يمكن الحذف (الجهاز يعمل أو يحتوي على طلبات)"_s);
        QVERIFY(d.child<QPushButton>(u"deleteDevice_Pc 5"_s)->isEnabled());
        QCOMPARE(d.child<QPushButton>(u"deleteDevice_Pc 5"_s)->toolTip(), u"حذف"_s);
        if (why == u"running"_s)
            QCOMPARE(
                d.child(u"deviceCard_"_s + name)->findChild<QLabel*>(u"deviceStatus"_s)->text(),
                u"يعمل"_s);
        if (why == u"orders"_s)
            QCOMPARE(
                d.child(u"deviceCard_"_s + name)->findChild<QLabel*>(u"deviceOrders"_s)->text(),
                u"1 طلبات"_s);
        // Called anyway (the state changed after drawing): refused before the registry.
        d.screen->_deleteDevice(name);
        d.expectDialog(ResultDialog::Kind::Error,
                       u"لا يمكن حذف الجهاز. تأكد من إيقاف الجهاز وإنهاء جميع الطلبات والحجوزات"_s);
        QVERIFY(d.state().getDevicesByType(u"PC"_s).contains(name));
    }

    void deleteAsksFirst() {
        Devices d;
        d.openScreen();
        ConfirmDialog::setNextAnswer(false);
        d.click(u"deleteDevice_Table 6"_s);
        QCOMPARE(ConfirmDialog::lastMessage(),
                 u"هل أنت متأكد من حذف الجهاز \"Table 6\"؟\nلا يمكن التراجع عن هذا الإجراء."_s);
        QVERIFY(d.state().getDevicesByType(u"Table"_s).contains(u"Table 6"_s));
        ConfirmDialog::setNextAnswer(true);
        d.click(u"deleteDevice_Table 6"_s);
        d.expectDialog(ResultDialog::Kind::Success, u"تم حذف الجهاز بنجاح"_s);
        QVERIFY(!d.state().getDevicesByType(u"Table"_s).contains(u"Table 6"_s));
        QVERIFY(!d.child(u"deviceCard_Table 6"_s));
        QCOMPARE(d.child(u"deviceSection_Table"_s)->findChild<QLabel*>(u"sectionTitle"_s)->text(),
                 u"طاولة (5)"_s);
    }

    void sectionsDisappearWithTheirLastDevice() {
        Devices d;
        d.removeAll(u"PC"_s);
        d.removeAll(u"PS4"_s);
        d.removeAll(u"Table"_s);
        d.state().addDevice(u"Table 1"_s, u"Table"_s);
        d.openScreen();
        QVERIFY(!d.child(u"deviceSection_PC"_s));
        QVERIFY(!d.child(u"deviceSection_PS4"_s));
        QVERIFY(d.child(u"deviceSection_Table"_s));
        QVERIFY(!d.child(u"devicesEmpty"_s));
        ConfirmDialog::setNextAnswer(true);
        d.click(u"deleteDevice_Table 1"_s);
        d.expectDialog(ResultDialog::Kind::Success, u"تم حذف الجهاز بنجاح"_s);
        QVERIFY(!d.child(u"deviceSection_Table"_s));
        QVERIFY(d.child(u"devicesEmpty"_s));
        QCOMPARE(d.child(u"devicesEmpty"_s)->findChild<QLabel*>(u"emptyTitle"_s)->text(),
                 u"لا توجد أجهزة"_s);
        QCOMPARE(d.child(u"devicesEmpty"_s)->findChild<QLabel*>(u"emptyHint"_s)->text(),
                 u"قم بإضافة أول جهاز لك"_s);
    }

    // Renames a device through its card and the edit field, as the cashier does.
    static void renameTo(Devices& d, const QString& from, const QString& rest) {
        d.click(u"editDevice_"_s + from);
        auto* field = d.child<QLineEdit>(u"deviceNameField"_s);
        // The window is the cashier's active one again once the result
        // dialog before has closed.
        field->window()->activateWindow();
        QTRY_COMPARE(QApplication::focusWidget(), field);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        testsupport::typeKeys(field, rest);
        QTest::keyClick(field, Qt::Key_Return);
    }

    void renameToADeletedNameKeepsTheRunningDevice() {
        Devices d;
        d.openScreen();
        ConfirmDialog::setNextAnswer(true);
        d.click(u"deleteDevice_Pc 16"_s);
        d.expectDialog(ResultDialog::Kind::Success, u"تم حذف الجهاز بنجاح"_s);
        QVERIFY(!d.child(u"deviceCard_Pc 16"_s));

        d.state().startTimer(u"Pc 15"_s);
        d.state().tickSession(u"Pc 15"_s);
        d.state().addOrders(u"Pc 15"_s, {OrderItem{u"شاي بالحليب"_s, 1000.0, 2, {}, {}, {}}});
        renameTo(d, u"Pc 15"_s, u"16"_s);
        d.expectDialog(ResultDialog::Kind::Success, u"تم تعديل اسم الجهاز بنجاح"_s);

        // Listed, on screen, still running with its orders, and no longer deleted.
        QVERIFY(d.state().getDevicesByType(u"PC"_s).contains(u"Pc 16"_s));
        QVERIFY(!d.state().deletedDevices().contains(u"Pc 16"_s));
        QTRY_VERIFY(d.child(u"deviceCard_Pc 16"_s));
        QVERIFY(!d.child(u"deviceCard_Pc 15"_s));
        QVERIFY(d.state().isRunning(u"Pc 16"_s));
        QVERIFY(d.state().tickSession(u"Pc 16"_s));
        QCOMPARE(d.state().getElapsedTime(u"Pc 16"_s), std::chrono::seconds(2));
        QCOMPARE(d.state().getOrders(u"Pc 16"_s).size(), 1);
        // Adding the name again is refused rather than wiping the session.
        d.click(u"typeSegment_PC"_s);
        QCOMPARE(d.preview(), u"Pc 15"_s);
        QFuture<void> again = d.state().addDevice(u"Pc 16"_s, u"PC"_s);
        QVERIFY(again.isFinished());
        QVERIFY_THROWS_EXCEPTION(StateError, again.waitForFinished());
        QCOMPARE(d.state().getOrders(u"Pc 16"_s).size(), 1);
        QVERIFY(d.state().isRunning(u"Pc 16"_s));
    }

    void renameTakesThePcAndTablePricesAlong_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("rest");
        QTest::addColumn<QString>("to");
        QTest::newRow("pc") << u"Pc 3"_s << u"VIP"_s << u"Pc VIP"_s;
        QTest::newRow("table") << u"Table 2"_s << u"البلياردو الكبيرة"_s
                               << u"Table البلياردو الكبيرة"_s;
    }
    void renameTakesThePcAndTablePricesAlong() {
        QFETCH(QString, from);
        QFETCH(QString, rest);
        QFETCH(QString, to);
        Devices d;
        const bool pc = from.startsWith(u"Pc"_s);
        if (pc)
            d.state().updatePcDevicePrice(from, 2000.0);
        else
            d.state().updateTablePrice(from, 2000.0);
        d.openScreen();
        renameTo(d, from, rest);
        d.expectDialog(ResultDialog::Kind::Success, u"تم تعديل اسم الجهاز بنجاح"_s);
        QCOMPARE(pc ? d.state().getPcPrice(to) : d.state().getTablePrice(to), 2000.0);
        // One hour on the renamed device is billed at its own price.
        QCOMPARE(d.state().calculatePrice(to, std::chrono::hours(1), u"single"_s), 2000.0);
        // Nothing waits under the old name for a future device.
        QVERIFY(!d.state().pcPrices().contains(from));
        QVERIFY(!d.state().tablePrices().contains(from));
    }

    void renameOntoADeletedNameDropsThatDevicesPrice() {
        Devices d;
        d.state().updatePcDevicePrice(u"Pc 16"_s, 5000.0);
        d.state().removeDevice(u"Pc 16"_s);
        d.openScreen();
        renameTo(d, u"Pc 15"_s, u"16"_s);
        d.expectDialog(ResultDialog::Kind::Success, u"تم تعديل اسم الجهاز بنجاح"_s);
        QCOMPARE(d.state().getPcPrice(u"Pc 16"_s), 1500.0);
    }

    void clockTicksRestyleNothing() {
        Devices d;
        for (const QString& name : {u"Pc 1"_s, u"Arabia 2"_s, u"Table 3"_s})
            d.state().startTimer(name);
        d.openScreen();
        QTest::qWait(50);
        // Counts every style change on the form's widgets.
        struct Counter : QObject {
            int restyles = 0;
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::StyleChange)
                    ++restyles;
                return false;
            }
        } counter;
        const QList<QWidget*> form = d.child(u"deviceForm"_s)->findChildren<QWidget*>();
        for (QWidget* w : form)
            w->installEventFilter(&counter);
        for (int second = 0; second < 5; ++second)
            for (const QString& name : {u"Pc 1"_s, u"Arabia 2"_s, u"Table 3"_s})
                QVERIFY(d.state().tickSession(name));
        QCOMPARE(counter.restyles, 0);
        // Another device's change (not a tick) leaves the look alone as well.
        d.state().setNote(u"Pc 2"_s, u"زبون دائم"_s);
        QCOMPARE(counter.restyles, 0);
        // A new type restyles.
        d.click(u"typeSegment_Table"_s);
        QVERIFY(counter.restyles > 0);
        QCOMPARE(d.child<QPushButton>(u"typeSegment_Table"_s)->styleSheet().contains(u"white"_s),
                 true);
        for (QWidget* w : form)
            w->removeEventFilter(&counter);
    }
};

QTEST_MAIN(TestDeviceManagementScreen)
#include "tst_device_management_screen.moc"
