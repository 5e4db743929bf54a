#include "support/ui_fixture.h"
#include "ui/app/home_screen.h"
#include "ui/app/login_screen.h"
#include "ui/app/my_app.h"
#include "ui/app/start_gate.h"
#include "ui/common/page_stack.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestMyApp final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void startsDarkWithTheStartGate() {
        testsupport::UiFixture f;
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
        f.state->dataForStore().isDarkMode = false;
        f.state->notifyChanged();
        QVERIFY(!Theme::current().dark);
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
};

QTEST_MAIN(TestMyApp)
#include "tst_my_app.moc"
