#include "support/ui_fixture.h"
#include "ui/app/home_screen.h"
#include "ui/app/window_manager.h"
#include "ui/common/message_bar.h"
#include "ui/common/page_stack.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>
#include <QtTest>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

class RecordingWindowManager final : public WindowManager {
public:
    void setFullScreen(bool on) override {
        if (fail)
            throw std::runtime_error("boom");
        calls.append(on);
    }
    QList<bool> calls;
    bool fail = false;
};

} // namespace

class TestHomeScreen final : public QObject {
    Q_OBJECT

    struct Home {
        testsupport::UiFixture f;
        QWidget window;
        HomeScreen* home = nullptr;
        RecordingWindowManager wm;
        explicit Home(bool show = true) {
            auto* layout = new QVBoxLayout(&window);
            layout->setContentsMargins(0, 0, 0, 0);
            home = new HomeScreen(f.ctx(), &window);
            layout->addWidget(home);
            home->setWindowManager(&wm);
            window.resize(1280, 800);
            if (show)
                this->show();
        }
        void show() {
            window.show();
            QApplication::setActiveWindow(&window);
            home->setFocus();
        }
    };

private Q_SLOTS:
    // The first frame waits only for the shown tab; the other pages follow once
    // it is painted, the reservations page (and its reminders) among them.
    void onlyTheShownPageBeforeTheFirstFrame() {
        Home h(false);
        HomeScreen* home = h.home;
        auto* pages = home->findChild<QStackedWidget*>(u"homePages"_s);
        QVERIFY(pages->widget(0)->findChild<QWidget*>(u"deviceCard:Pc 1"_s));
        for (int i = 1; i < HomeScreen::kTabCount; ++i)
            QCOMPARE(pages->widget(i)->children().size(), 0);
        QVERIFY(!home->findChild<QTimer*>(u"reservationReminderTimer"_s));

        h.show();
        QVERIFY(QTest::qWaitForWindowExposed(&h.window));
        QTRY_VERIFY(home->findChild<QTimer*>(u"reservationReminderTimer"_s));
        QTRY_VERIFY(pages->widget(4)->children().size() > 0);
        QCOMPARE(pages->count(), HomeScreen::kTabCount);
        QCOMPARE(pages->currentIndex(), 0);
        QVERIFY(pages->widget(1)->findChild<QWidget*>(u"deviceCard:Arabia 1"_s));
        QVERIFY(pages->widget(2)->findChild<QWidget*>(u"deviceCard:Table 1"_s));
        // Made once: asking again gives the same page.
        QCOMPARE(home->page(3), pages->widget(3));
    }

    void digitsAndBackspaceMoveTabs_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("clicks");
        QTest::newRow("1") << 2 << int(Qt::Key_1) << 0 << 1;
        QTest::newRow("2") << 0 << int(Qt::Key_2) << 1 << 1;
        QTest::newRow("3") << 0 << int(Qt::Key_3) << 2 << 1;
        QTest::newRow("4") << 0 << int(Qt::Key_4) << 3 << 1;
        QTest::newRow("5 does nothing") << 1 << int(Qt::Key_5) << 1 << 0;
        QTest::newRow("backspace on 0 wraps to Direct") << 0 << int(Qt::Key_Backspace) << 4 << 1;
        QTest::newRow("backspace on 3") << 3 << int(Qt::Key_Backspace) << 2 << 1;
        QTest::newRow("letter does nothing") << 2 << int(Qt::Key_A) << 2 << 0;
    }
    void digitsAndBackspaceMoveTabs() {
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(int, expected);
        QFETCH(int, clicks);
        Home h;
        h.home->_goToTab(start);
        h.f.played.clear();
        QTest::keyClick(h.home, Qt::Key(key));
        QCOMPARE(h.home->currentTab(), expected);
        QCOMPARE(h.home->findChild<QTabBar*>(u"homeTabs"_s)->currentIndex(), expected);
        QCOMPARE(h.home->findChild<QStackedWidget*>(u"homePages"_s)->currentIndex(), expected);
        QCOMPARE(h.f.played.count(u":/assets/sounds/click.mp3"_s), clicks);
    }

    void digitInTextFieldStaysInTheField() {
        Home h;
        h.home->_goToTab(3);
        auto* field = new QLineEdit(h.home->page(3));
        field->show();
        field->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), field);
        QTest::keyClick(field, Qt::Key_2, Qt::NoModifier);
        QCOMPARE(field->text(), u"2"_s);
        QCOMPARE(h.home->currentTab(), 3);
        QTest::keyClick(field, Qt::Key_Backspace);
        QCOMPARE(field->text(), QString());
        QCOMPARE(h.home->currentTab(), 3);
        // F11 still works from the field.
        QTest::keyClick(field, Qt::Key_F11);
        QTRY_COMPARE(h.wm.calls, QList<bool>{true});
    }

    void tappingTabSelectsIt() {
        Home h;
        auto* tabs = h.home->findChild<QTabBar*>(u"homeTabs"_s);
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(2).center());
        QCOMPARE(h.home->currentTab(), 2);
        QCOMPARE(h.home->findChild<QStackedWidget*>(u"homePages"_s)->currentIndex(), 2);
        QCOMPARE(tabs->tabText(0), u"PC"_s);
        QCOMPARE(tabs->tabText(4), u"Direct"_s);
    }

    void pagesStayAlive() {
        Home h;
        QPointer<QWidget> direct = h.home->page(4);
        h.home->_goToTab(4);
        h.home->_goToTab(0);
        QVERIFY(direct);
        QCOMPARE(h.home->page(4), direct.data());
    }

    void f11TwiceWithinHalfSecondTogglesOnce() {
        Home h;
        QTest::keyClick(h.home, Qt::Key_F11);
        QTest::qWait(100);
        QVERIFY(h.home->isToggling());
        QTest::keyClick(h.home, Qt::Key_F11);
        QTRY_COMPARE(h.wm.calls, QList<bool>{true});
        QTest::qWait(100);
        QCOMPARE(h.wm.calls, QList<bool>{true});
        QVERIFY(h.home->isFullScreen());
        auto* button = h.home->findChild<QPushButton*>(u"fullScreenButton"_s);
        QCOMPARE(button->text(), u"خروج"_s);
        QCOMPARE(button->toolTip(), u"الخروج من الشاشة الكاملة (F11)"_s);
        auto* bar = h.window.findChild<MessageBar*>(u"messageBar"_s);
        QVERIFY(bar);
        QCOMPARE(bar->text(), u"🖥️ الشاشة الكاملة مُفعلة"_s);
        QCOMPARE(bar->kind(), MessageBar::Kind::Success);
        // After the guard has run out, F11 leaves full screen.
        QTRY_VERIFY(!h.home->isToggling());
        QTest::keyClick(h.home, Qt::Key_F11);
        QTRY_COMPARE(h.wm.calls, (QList<bool>{true, false}));
        QCOMPARE(button->text(), u"ملء الشاشة"_s);
        QCOMPARE(button->toolTip(), u"الشاشة الكاملة (F11)"_s);
        QCOMPARE(bar->text(), u"🪟 النافذة العادية مُفعلة"_s);
        QCOMPARE(bar->kind(), MessageBar::Kind::Info);
    }

    void failedFullScreenRestoresState() {
        Home h;
        h.wm.fail = true;
        QTest::mouseClick(h.home->findChild<QPushButton*>(u"fullScreenButton"_s), Qt::LeftButton);
        auto* bar = h.window.findChild<MessageBar*>(u"messageBar"_s);
        QTRY_VERIFY(bar = h.window.findChild<MessageBar*>(u"messageBar"_s));
        QCOMPARE(bar->text(), u"⚠️ خطأ في الشاشة الكاملة: boom"_s);
        QCOMPARE(bar->kind(), MessageBar::Kind::Error);
        QVERIFY(!h.home->isFullScreen());
        QCOMPARE(h.home->findChild<QPushButton*>(u"fullScreenButton"_s)->text(), u"ملء الشاشة"_s);
    }

    // Through the real window manager, one instance per change as the home
    // screen makes them: a maximized window comes back maximized.
    void leavingFullScreenRestoresTheWindowState_data() {
        QTest::addColumn<bool>("maximized");
        QTest::newRow("maximized") << true;
        QTest::newRow("normal") << false;
    }
    void leavingFullScreenRestoresTheWindowState() {
        QFETCH(bool, maximized);
        QWidget window;
        window.resize(640, 480);
        if (maximized)
            window.showMaximized();
        else
            window.showNormal();
        QCOMPARE(window.isMaximized(), maximized);
        QtWindowManager(&window).setFullScreen(true);
        QVERIFY(window.isFullScreen());
        QtWindowManager(&window).setFullScreen(false);
        QVERIFY(!window.isFullScreen());
        QCOMPARE(window.isMaximized(), maximized);
    }

    void f11BackFromFullScreenKeepsMaximized() {
        testsupport::UiFixture f;
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* home = new HomeScreen(f.ctx(), &window);
        layout->addWidget(home);
        window.showMaximized();
        QApplication::setActiveWindow(&window);
        home->setFocus();
        QTest::keyClick(home, Qt::Key_F11);
        QTRY_VERIFY(window.isFullScreen());
        QTRY_VERIFY(!home->isToggling());
        QTest::keyClick(home, Qt::Key_F11);
        QTRY_VERIFY(!window.isFullScreen());
        QVERIFY(window.isMaximized());
    }

    // Back from a device screen, then one click too many in the same corner:
    // that corner of the home header is not the full-screen button.
    void oneBackTooManyDoesNotGoFullScreen_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1366x768") << QSize(1366, 768);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }
    void oneBackTooManyDoesNotGoFullScreen() {
        QFETCH(QSize, size);
        testsupport::UiFixture f;
        RecordingWindowManager wm;
        QWidget window;
        window.setLayoutDirection(Qt::RightToLeft);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* stack = new PageStack(&window);
        layout->addWidget(stack);
        auto* home = new HomeScreen(f.ctx());
        home->setWindowManager(&wm);
        stack->push(home);
        window.resize(size);
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* card = home->findChild<QWidget*>(u"deviceCard:Pc 1"_s);
        QTRY_VERIFY(card && card->isVisible());
        QTest::mouseClick(card, Qt::LeftButton);
        QTRY_VERIFY(stack->top() != home);
        auto* back = stack->top()->findChild<QPushButton*>(u"backButton"_s);
        QVERIFY(back);
        const QPoint at = back->mapTo(&window, back->rect().center());
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at);
        QTRY_COMPARE(stack->top(), home);
        QTest::qWait(20);
        QWidget* under = window.childAt(at);
        for (QWidget* w = under; w; w = w->parentWidget())
            QVERIFY2(w->objectName() != u"fullScreenButton"_s, "full screen under the back arrow");
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, at);
        QTest::qWait(100);
        QVERIFY(wm.calls.isEmpty());
        QVERIFY(!home->isFullScreen());
    }

    void headerTexts() {
        Home h;
        auto* settings = h.home->findChild<QPushButton*>(u"settingsButton"_s);
        QCOMPARE(settings->text(), u"إعدادات"_s);
        QCOMPARE(settings->toolTip(), u"الإعدادات"_s);
        QVERIFY(h.home->findChild<QWidget*>(u"onlineChip"_s)->isVisible());
        QTest::mouseClick(settings, Qt::LeftButton); // no page stack here: must not fail
    }
};

QTEST_MAIN(TestHomeScreen)
#include "tst_home_screen.moc"
