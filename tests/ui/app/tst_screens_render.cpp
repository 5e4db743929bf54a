// Renders the main screens in both looks and two window sizes to PNG files
// under build/artifacts/screens/ for a person to look at, and checks that no
// text of a label or button is cut off.
#include "support/screen_checks.h"
#include "support/test_support.h"
#include "support/ui_fixture.h"
#include "ui/app/home_screen.h"
#include "ui/app/login_screen.h"
#include "ui/common/message_bar.h"
#include "ui/common/page_stack.h"
#include "ui/grid/busy_pulse.h"
#include "ui/grid/device_card.h"
#include "ui/sessions/device_details.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QVBoxLayout>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestScreensRender final : public QObject {
    Q_OBJECT

    static void busyLounge(AppState& s) {
        s.startTimer(u"Pc 1"_s);
        for (int i = 0; i < 3725; ++i)
            s.tickSession(u"Pc 1"_s);
        s.setNote(u"Pc 4"_s, u"زبون دائم"_s);
        s.startTimer(u"Arabia 2"_s);
        for (int i = 0; i < 5400; ++i)
            s.tickSession(u"Arabia 2"_s);
        s.setMode(u"Arabia 2"_s, u"multi"_s);
        s.setCustomerCount(u"Arabia 2"_s, 4);
        s.setNote(u"Arabia 2"_s, u"طلب ماء بارد\nيدفع نقداً"_s);
        s.startTimer(u"Table 3"_s);
        // A renamed device, playing, with orders: its name, clock and charge on the card.
        s.renameDevice(u"Pc 6"_s, u"Pc كبار الزوار"_s);
        s.startTimer(u"Pc كبار الزوار"_s);
        for (int i = 0; i < 2 * 3600 + 754; ++i)
            s.tickSession(u"Pc كبار الزوار"_s);
        OrderItem cola;
        cola.name = u"كولا"_s;
        cola.price = 1000.0;
        cola.quantity = 3;
        s.addOrders(u"Pc كبار الزوار"_s, {cola});
        s.addOrders(u"Pc 9"_s, {cola});
        for (int i = 10; i <= 14; ++i) {
            s.startTimer(u"Pc "_s + QString::number(i));
            for (int k = 0; k < 97 * i; ++k)
                s.tickSession(u"Pc "_s + QString::number(i));
        }
        s.stopTimer(u"Pc 12"_s); // stopped with an order: its clock shows paused
        s.addOrders(u"Pc 12"_s, {cola});
        // Paused with time alone: still owes it, so not free.
        s.startTimer(u"Pc 2"_s);
        for (int i = 0; i < 3 * 60 + 54; ++i)
            s.tickSession(u"Pc 2"_s);
        s.stopTimer(u"Pc 2"_s);
    }

    static void save(QWidget& w, const QString& name) { QVERIFY(testsupport::saveScreen(w, name)); }

    static void checkNothingClipped(QWidget& root, const QString& where) {
        const QString clipped = testsupport::firstClipped(root, where);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped));
    }

private Q_SLOTS:
    void render_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QSize>("size");
        for (const bool dark : {true, false})
            for (const QSize size : {QSize(1280, 800), QSize(1366, 768), QSize(1920, 1080)})
                QTest::addRow("%s-%dx%d", dark ? "dark" : "light", size.width(), size.height())
                    << dark << size;
    }
    void render() {
        QFETCH(bool, dark);
        QFETCH(QSize, size);
        testsupport::UiFixture f;
        Theme::apply(dark);
        busyLounge(*f.state);
        const QString suffix = QString(u"-"_s + (dark ? u"dark"_s : u"light"_s) + u"-"_s +
                                       QString::number(size.width()));

        {
            QWidget window;
            window.setLayoutDirection(Qt::RightToLeft);
            auto* stack = new PageStack(&window);
            auto* layout = new QVBoxLayout(&window);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(stack);
            auto* login = new LoginScreen(*f.auth);
            stack->push(login);
            window.resize(size);
            window.show();
            checkNothingClipped(window, u"login"_s);
            save(window, u"login"_s + suffix);
        }

        QWidget window;
        window.setLayoutDirection(Qt::RightToLeft);
        auto* stack = new PageStack(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(stack);
        auto* home = new HomeScreen(f.ctx());
        stack->push(home);
        window.resize(size);
        window.show();
        const std::array<QString, 3> pages{u"grid-pc"_s, u"grid-arabia"_s, u"grid-table"_s};
        for (int i = 0; i < 3; ++i) {
            home->_goToTab(i);
            // The busy mark at the top of its pulse, so the picture shows it.
            f.pulse->hold(1.0);

            checkNothingClipped(window, pages[static_cast<size_t>(i)]);
            save(window, pages[static_cast<size_t>(i)] + suffix);
        }

        for (const QString& device : {u"Arabia 2"_s, u"Pc 1"_s}) {
            auto* details = new DeviceDetails(f.ctx(), device);
            stack->push(details);
            QTest::qWait(20);
            checkNothingClipped(window, device);
            save(window, QString(u"device-"_s + QString(device).replace(u' ', u'-') + suffix));
            stack->pop(details);
        }
        MessageBar::show(home, u"اسم المستخدم أو كلمة المرور غير صحيحة"_s, MessageBar::Kind::Error);
        save(window, u"message-bar"_s + suffix);
    }
};

QTEST_MAIN(TestScreensRender)
#include "tst_screens_render.moc"
