/*
 * Runs the main window on a fixture's state and checks its start page, theme, keys, opening size
 * and the question before closing. The page stack starts with a StartGate, whose content becomes
 * the login or the home screen once the event loop has run, so tests wait for it. The theme and
 * Preferences::instance() are shared by the whole process: a test sets the theme it needs, and a
 * second MyApp in the same test stands for the next run of the program. The answer to a dialog
 * must be set up before the close() that opens it.
 */
#include "support/modal_answer.h"
#include "support/ui_fixture.h"
#include "ui/app/home_screen.h"
#include "ui/app/login_screen.h"
#include "ui/app/my_app.h"
#include "ui/app/start_gate.h"
#include "ui/app/window_manager.h"
#include "ui/common/confirm_dialog.h"
#include "ui/common/page_stack.h"
#include "ui/grid/device_card.h"
#include "ui/sessions/device_details.h"

#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Writes down full screen requests instead of carrying them out. As a list it also shows repeats:
// {true} means one request, to switch on.
class RecordingWindowManager final : public WindowManager {
public:
    void setFullScreen(bool on) override { calls.append(on); }
    QList<bool> calls;
};

// The home screen the remembered login leads to, in a shown and active window.
HomeScreen* openHome(MyApp& app) {
    app.show();
    app.activateWindow();
    // Keyboard focus needs an active window, so the tests that send keys cannot go on without
    // this. Null is returned here, and also when no home screen comes within the loop's 100 waits
    // of 10 ms, about one second.
    if (!QTest::qWaitForWindowActive(&app))
        return nullptr;
    // If the top page is not a StartGate, gate is null; the loop then runs to its end and null is
    // returned.
    auto* gate = qobject_cast<StartGate*>(app.pages()->top());
    HomeScreen* home = nullptr;
    for (int i = 0; i < 100 && !home; ++i) {
        QTest::qWait(10);
        home = gate ? qobject_cast<HomeScreen*>(gate->content()) : nullptr;
    }
    return home;
}

} // namespace

class TestMyApp final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startsDarkWithTheStartGate() {
        testsupport::UiFixture f;
        // Set to light first, so that finding it dark below proves the window changed it and that
        // it was not left over from before.
        Theme::apply(false);
        MyApp app(f.ctx());
        QCOMPARE(app.windowTitle(), u"VELTRA GAMING"_s);
        QVERIFY(Theme::current().dark); // nothing stored: dark
        QCOMPARE(app.pages()->depth(), 1);
        auto* gate = qobject_cast<StartGate*>(app.pages()->top());
        QVERIFY(gate);
        app.show();
        QTRY_VERIFY(qobject_cast<LoginScreen*>(gate->content()));
    }

    void followsTheStoredTheme() {
        testsupport::UiFixture f;
        MyApp app(f.ctx());
        app.show();
        // Written straight into the data; notifyChanged() is the step that tells the window. The
        // checks follow without a wait, so the theme has to be applied within that call.
        f.state->dataForStore().isDarkMode = false;
        f.state->notifyChanged();
        QVERIFY(!Theme::current().dark);
        // Looks at the application's palette as well, because a changed Theme::current() alone
        // would not recolour plain widgets.
        QCOMPARE(QApplication::palette().color(QPalette::Window), Theme::lightTheme().page);
        f.state->dataForStore().isDarkMode = true;
        f.state->notifyChanged();
        QVERIFY(Theme::current().dark);
    }

    void rememberedLoginOpensHome() {
        testsupport::UiFixture f;
        f.auth->login(u"ali"_s);
        MyApp app(f.ctx());
        app.show();
        auto* gate = qobject_cast<StartGate*>(app.pages()->top());
        QTRY_VERIFY(qobject_cast<HomeScreen*>(gate->content()));
    }

    // Keys go where a person's keys go: to whatever holds the focus in the
    // window after a device screen was opened with a click and closed again.
    void shortcutsWorkAfterADeviceScreenRoundTrip() {
        testsupport::UiFixture f;
        f.auth->login(u"ali"_s);
        MyApp app(f.ctx());
        HomeScreen* home = openHome(app);
        QVERIFY(home);
        RecordingWindowManager wm;
        // Put in place before any key is sent, so F11 reaches the recorder.
        home->setWindowManager(&wm);
        // Kept to recognise the way back: the device screen is closed once this page is on top
        // again.
        QWidget* gate = app.pages()->top();

        // Two round trips: the second shows that the cards still take clicks after a return.
        for (const QString& name : {u"Pc 3"_s, u"Pc 7"_s}) {
            auto* card = home->findChild<DeviceCard*>(u"deviceCard:"_s + name);
            QVERIFY(card);
            QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
            DeviceDetails* details = nullptr;
            // The macro repeats the whole expression, assignment included, so details is set by
            // the try that succeeds.
            QTRY_VERIFY(details = qobject_cast<DeviceDetails*>(app.pages()->top()));
            QCOMPARE(details->deviceName(), name);
            QTest::mouseClick(details->findChild<QPushButton*>(u"backButton"_s), Qt::LeftButton);
            QTRY_COMPARE(app.pages()->top(), gate);
        }

        // Focus may come back only after some turns of the event loop. It is asked for anew before
        // each key, since a key that changes the tab can move it.
        QTRY_VERIFY(QApplication::focusWidget());
        // Tabs are counted from 0, so key 2 leads to index 1, and Backspace then returns to index
        // 0.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_2);
        QCOMPARE(home->currentTab(), 1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
        QCOMPARE(home->currentTab(), 0);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F11);
        QTRY_COMPARE(wm.calls, QList<bool>{true});
    }

    // The offscreen screen is 800 x 600, smaller than the window's usual size.
    void opensWithinTheAvailableArea() {
        testsupport::UiFixture f;
        MyApp app(f.ctx());
        app.show();
        const QRect available = app.screen()->availableGeometry();
        QVERIFY(app.minimumWidth() <= available.width());
        QVERIFY(app.minimumHeight() <= available.height());
        // The geometry has to lie inside the area only if the window is not maximized.
        QVERIFY2(app.isMaximized() || available.contains(app.geometry()),
                 qPrintable(u"%1x%2"_s.arg(app.width()).arg(app.height())));
        // A screen that does not hold the usual size gets a maximized window
        // whose normal size still fits.
        QVERIFY(app.isMaximized());
        QVERIFY(available.contains(app.normalGeometry()));
    }

    // Size and maximized state come back on the next run. The offscreen
    // screen is small, so the first run opens maximized.
    void remembersSizeAndMaximizedState() {
        testsupport::UiFixture f;
        Preferences& prefs = Preferences::instance();
        // Taken in the first run and compared in the two later ones. Each block below is one run:
        // its window is destroyed at the closing brace.
        QSize normal;
        {
            MyApp app(f.ctx());
            app.show();
            QVERIFY(app.isMaximized());
            normal = app.normalGeometry().size();
            app.close();
        }
        // The stored size is the normal one, not that of the maximized window; otherwise leaving
        // the maximized state on the next run would change nothing.
        QCOMPARE(prefs.getBool(u"window_maximized"_s), std::optional<bool>(true));
        QCOMPARE(prefs.getInt(u"window_width"_s), std::optional<qint64>(normal.width()));
        QCOMPARE(prefs.getInt(u"window_height"_s), std::optional<qint64>(normal.height()));
        {
            MyApp app(f.ctx());
            app.show();
            QVERIFY(app.isMaximized());
            QCOMPARE(app.normalGeometry().size(), normal);
            // Leaves the maximized state before closing, so the third run must open as a normal
            // window. The small screen does not force it to be maximized this time, because the
            // remembered size already fits.
            app.showNormal();
            app.close();
        }
        QCOMPARE(prefs.getBool(u"window_maximized"_s), std::optional<bool>(false));
        {
            MyApp app(f.ctx());
            app.show();
            QVERIFY(!app.isMaximized());
            QCOMPARE(app.size(), normal);
            QVERIFY(app.screen()->availableGeometry().contains(app.geometry()));
        }
    }
    // Closing the window while clocks run asks first, naming how many; a
    // "no" keeps the program open with its clocks; no clock, no question.
    void quittingWithRunningClocksAsksFirst() {
        testsupport::UiFixture f;
        f.auth->login(u"ali"_s);
        MyApp app(f.ctx());
        QVERIFY(openHome(app));
        AppState& s = *f.state;
        // One device of each kind, so the count has to cover the whole lounge and not a single
        // tab.
        s.startTimer(u"Pc 1"_s);
        s.startTimer(u"Arabia 3"_s);
        s.startTimer(u"Table 2"_s);

        QString asked;
        // Registered before close(), which does not return until the dialog is answered. The
        // message is copied out because the dialog is gone when the checks run.
        testsupport::onNextModal(u"confirmDialog"_s, [&asked](QWidget* dialog) {
            asked = dialog->findChild<QLabel*>(u"confirmMessage"_s)->text();
            QTest::mouseClick(dialog->findChild<QPushButton*>(u"confirmCancel"_s), Qt::LeftButton);
        });
        // close() returns false when the window refuses; the three clocks must run on after that.
        QVERIFY(!app.close());
        QVERIFY(asked.contains(u"3 أجهزة"_s));
        QVERIFY(app.isVisible());
        QCOMPARE(s.runningClocks().size(), 3);

        // With one clock stopped, two are left. Arabic has a dual form, so the text names two
        // devices in one word without a digit.
        s.stopTimer(u"Arabia 3"_s);
        testsupport::onNextModal(u"confirmDialog"_s, [&asked](QWidget* dialog) {
            asked = dialog->findChild<QLabel*>(u"confirmMessage"_s)->text();
            QTest::mouseClick(dialog->findChild<QPushButton*>(u"confirmAccept"_s), Qt::LeftButton);
        });
        QVERIFY(app.close());
        QVERIFY(asked.contains(u"جهازين"_s));
        QVERIFY(!app.isVisible());

        // Nothing running: it closes without a word.
        s.stopTimer(u"Pc 1"_s);
        s.stopTimer(u"Table 2"_s);
        MyApp again(f.ctx());
        again.show();
        // The answer is static, shared by all dialogs of the process. It is not used up when no
        // dialog opens, so it is cleared afterwards to keep it from answering a later one.
        ConfirmDialog::setNextAnswer(false); // would refuse, were anything asked
        QVERIFY(again.close());
        ConfirmDialog::setNextAnswer(std::nullopt);
    }

    void runningClocksQuestionNamesTheCount_data() {
        QTest::addColumn<int>("running");
        QTest::addColumn<QString>("named");
        // The rows stand where the Arabic wording changes: one and two are words without a digit,
        // 3 and 10 take the plural, 11 and 100 the singular form for larger numbers.
        QTest::newRow("1") << 1 << u"على جهاز واحد."_s;
        QTest::newRow("2") << 2 << u"على جهازين."_s;
        QTest::newRow("3") << 3 << u"على 3 أجهزة."_s;
        QTest::newRow("10") << 10 << u"على 10 أجهزة."_s;
        QTest::newRow("11") << 11 << u"على 11 جهازاً."_s;
        QTest::newRow("100") << 100 << u"على 100 جهازاً."_s;
    }
    void runningClocksQuestionNamesTheCount() {
        QFETCH(int, running);
        QFETCH(QString, named);
        // The expected piece starts with the word before the number and ends with the full stop,
        // so "3" cannot be found inside "13".
        QVERIFY2(MyApp::runningClocksQuestion(running).contains(named),
                 qPrintable(MyApp::runningClocksQuestion(running)));
    }
};

QTEST_MAIN(TestMyApp)
#include "tst_my_app.moc"
