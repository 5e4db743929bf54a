// The settings hub used from the home screen the way a cashier does: clicks
// on what is on screen, keys typed into whatever holds the focus.
#include "core/storage/data_persistence_manager.h"
#include "core/storage/preferences.h"
#include "support/modal_answer.h"
#include "support/typing.h"
#include "support/ui_fixture.h"
#include "ui/app/home_screen.h"
#include "ui/app/login_screen.h"
#include "ui/app/my_app.h"
#include "ui/app/start_gate.h"
#include "ui/common/icon_tab_bar.h"
#include "ui/common/page_stack.h"
#include "ui/common/result_dialog.h"
#include "ui/common/toggle_switch.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestSettingsFlow final : public QObject {
    Q_OBJECT

    struct Lounge {
        testsupport::UiFixture f;
        QTemporaryDir dir;
        DataPersistenceManager persistence{dir.path(), &Preferences::instance()};
        std::unique_ptr<MyApp> app;

        Lounge() {
            f.auth->login(u"ali"_s);
            AppContext ctx = f.ctx().with(persistence);
            app = std::make_unique<MyApp>(ctx);
            app->show();
            QApplication::setActiveWindow(app.get());
        }
        PageStack* stack() const { return app->pages(); }
        QWidget* top() const { return stack()->top(); }
        HomeScreen* home() const {
            auto* gate = qobject_cast<StartGate*>(stack()->widget(0));
            return gate ? qobject_cast<HomeScreen*>(gate->content()) : nullptr;
        }
        QWidget* find(const QString& name) const {
            QWidget* w = top()->findChild<QWidget*>(name);
            if (!w)
                qWarning() << "not on screen:" << name;
            return w;
        }
        void click(const QString& name) const {
            QWidget* w = find(name);
            QVERIFY2(w, qPrintable(name));
            QVERIFY2(w->isVisible(), qPrintable(name));
            // A click on the window makes it active again after a dialog.
            QApplication::setActiveWindow(app.get());
            QTest::mouseClick(w, Qt::LeftButton);
        }
        // Click into a field, select what it holds and type over it.
        void typeInto(const QString& name, const QString& text) const {
            click(name);
            QWidget* focused = QApplication::focusWidget();
            QCOMPARE(focused ? focused->objectName() : QString(), name);
            QTest::keyClick(focused, Qt::Key_A, Qt::ControlModifier);
            testsupport::typeKeys(focused, text);
        }
        void clickTab(const QString& bar, int index) const {
            auto* tabs = top()->findChild<IconTabBar*>(bar);
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(index).center());
            QCOMPARE(tabs->currentIndex(), index);
        }
        // The outcome dialog of the page on top: check it and press "موافق".
        void confirmResult(const QString& message) const {
            QTRY_VERIFY(top()->findChild<ResultDialog*>());
            auto* d = top()->findChild<ResultDialog*>();
            QCOMPARE(d->message(), message);
            QCOMPARE(d->kind(), ResultDialog::Kind::Success);
            QPointer<ResultDialog> closing(d);
            QTest::mouseClick(d->findChild<QPushButton*>(u"resultOk"_s), Qt::LeftButton);
            QTRY_VERIFY(!closing);
        }
        void openSettings() const {
            QTRY_VERIFY(home());
            QTest::mouseClick(home()->findChild<QPushButton*>(u"settingsButton"_s), Qt::LeftButton);
            QCOMPARE(top()->objectName(), u"settingsScreen"_s);
        }
    };

private Q_SLOTS:
    void consolePricesReachTheNextBill() {
        Lounge l;
        l.openSettings();
        l.click(u"settingsCard_prices"_s);
        QCOMPARE(l.top()->objectName(), u"pricesSettingsScreen"_s);
        l.clickTab(u"pricesTabs"_s, 1);
        l.typeInto(u"singlePrice_Arabia 1"_s, u"2,750"_s);
        l.typeInto(u"multiPrice_Arabia 1"_s, u"4500"_s);
        l.click(u"savePricesButton"_s);
        l.confirmResult(
            u"تم حفظ الأسعار بنجاح!\nسيتم تطبيق الأسعار الجديدة على الحسابات القادمة."_s);
        QCOMPARE(l.top()->objectName(), u"settingsScreen"_s);

        // Two hours of play on Arabia 1, priced in each mode as its bill prices them.
        const AppState& s = *l.f.state;
        const auto played = std::chrono::duration_cast<AppState::Micros>(std::chrono::hours(2));
        QCOMPARE(s.calculatePrice(u"Arabia 1"_s, played, u"single"_s), 5500.0);
        QCOMPARE(s.calculatePrice(u"Arabia 1"_s, played, u"multi"_s), 9000.0);
        // Another console keeps its price.
        QCOMPARE(s.calculatePrice(u"Arabia 2"_s, played, u"single"_s), 4000.0);

        l.click(u"backButton"_s);
        QCOMPARE(l.top(), l.stack()->widget(0));
    }

    void addRenameAndDeleteADevice() {
        Lounge l;
        l.openSettings();
        l.click(u"settingsCard_devices"_s);
        l.click(u"typeSegment_PC"_s);
        QCOMPARE(qobject_cast<QLabel*>(l.find(u"nextDevicePreview"_s))->text(), u"Pc 17"_s);
        l.click(u"addDeviceButton"_s);
        l.confirmResult(u"تم إضافة الجهاز بنجاح: Pc 17"_s);

        // Back on the home screen the PC grid shows it.
        l.click(u"backButton"_s);
        l.click(u"backButton"_s);
        QCOMPARE(l.top(), l.stack()->widget(0));
        QVERIFY(l.home()->page(0)->findChild<QWidget*>(u"deviceCard:Pc 17"_s));

        l.openSettings();
        l.click(u"settingsCard_devices"_s);
        l.click(u"editDevice_Pc 17"_s);
        // The rest of the name is selected in the focused field: type over it.
        testsupport::typeKeys(QApplication::focusWidget(), u"VIP"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        l.confirmResult(u"تم تعديل اسم الجهاز بنجاح"_s);
        QVERIFY(l.f.state->getDevicesByType(u"PC"_s).contains(u"Pc VIP"_s));

        answerNextQuestionLater();
        l.click(u"deleteDevice_Pc VIP"_s);
        l.confirmResult(u"تم حذف الجهاز بنجاح"_s);
        QVERIFY(!l.f.state->getDevicesByType(u"PC"_s).contains(u"Pc VIP"_s));
        QVERIFY(!l.find(u"deviceCard_Pc VIP"_s));

        l.click(u"backButton"_s);
        l.click(u"backButton"_s);
        QTRY_VERIFY(!l.home()->page(0)->findChild<QWidget*>(u"deviceCard:Pc VIP"_s));
        QVERIFY(!l.home()->page(0)->findChild<QWidget*>(u"deviceCard:Pc 17"_s));
    }

    void cleanBackupsAndSwitchSound() {
        Lounge l;
        for (const char* name : {"emergency_backup_1000.json", "emergency_backup_2000.json",
                                 "emergency_backup_3000.json"}) {
            QFile file(l.dir.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("{\"timestamp\":1,\"data\":{}}");
        }
        l.openSettings();
        l.click(u"settingsCard_backup"_s);
        QTRY_VERIFY(l.find(u"backupFileCount"_s));
        QCOMPARE(qobject_cast<QLabel*>(l.find(u"backupFileCount"_s))->text(), u"3"_s);
        l.click(u"keepOneButton"_s);
        QCOMPARE(QDir(l.dir.path()).entryList(QDir::Files),
                 QStringList{u"emergency_backup_3000.json"_s});
        QTRY_COMPARE(qobject_cast<QLabel*>(l.find(u"backupFileCount"_s))->text(), u"1"_s);
        answerNextQuestionLater(u"confirmAccept"_s);
        l.click(u"deleteAllBackupsButton"_s);
        QVERIFY(QDir(l.dir.path()).entryList(QDir::Files).isEmpty());
        l.click(u"backButton"_s);

        const auto clicks = [&l] { return l.f.played.count(u":/assets/sounds/click.mp3"_s); };
        const auto before = clicks();
        l.click(u"soundSwitch"_s);
        QVERIFY(!l.f.sound->soundEnabled());
        QCOMPARE(Preferences::instance().getBool(u"sound_enabled"_s), std::optional<bool>(false));
        l.click(u"soundSwitch"_s);
        QVERIFY(l.f.sound->soundEnabled());
        QCOMPARE(Preferences::instance().getBool(u"sound_enabled"_s), std::optional<bool>(true));
        QCOMPARE(clicks() - before, 1);
    }

    void logoutReturnsToTheLoginScreen() {
        Lounge l;
        l.openSettings();
        answerNextQuestionLater(u"confirmCancel"_s);
        l.click(u"logoutButton"_s);
        QVERIFY(l.f.auth->isLoggedIn());
        QCOMPARE(l.top()->objectName(), u"settingsScreen"_s);

        answerNextQuestionLater(u"confirmAccept"_s);
        l.click(u"logoutButton"_s);
        QVERIFY(!l.f.auth->isLoggedIn());
        QCOMPARE(l.stack()->depth(), 1);
        auto* gate = qobject_cast<StartGate*>(l.top());
        QVERIFY(gate);
        QTRY_VERIFY(qobject_cast<LoginScreen*>(gate->content()));
        // The old pages are gone, not just hidden.
        QTRY_VERIFY(!l.app->findChild<QWidget*>(u"settingsScreen"_s));
        QTRY_VERIFY(!l.app->findChild<QWidget*>(u"homeScreen"_s));
    }

private:
    // The next yes/no question is answered with the button of that name.
    static void answerNextQuestionLater(const QString& button = u"confirmAccept"_s) {
        testsupport::answerNextModal(u"confirmDialog"_s, button);
    }
};

QTEST_MAIN(TestSettingsFlow)
#include "tst_settings_flow.moc"
