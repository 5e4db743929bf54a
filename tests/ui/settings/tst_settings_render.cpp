// Renders the settings hub, its editors and the about dialog in both looks at
// 1280x800 to build/artifacts/screens/ for a person to look at, and checks
// that no text of a label or button is cut off.
#include "core/storage/data_persistence_manager.h"
#include "core/storage/preferences.h"
#include "support/screen_checks.h"
#include "support/ui_fixture.h"
#include "ui/common/icon_tab_bar.h"
#include "ui/common/page_stack.h"
#include "ui/devices/device_management_screen.h"
#include "ui/settings/about_dialog.h"
#include "ui/settings/prices_settings_screen.h"
#include "ui/settings/settings_screen.h"
#include "ui/storage/backup_management_screen.h"

#include <QFile>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestSettingsRender final : public QObject {
    Q_OBJECT

    static void check(QWidget& root, const QString& name) {
        QTest::qWait(50); // let the layout settle
        const QString clipped = testsupport::firstClipped(root, name);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped));
        QVERIFY(testsupport::saveScreen(root, name));
    }

private Q_SLOTS:
    void render_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << true;
        QTest::newRow("light") << false;
    }
    void render() {
        QFETCH(bool, dark);
        testsupport::UiFixture f;
        Theme::apply(dark);
        const QString suffix = dark ? u"-dark"_s : u"-light"_s;
        AppState& s = *f.state;
        s.startTimer(u"Pc 2"_s);
        s.addOrders(u"Arabia 3"_s, {OrderItem{u"نرگيلة (تفاحتين)"_s, 5000, 1, {}, {}, {}}});
        s.addDevice(u"Arabia VIP (كبار)"_s, u"PS4"_s);
        s.updatePs4Prices(u"Arabia 1"_s, 2500, 4000);

        QTemporaryDir dir;
        for (const char* name :
             {"emergency_backup_1765800000000.json", "emergency_backup_1765803600000.json"}) {
            QFile file(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray(300000, ' '));
        }
        DataPersistenceManager persistence(dir.path(), &Preferences::instance());
        AppContext ctx = f.ctx().with(persistence);

        QWidget window;
        window.setLayoutDirection(Qt::RightToLeft);
        auto* stack = new PageStack(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(stack);
        auto* hub = new SettingsScreen(ctx);
        stack->push(hub);
        window.resize(1280, 800);
        window.show();
        check(window, u"settings-hub"_s + suffix);

        auto* prices = new PricesSettingsScreen(ctx);
        stack->push(prices);
        check(window, u"settings-prices-pc"_s + suffix);
        prices->findChild<IconTabBar*>(u"pricesTabs"_s)->setCurrentIndex(1);
        check(window, u"settings-prices-consoles"_s + suffix);
        stack->pop(prices);

        auto* devices = new DeviceManagementScreen(ctx);
        stack->push(devices);
        check(window, u"settings-devices"_s + suffix);
        devices->_editDevice(u"Arabia VIP (كبار)"_s);
        check(window, u"settings-devices-edit"_s + suffix);
        stack->pop(devices);

        auto* backups = new BackupManagementScreen(ctx);
        stack->push(backups);
        QTRY_VERIFY(!backups->isLoading());
        check(window, u"settings-backups"_s + suffix);
        stack->pop(backups);

        hub->_showAboutDialog();
        auto* about = hub->findChild<AboutDialog*>();
        QVERIFY(about);
        QTRY_VERIFY(about->isVisible());
        check(*about, u"settings-about"_s + suffix);
        about->close();
    }
};

QTEST_MAIN(TestSettingsRender)
#include "tst_settings_render.moc"
