// Renders the order dialog, the orders and control tabs and the direct-sale
// page to PNG files under build/artifacts/screens/ for a person to look at,
// and checks that no label or button text is cut off.
#include "support/modal_answer.h"
#include "support/screen_checks.h"
#include "support/test_support.h"
#include "ui/common/page_stack.h"
#include "ui/common/theme.h"
#include "ui/sessions/device_details.h"
#include "ui/sessions/direct_sale_tab.h"
#include "ui/sessions/orders_tab.h"
#include "ui/sessions/session_fixture.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;
using testsupport::clickIn;

class TestSessionsRender final : public QObject {
    Q_OBJECT

    static void save(QWidget& w, const QString& name) { QVERIFY(testsupport::saveScreen(w, name)); }

    // QVERIFY2 in a helper returns from the helper alone: the failure is recorded, but the calling
    // test goes on to its next picture.
    static void checkNothingClipped(QWidget& root, const QString& where) {
        const QString clipped = testsupport::firstClipped(root, where, {u"orderNote"_s});
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped));
    }

    // The first three values of a line are name, unit price and quantity, so the Arabia 2 lines
    // come to 3000 + 5000 + 7.5 before the priced note. The 2.5 price puts a fraction on the
    // screens, and the burger's long text gives the layout something to wrap.
    static void seed(AppState& s) {
        s.addOrders(u"Arabia 2"_s, {{u"شاي"_s, 1500, 2, {}, {}, {}},
                                    {u"برغر"_s, 5000, 1, {}, {}, u"بدون بصل مع صلصة حارة إضافية"_s},
                                    {u"بطاطا"_s, 2.5, 3, {}, {}, {}}});
        s.setNote(u"Arabia 2"_s, u"2 * 1000 بيبسي"_s);
        s.addOrders(u"البيع المباشر"_s,
                    {{u"قهوة"_s, 2500, 2, {}, {}, {}}, {u"بطاطا"_s, 2.5, 3, {}, {}, {}}});
    }

private Q_SLOTS:
    void render_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << true;
        QTest::newRow("light") << false;
    }
    // Runs once per row of render_data(). The look ends up in every file name, so the light run
    // does not overwrite the dark pictures. The steps build on each other: the order edits need
    // the seeded lines, and the empty orders tab comes after resetDevice().
    void render() {
        QFETCH(bool, dark);
        const QString look = dark ? u"dark"_s : u"light"_s;
        testsupport::SessionFixture f;
        Theme::apply(dark);
        seed(f.state());

        PageStack stack;
        stack.setLayoutDirection(Qt::RightToLeft);
        // A blank page lies underneath, so the details are not the only page of the stack.
        stack.push(new QWidget);
        auto* details = new DeviceDetails(f.ctx(), u"Arabia 2"_s);
        stack.push(details);
        stack.resize(1280, 800);
        stack.show();
        auto* tabs = details->findChild<QTabBar*>(u"deviceTabs"_s);
        tabs->setCurrentIndex(1);
        checkNothingClipped(stack, u"orders tab"_s);
        save(stack, u"sessions-orders-tab-"_s + look);

        clickIn(details->ordersTab(), u"orderEdit_1"_s);
        OrderDialog* edit = testsupport::openedDialog(details->ordersTab());
        QVERIFY(edit);
        testsupport::selectCategory(edit, u"مأكولات"_s);
        clickIn(edit, u"itemPlus_بطاطا"_s);
        QTest::qWait(30);
        checkNothingClipped(*edit, u"order dialog"_s);
        save(*edit, u"sessions-order-dialog-edit-"_s + look);
        // A changed basket asks before it is dropped; seen, then left.
        bool leaveSaved = false;
        // Must be armed before reject(): the question is modal and holds reject() until it is
        // answered, so nothing after that call could answer it. leaveSaved, checked afterwards,
        // also proves that the question came up.
        testsupport::onNextModal(u"confirmDialog"_s, [&](QWidget* d) {
            leaveSaved = testsupport::saveScreen(*d, u"sessions-order-dialog-leave-"_s + look);
            QTest::mouseClick(d->findChild<QPushButton*>(u"confirmAccept"_s), Qt::LeftButton);
        });
        edit->reject();
        QVERIFY(leaveSaved);
        // The dialog may go away only once the event loop runs, so this is retried instead of
        // checked once.
        QTRY_VERIFY(!testsupport::openedDialog(details->ordersTab()));

        clickIn(details->ordersTab(), u"addOrderButton"_s);
        OrderDialog* add = testsupport::openedDialog(details->ordersTab());
        QVERIFY(add);
        save(*add, u"sessions-order-dialog-empty-"_s + look);
        // Nothing was put in this basket, so it has to close without a question; no answer is
        // armed for one.
        add->reject();
        QTRY_VERIFY(!testsupport::openedDialog(details->ordersTab()));

        tabs->setCurrentIndex(2);
        checkNothingClipped(stack, u"control tab"_s);
        save(stack, u"sessions-control-tab-"_s + look);

        // The emptying question with the amount it would wipe below it.
        QString questionClipped;
        bool questionSaved = false;
        // The findings are carried out in variables and checked after the click, because a QVERIFY
        // inside the lambda would leave the lambda and not the test. Escape turns the question
        // down, so the device keeps its orders until resetDevice() below.
        testsupport::onNextModal(u"confirmDialog"_s, [&](QWidget* d) {
            QTest::qWait(30);
            questionClipped = testsupport::firstClipped(*d, u"empty device question"_s);
            questionSaved = testsupport::saveScreen(*d, u"sessions-empty-device-amount-"_s + look);
            QTest::keyClick(d, Qt::Key_Escape);
        });
        clickIn(details, u"emptyDeviceButton"_s);
        QVERIFY2(questionClipped.isEmpty(), qPrintable(questionClipped));
        QVERIFY(questionSaved);

        // Emptied through the state and not through the screen; the tab has to follow by itself
        // before the next picture.
        f.state().resetDevice(u"Arabia 2"_s);
        tabs->setCurrentIndex(1);
        save(stack, u"sessions-orders-tab-empty-"_s + look);

        QWidget page;
        page.setLayoutDirection(Qt::RightToLeft);
        auto* layout = new QVBoxLayout(&page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new DirectSaleTab(f.ctx(), &page));
        page.resize(1280, 700);
        page.show();
        checkNothingClipped(page, u"direct sale"_s);
        save(page, u"sessions-direct-sale-"_s + look);
    }

    // A basket longer than its panel: the list scrolls, the total stays.
    void orderDialogWithTenLines() {
        testsupport::SessionFixture f;
        Theme::apply(true);
        const QStringList names{
            u"شاي"_s,   u"شاي بالحليب"_s,      u"قهوة"_s,        u"برغر"_s, u"بطاطا"_s,
            u"نعناع"_s, u"نرگيلة (تفاحتين)"_s, u"عصير برتقال"_s, u"ماء"_s,  u"كيك شوكولاتة"_s};
        QList<OrderItem> lines;
        // Quantities run from 1 to 10 and add up to 55, and 55 * 1500 is the 82500 expected below.
        // A change to the list of names changes that sum.
        for (qsizetype i = 0; i < names.size(); ++i)
            lines.append({names.at(i), 1500.0, i + 1, {}, {}, {}});
        OrderDialog d(f.ctx(), lines, true, u"Pc 1"_s);
        d.show();
        testsupport::selectCategory(&d, u"أراكيل"_s);
        QTest::qWait(30);
        auto* total = d.findChild<QLabel*>(u"basketTotal"_s);
        // visibleRegion() is empty for a label that is hidden or lies outside what its parents
        // show, so this catches a total pushed out of the panel by the long list.
        QVERIFY(total && !total->visibleRegion().isEmpty());
        QCOMPARE(total->text(), u"82500 د.ع"_s);
        checkNothingClipped(d, u"order dialog, ten lines"_s);
        save(d, u"sessions-order-dialog-ten-lines-dark"_s);
    }
};

QTEST_MAIN(TestSessionsRender)
#include "tst_sessions_render.moc"
