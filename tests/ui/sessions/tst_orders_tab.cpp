/*
 * Drives the orders tab of one device, "Pc 1", with simulated clicks and compares what it shows
 * with the orders held in the application state. A test builds a Tab, puts orders straight into
 * the state with seed() where it needs them, then clicks a button found by its object name. Adding
 * and editing go through the OrderDialog that the click opens; deleting goes through
 * ConfirmDialog, whose answer has to be set before the click. Results that may arrive after the
 * click are awaited with the QTRY macros, the state first and then the labels drawn from it.
 */
#include "ui/common/confirm_dialog.h"
#include "ui/common/message_bar.h"
#include "ui/sessions/orders_tab.h"
#include "ui/sessions/session_fixture.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using testsupport::clickIn;

class TestOrdersTab final : public QObject {
    Q_OBJECT

    struct Tab {
        // Declared before the window on purpose: members are destroyed in reverse order, so the
        // window and the tab inside it go while the state they use still exists.
        testsupport::SessionFixture f;
        QWidget window;
        OrdersTab* tab = nullptr;
        Tab() {
            auto* layout = new QVBoxLayout(&window);
            tab = new OrdersTab(f.ctx(), u"Pc 1"_s, &window);
            layout->addWidget(tab);
            window.setLayoutDirection(Qt::RightToLeft);
            window.resize(1000, 700);
            window.show();
        }
        // Looks the list up again at each call, so a test sees the current orders. Tests that need
        // the earlier state copy the OrderItem first.
        const QList<OrderItem>& orders() const { return f.state().getOrders(u"Pc 1"_s); }
        QString label(const QString& name, const QWidget* in = nullptr) const {
            auto* l = (in ? in : tab)->findChild<QLabel*>(name);
            return l ? l->text() : u"<none>"_s;
        }
        // Lines are named by their position in the order list, counted from 0; the result is null
        // when there is no such line.
        QWidget* line(int i) const { return tab->findChild<QWidget*>(u"orderLine_%1"_s.arg(i)); }
        OrderDialog* dialog() const { return testsupport::openedDialog(tab); }
        // Goes past the dialog and writes to the state. Unit prices come from the fixture's
        // catalogue, so the expected totals depend on it: tea is 1500, two teas are 3000.
        void seed(std::initializer_list<std::pair<QString, qint64>> lines) const {
            QList<OrderItem> items;
            for (const auto& [name, qty] : lines)
                items.append({name, f.state().getOrderPrice(name), qty, LocalDateTime::now(),
                              LocalDateTime::now(), std::nullopt});
            f.state().addOrders(u"Pc 1"_s, items);
        }
    };

private Q_SLOTS:
    void emptyState() {
        Tab t;
        QVERIFY(t.tab->findChild<QWidget*>(u"ordersEmpty"_s)->isVisible());
        QCOMPARE(t.label(u"ordersEmptyTitle"_s), u"لا توجد طلبات"_s);
        QCOMPARE(t.label(u"ordersEmptyHint"_s), u"اضغط على \"إضافة طلب جديد\" لبدء الطلب"_s);
        // The summary exists even without orders and is merely hidden; the lookup must find it for
        // this check to work.
        QVERIFY(!t.tab->findChild<QWidget*>(u"ordersSummary"_s)->isVisible());
    }

    void linesAndSummary() {
        Tab t;
        t.seed({{u"شاي"_s, 2}, {u"بطاطا"_s, 3}});
        // Replaces the second line to get a fractional price and a note, neither of which seed()
        // can give.
        t.f.state().editOrder(u"Pc 1"_s, 1,
                              {u"بطاطا"_s, 2.5, 3, {}, {}, u"مقرمشة جداً مع صلصة إضافية"_s});
        QVERIFY(t.tab->findChild<QWidget*>(u"ordersSummary"_s)->isVisible());
        QCOMPARE(t.label(u"ordersCount"_s), u"إجمالي الطلبات: 2"_s);
        // 3000 + 7.5 truncated.
        QCOMPARE(t.label(u"ordersTotal"_s), u"المجموع: 3007 دينار"_s);
        QCOMPARE(t.label(u"orderName"_s, t.line(0)), u"شاي"_s);
        QCOMPARE(t.label(u"orderDetails"_s, t.line(0)), u"الكمية: 2 - السعر: 1500 دينار"_s);
        QCOMPARE(t.label(u"orderAmount"_s, t.line(0)), u"3000 دينار"_s);
        QCOMPARE(t.label(u"orderNote"_s, t.line(0)), u"<none>"_s);
        QCOMPARE(t.label(u"orderDetails"_s, t.line(1)), u"الكمية: 3 - السعر: 2 دينار"_s);
        // 3 x 2.5 is 7.5, shown as 7. The summary adds the unrounded amounts before it truncates,
        // so the fraction is dropped once per displayed figure.
        QCOMPARE(t.label(u"orderAmount"_s, t.line(1)), u"7 دينار"_s);
        QCOMPARE(t.label(u"orderNote"_s, t.line(1)), u"ملاحظة: مقرمشة جداً مع صلصة إضافية"_s);
        QVERIFY(!t.tab->findChild<QWidget*>(u"ordersEmpty"_s));
    }

    void addingMergesByName() {
        Tab t;
        t.seed({{u"شاي"_s, 3}});
        clickIn(t.tab, u"addOrderButton"_s);
        OrderDialog* d = t.dialog();
        QVERIFY(d);
        // Adding starts from an empty basket, although the device already has tea; the merge
        // happens on saving.
        QVERIFY(d->basket().isEmpty());
        clickIn(d, u"itemPlus_شاي"_s);
        clickIn(d, u"itemPlus_شاي"_s);
        clickIn(d, u"orderSave"_s);
        // Two teas from the basket join the three on the device: 3 + 2 = 5, on the same line.
        QTRY_COMPARE(t.orders().first().quantity, qint64(5));
        QCOMPARE(t.orders().size(), 1);
        QTRY_COMPARE(t.label(u"orderDetails"_s, t.line(0)), u"الكمية: 5 - السعر: 1500 دينار"_s);
    }

    void cancelledEditLeavesTheOrder() {
        Tab t;
        t.seed({{u"شاي"_s, 2}});
        const OrderItem before = t.orders().first();
        clickIn(t.tab, u"orderEdit_0"_s);
        OrderDialog* d = t.dialog();
        QVERIFY(d);
        clickIn(d, u"itemPlus_شاي"_s);
        clickIn(d, u"itemPlus_شاي"_s);
        // The dialog edits its own copy: the basket has gone from 2 to 4 while the stored order
        // still says 2.
        QCOMPARE(d->basket().first().quantity, 4);
        QCOMPARE(t.orders().first(), before);
        clickIn(d, u"orderCancel"_s);
        QTRY_VERIFY(!t.dialog());
        // Lets events still queued after the dialog has closed run, so that a late write would
        // show in the next comparison.
        QTest::qWait(20);
        QCOMPARE(t.orders().first(), before);
    }

    void editStoresEveryReturnedLine() {
        Tab t;
        t.seed({{u"شاي"_s, 2}, {u"برغر"_s, 1}});
        const OrderItem before = t.orders().first();
        clickIn(t.tab, u"orderEdit_0"_s);
        OrderDialog* d = t.dialog();
        QVERIFY(d);
        // Tea goes from 2 to 1 and stays on its line, keeping the time it was first ordered.
        clickIn(d, u"itemMinus_شاي"_s);
        clickIn(d, u"itemPlus_قهوة"_s);
        clickIn(d, u"orderSave"_s);
        QTRY_COMPARE(t.orders().first().quantity, qint64(1));
        QCOMPARE(t.orders().first().name, u"شاي"_s);
        QCOMPARE(t.orders().first().firstOrderTime, before.firstOrderTime);
        // The coffee added in the dialog is billed too.
        QCOMPARE(t.orders().size(), 3);
        QCOMPARE(t.orders().at(1).name, u"برغر"_s);
        QCOMPARE(t.orders().at(2).name, u"قهوة"_s);
        QCOMPARE(t.orders().at(2).quantity, qint64(1));
        // 1500 for the tea, 5000 for the untouched burger and 2500 for the coffee.
        QTRY_COMPARE(t.label(u"ordersTotal"_s), u"المجموع: 9000 دينار"_s);
    }

    void editAddsToLinesAlreadyOnTheDevice() {
        Tab t;
        // Pc 1: tea x1 and a burger, 6,500.
        t.seed({{u"شاي"_s, 1}, {u"برغر"_s, 1}});
        clickIn(t.tab, u"orderEdit_0"_s);
        OrderDialog* d = t.dialog();
        QVERIFY(d);
        // Another tea, a tea with milk, and a burger more.
        clickIn(d, u"itemPlus_شاي"_s);
        clickIn(d, u"itemPlus_شاي بالحليب"_s);
        testsupport::selectCategory(d, u"مأكولات"_s);
        clickIn(d, u"itemPlus_برغر"_s);
        QCOMPARE(d->basket().size(), 3);
        clickIn(d, u"orderSave"_s);
        QTRY_COMPARE(t.orders().size(), 3);
        // The edited line takes the basket's quantity, 1 + 1 = 2. Adding that 2 to the stored 1
        // would bill three teas.
        QCOMPARE(t.orders().at(0).quantity, qint64(2));
        QCOMPARE(t.orders().at(1).name, u"برغر"_s);
        // The burger was not the line being edited, so the one picked here is added to the one
        // already stored.
        QCOMPARE(t.orders().at(1).quantity, qint64(2));
        QCOMPARE(t.orders().at(2).name, u"شاي بالحليب"_s);
        // What the basket showed is what the device owes: 3,000 + 10,000 + 2,000.
        QTRY_COMPARE(t.label(u"ordersTotal"_s), u"المجموع: 15000 دينار"_s);
    }

    void deleteAsksFirst_data() {
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("confirmed") << true << QStringList{u"شاي"_s, u"قهوة"_s};
        QTest::newRow("cancelled") << false << QStringList{u"شاي"_s, u"برغر"_s, u"قهوة"_s};
    }
    void deleteAsksFirst() {
        QFETCH(bool, confirm);
        QFETCH(QStringList, left);
        Tab t;
        t.seed({{u"شاي"_s, 1}, {u"برغر"_s, 1}, {u"قهوة"_s, 1}});
        // Must come before the click, since the question is asked and answered while the click is
        // being handled.
        ConfirmDialog::setNextAnswer(confirm);
        clickIn(t.tab, u"orderDelete_1"_s);
        QCOMPARE(ConfirmDialog::lastMessage(), u"هل أنت متأكد من حذف طلب \"برغر\"؟"_s);
        QStringList names;
        for (const OrderItem& o : t.orders())
            names << o.name;
        // Comparing the names in order also shows that the right line went and the others kept
        // their places.
        QCOMPARE(names, left);
        auto* bar = t.window.findChild<MessageBar*>(u"messageBar"_s);
        if (confirm) {
            QVERIFY(bar);
            QCOMPARE(bar->text(), u"🗑️ تم حذف الطلب بنجاح"_s);
            QCOMPARE(bar->kind(), MessageBar::Kind::Error);
            QCOMPARE(t.label(u"ordersCount"_s), u"إجمالي الطلبات: 2"_s);
        } else {
            // A refused deletion leaves no message at all, not even a hidden bar.
            QVERIFY(!bar);
        }
    }

    void clockTicksDoNotRebuildTheList() {
        Tab t;
        t.seed({{u"شاي"_s, 1}});
        // The widget's address is the evidence: a rebuilt list would hold a new widget under the
        // same name.
        QWidget* line = t.line(0);
        t.f.state().startTimer(u"Pc 1"_s);
        t.f.state().tickSession(u"Pc 1"_s);
        QCOMPARE(t.line(0), line);
    }
};

QTEST_MAIN(TestOrdersTab)
#include "tst_orders_tab.moc"
