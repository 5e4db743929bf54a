#include "core/state/bill_rounding.h"
#include "core/storage/preferences.h"
#include "support/ui_fixture.h"
#include "ui/common/message_bar.h"
#include "ui/common/page_stack.h"
#include "ui/grid/device_card.h"
#include "ui/grid/device_grid.h"
#include "ui/grid/device_grid_header.h"
#include "ui/grid/grid_layout.h"
#include "ui/sessions/device_details.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestDeviceGrid final : public QObject {
    Q_OBJECT

    struct Page {
        testsupport::UiFixture f;
        PageStack stack;
        DeviceGrid* grid = nullptr;
        explicit Page(DeviceType type, int width = 1280) {
            grid = new DeviceGrid(f.ctx(), type);
            stack.push(grid);
            stack.resize(width, 800);
            stack.show();
        }
        DeviceCard* card(const QString& name) const {
            return grid->findChild<DeviceCard*>(QString(u"deviceCard:"_s + name));
        }
        QString active() const { return grid->findChild<DeviceGridHeader*>()->activeText(); }
    };

private Q_SLOTS:
    void busyAndActiveCounts() {
        Page p(DeviceType::Pc);
        AppState& s = *p.f.state;
        s.setSessionTimersEnabled(false); // no second is played unless ticked
        QCOMPARE(p.grid->cards().size(), 16);
        QCOMPARE(p.active(), u"0 Active"_s);
        s.startTimer(u"Pc 1"_s);
        s.setNote(u"Pc 2"_s, u"   \n "_s); // blanks only: not busy
        QCOMPARE(p.active(), u"1 Active"_s);
        QVERIFY(p.card(u"Pc 1"_s)->isBusy());
        QVERIFY(!p.card(u"Pc 2"_s)->isBusy());

        s.setNote(u"Pc 3"_s, u" x "_s);
        OrderItem order;
        order.name = u"Tea"_s;
        order.price = 500.0;
        order.quantity = 1;
        s.addOrders(u"Pc 4"_s, {order});
        QVERIFY(p.card(u"Pc 3"_s)->isBusy());
        QVERIFY(p.card(u"Pc 4"_s)->isBusy());
        QCOMPARE(p.active(), u"3 Active"_s);

        // Reservation lines alone: active, but the card is not busy.
        ReservationItem r;
        r.name = u"Tea"_s;
        s.getDeviceData(u"Pc 5"_s).reservations.append(r);
        s.notifyChanged();
        QCOMPARE(p.active(), u"4 Active"_s);
        QVERIFY(!p.card(u"Pc 5"_s)->isBusy());

        s.stopTimer(u"Pc 1"_s); // stopped before a second was played: free again
        QVERIFY(!p.card(u"Pc 1"_s)->isBusy());
        QCOMPARE(p.active(), u"3 Active"_s);
    }

    // A paused session that still owes its time is no free device: busy,
    // counted active, its clock and amount shown, and marked paused.
    void pausedSessionStaysBusy() {
        Page p(DeviceType::Pc);
        AppState& s = *p.f.state;
        s.setSessionTimersEnabled(false);
        s.updatePcDevicePrice(u"Pc 2"_s, 2000.0);
        s.startTimer(u"Pc 2"_s);
        for (int i = 0; i < 3 * 60 + 54; ++i)
            s.tickSession(u"Pc 2"_s);
        DeviceCard* card = p.card(u"Pc 2"_s);
        QVERIFY(!card->isPaused());
        s.stopTimer(u"Pc 2"_s);
        QVERIFY(card->isBusy());
        QVERIFY(card->isPaused());
        QCOMPARE(p.active(), u"1 Active"_s);
        QCOMPARE(card->sessionClock(), u"03:54"_s);
        QCOMPARE(card->sessionAmount(), u"130 د.ع"_s); // 234 / 3600 x 2000
        QVERIFY(!card->sessionRect().isEmpty());
        s.startTimer(u"Pc 2"_s);
        QVERIFY(!card->isPaused());
        s.stopTimer(u"Pc 2"_s);
        s.resetDevice(u"Pc 2"_s);
        QVERIFY(!card->isBusy());
        QVERIFY(!card->isPaused());
        QCOMPARE(p.active(), u"0 Active"_s);
    }

    // A busy console card says its play mode, as the bill words it.
    void consoleCardShowsItsMode() {
        Page p(DeviceType::Arabia);
        AppState& s = *p.f.state;
        s.setSessionTimersEnabled(false);
        DeviceCard* card = p.card(u"Arabia 3"_s);
        QCOMPARE(card->sessionMode(), QString()); // free: says nothing
        s.startTimer(u"Arabia 3"_s);
        s.tickSession(u"Arabia 3"_s);
        QCOMPARE(card->sessionMode(), u"فردي"_s);
        s.setMode(u"Arabia 3"_s, u"multi"_s);
        QCOMPARE(card->sessionMode(), u"زوجي"_s);
        Page pcs(DeviceType::Pc);
        pcs.f.state->setSessionTimersEnabled(false);
        pcs.f.state->startTimer(u"Pc 1"_s);
        QCOMPARE(pcs.card(u"Pc 1"_s)->sessionMode(), QString());
    }

    void otherKindsAreNotCounted() {
        Page p(DeviceType::Arabia);
        p.f.state->startTimer(u"Pc 1"_s);
        p.f.state->startTimer(u"Arabia 8"_s);
        QCOMPARE(p.grid->cards().size(), 8);
        QCOMPARE(p.active(), u"1 Active"_s);
        QVERIFY(p.card(u"Arabia 8"_s)->isBusy());
        QVERIFY(!p.card(u"Pc 1"_s));
    }

    void deletedTablesFallBackToDefaultNames() {
        Page p(DeviceType::Table);
        for (int i = 1; i <= 6; ++i)
            p.f.state->removeDevice(QString(u"Table "_s + QString::number(i)));
        QVERIFY(p.f.state->getDevicesByType(u"Table"_s).isEmpty());
        QCOMPARE(p.grid->cards().size(), 6);
        QCOMPARE(p.grid->cards().first()->deviceName(), u"Table 1"_s);
        QCOMPARE(p.grid->cards().last()->numberText(), u"06"_s);
        QCOMPARE(p.active(), u"0 Active"_s);
    }

    // A fallback card stands for a deleted device: it says so and opens no
    // screen, so no order or session can land in a record that is not listed.
    void fallbackCardOfADeletedDeviceChangesNothing() {
        Page p(DeviceType::Table);
        AppState& s = *p.f.state;
        for (int i = 1; i <= 6; ++i)
            s.removeDevice(QString(u"Table "_s + QString::number(i)));
        const LoungeData before = s.data();
        DeviceCard* card = p.card(u"Table 2"_s);
        QVERIFY(card);
        QVERIFY(card->isDeleted());
        QVERIFY(card->toolTip().contains(u"محذوف"_s));
        QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
        QTest::qWait(20);
        QCOMPARE(p.stack.top(), p.grid);
        QVERIFY(!p.stack.findChild<DeviceDetails*>());
        auto* bar = p.stack.findChild<MessageBar*>(u"messageBar"_s);
        QVERIFY(bar);
        QVERIFY(bar->text().contains(u"محذوف"_s));
        QCOMPARE(bar->kind(), MessageBar::Kind::Warning);
        QVERIFY(s.data().devices == before.devices);
        QVERIFY(!s.data().devices.contains(u"Table 2"_s));
    }

    void liveCardOpensItsScreen() {
        Page p(DeviceType::Pc);
        DeviceCard* card = p.card(u"Pc 2"_s);
        QVERIFY(!card->isDeleted());
        QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
        DeviceDetails* details = nullptr;
        QTRY_VERIFY(details = qobject_cast<DeviceDetails*>(p.stack.top()));
        QCOMPARE(details->deviceName(), u"Pc 2"_s);
    }

    void cardNumbersFollowSortedList() {
        Page p(DeviceType::Pc);
        p.f.state->addDevice(u"Pc 20"_s, u"PC"_s);
        QCOMPARE(p.grid->cards().size(), 17);
        QCOMPARE(p.card(u"Pc 20"_s)->numberText(), u"17"_s);
        QCOMPARE(p.card(u"Pc 1"_s)->numberText(), u"01"_s);
        QCOMPARE(p.card(u"Pc 10"_s)->numberText(), u"10"_s);
    }

    // A cashier reads each busy device's play time and charge from the grid,
    // second by second, without opening it.
    void busyCardShowsClockAndAmountDue() {
        Page p(DeviceType::Arabia);
        AppState& s = *p.f.state;
        s.setSessionTimersEnabled(false);
        s.updatePs4Prices(u"Arabia 2"_s, 2000.0, 3000.0);
        s.setMode(u"Arabia 2"_s, u"multi"_s);
        DeviceCard* card = p.card(u"Arabia 2"_s);
        QCOMPARE(card->sessionClock(), QString());
        QCOMPARE(card->sessionAmount(), QString());
        QVERIFY(card->sessionRect().isEmpty());

        s.startTimer(u"Arabia 2"_s);
        // Running from zero: busy, nothing played or owed yet.
        QVERIFY(card->isBusy());
        QCOMPARE(card->sessionClock(), QString());
        for (int i = 0; i < 59; ++i)
            s.tickSession(u"Arabia 2"_s);
        QCOMPARE(card->sessionClock(), u"00:59"_s);
        QCOMPARE(card->sessionAmount(), u"49 د.ع"_s); // 59 / 3600 x 3000 = 49.17
        s.tickSession(u"Arabia 2"_s);
        QCOMPARE(card->sessionClock(), u"01:00"_s);
        QCOMPARE(card->sessionAmount(), u"50 د.ع"_s);
        for (int i = 0; i < 3600 + 300; ++i)
            s.tickSession(u"Arabia 2"_s);
        QCOMPARE(card->sessionClock(), u"01:06:00"_s);
        QCOMPARE(card->sessionAmount(), u"3300 د.ع"_s);
        QVERIFY(!card->sessionRect().isEmpty());

        // Orders and a priced note are part of what is owed.
        OrderItem tea;
        tea.name = u"شاي، كبير"_s;
        tea.price = 750.0;
        tea.quantity = 2;
        s.addOrders(u"Arabia 2"_s, {tea});
        QCOMPARE(card->sessionAmount(), u"4800 د.ع"_s);
        s.setNote(u"Arabia 2"_s, u"ماء 2*500"_s);
        QCOMPARE(card->sessionAmount(), u"5800 د.ع"_s);

        // Stopped, the time stays on the card; a card with orders only shows the amount.
        s.stopTimer(u"Arabia 2"_s);
        QCOMPARE(card->sessionClock(), u"01:06:00"_s);
        s.addOrders(u"Arabia 5"_s, {tea});
        QCOMPARE(p.card(u"Arabia 5"_s)->sessionClock(), QString());
        QCOMPARE(p.card(u"Arabia 5"_s)->sessionAmount(), u"1500 د.ع"_s);

        // The owner's rounding shows as the bill will ask it.
        BillRounding up;
        up.step = 250;
        up.direction = BillRounding::Direction::Up;
        QVERIFY(up.store(Preferences::instance()));
        tea.quantity = 1;
        s.addOrders(u"Arabia 5"_s, {tea});
        QCOMPARE(p.card(u"Arabia 5"_s)->sessionAmount(), u"2250 د.ع"_s); // 1500 + 750
        QCOMPARE(card->sessionAmount(), u"6000 د.ع"_s);                  // 5800 up
        QVERIFY(BillRounding{}.store(Preferences::instance()));

        // Emptied: the card says nothing any more.
        s.resetDevice(u"Arabia 2"_s);
        QVERIFY(!card->isBusy());
        QCOMPARE(card->sessionClock(), QString());
        QCOMPARE(card->sessionAmount(), QString());
    }

    // A hidden page is brought up to date when it is shown again.
    void hiddenGridCatchesUpWhenShown() {
        Page p(DeviceType::Pc);
        AppState& s = *p.f.state;
        s.setSessionTimersEnabled(false);
        s.startTimer(u"Pc 3"_s);
        auto* other = new QWidget;
        p.stack.push(other);
        for (int i = 0; i < 125; ++i)
            s.tickSession(u"Pc 3"_s);
        p.stack.pop(other);
        QTRY_COMPARE(p.card(u"Pc 3"_s)->sessionClock(), u"02:05"_s);
    }

    void renamedDeviceShowsItsName() {
        Page p(DeviceType::Pc);
        AppState& s = *p.f.state;
        s.renameDevice(u"Pc 2"_s, u"Pc كبار الزوار"_s);
        s.addDevice(u"Pc 20"_s, u"PC"_s);
        QTRY_VERIFY(p.card(u"Pc كبار الزوار"_s));
        // A default name on its own number needs no words.
        QCOMPARE(p.card(u"Pc 1"_s)->numberText(), u"01"_s);
        QCOMPARE(p.card(u"Pc 1"_s)->shownName(), QString());
        QCOMPARE(p.card(u"Pc كبار الزوار"_s)->shownName(), u"Pc كبار الزوار"_s);
        // Pc 3 moved up to card 02, Pc 20 follows Pc 16: the number alone
        // would mislead, so the name is written.
        QCOMPARE(p.card(u"Pc 3"_s)->numberText(), u"02"_s);
        QCOMPARE(p.card(u"Pc 3"_s)->shownName(), u"Pc 3"_s);
        QCOMPARE(p.card(u"Pc 20"_s)->shownName(), u"Pc 20"_s);
        // Back to the default names: no words again.
        s.removeDevice(u"Pc 20"_s);
        s.renameDevice(u"Pc كبار الزوار"_s, u"Pc 2"_s);
        QTRY_VERIFY(p.card(u"Pc 2"_s));
        for (DeviceCard* card : p.grid->cards())
            QCOMPARE(card->shownName(), QString());
    }

    void columnsFollowWindowWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("600") << 600 << 2;
        QTest::newRow("601") << 601 << 3;
        QTest::newRow("800") << 800 << 3;
        QTest::newRow("1000") << 1000 << 4;
        QTest::newRow("1200") << 1200 << 4;
        QTest::newRow("1201") << 1201 << 6;
        QTest::newRow("1920") << 1920 << 6;
    }
    void columnsFollowWindowWidth() {
        QFETCH(int, width);
        QFETCH(int, columns);
        QCOMPARE(gridlayout::columnsForWidth(width), columns);
        Page p(DeviceType::Pc, width);
        QTRY_COMPARE(p.grid->columnCount(), columns);
        // The first row holds exactly that many cards, each 1.25 times as wide as high.
        const auto cards = p.grid->cards();
        int firstRow = 0;
        for (DeviceCard* c : cards)
            firstRow += c->y() == cards.first()->y() ? 1 : 0;
        QCOMPARE(firstRow, columns);
        QVERIFY(qAbs(cards.first()->width() - 1.25 * cards.first()->height()) <= 2);
        for (DeviceCard* c : cards)
            QVERIFY(c->x() >= 0 &&
                    c->x() + c->width() <= p.grid->findChild<QWidget*>(u"gridCanvas"_s)->width());
    }

    void tapOpensDeviceScreen() {
        Page p(DeviceType::Arabia);
        QTest::mouseClick(p.card(u"Arabia 3"_s), Qt::LeftButton);
        auto* details = qobject_cast<DeviceDetails*>(p.stack.top());
        QVERIFY(details);
        QCOMPARE(details->deviceName(), u"Arabia 3"_s);
    }
};

QTEST_MAIN(TestDeviceGrid)
#include "tst_device_grid.moc"
