#include "core/preferences/preference_keys.h"
#include "core/storage/preferences.h"
#include "ui/app/window_manager.h"
#include "ui/app/window_placement.h"

#include <QWidget>
#include <QtTest>

#include <optional>

using namespace Qt::StringLiterals;

// Where the main window opens on screens of common sizes, and what it
// leaves for the next run.
class TestWindowPlacement final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void choose_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("stored"); // invalid: nothing stored
        QTest::addColumn<bool>("storedMaximized");
        QTest::addColumn<bool>("maximized");
        QTest::addColumn<QSize>("size");
        const QRect laptop(0, 0, 1366, 728); // 1366 x 768 less the task bar
        const QRect fullHd(0, 0, 1920, 1040);
        QTest::newRow("laptop, first run")
            << laptop << QSize() << false << true << QSize(1280, 688);
        QTest::newRow("full hd, first run")
            << fullHd << QSize() << false << false << QSize(1280, 800);
        QTest::newRow("full hd, remembered size")
            << fullHd << QSize(1000, 700) << false << false << QSize(1000, 700);
        QTest::newRow("full hd, remembered maximized")
            << fullHd << QSize(1000, 700) << true << true << QSize(1000, 700);
        QTest::newRow("laptop, size from a bigger screen")
            << laptop << QSize(1800, 1000) << false << true << QSize(1350, 688);
        QTest::newRow("second screen")
            << QRect(1920, 0, 1280, 984) << QSize() << false << true << QSize(1264, 800);
        QTest::newRow("too small to be a window")
            << fullHd << QSize(10, 10) << false << false << QSize(1280, 800);
        QTest::newRow("tiny screen")
            << QRect(0, 0, 800, 600) << QSize() << false << true << QSize(784, 560);
    }
    void choose() {
        QFETCH(QRect, available);
        QFETCH(QSize, stored);
        QFETCH(bool, storedMaximized);
        QFETCH(bool, maximized);
        QFETCH(QSize, size);
        const WindowPlacement p = WindowPlacement::choose(
            available, stored.isValid() ? std::optional<QSize>(stored) : std::nullopt,
            storedMaximized);
        QCOMPARE(p.maximized, maximized);
        QCOMPARE(p.geometry.size(), size);
        // The window and its frame lie inside the free area, whatever its state.
        QVERIFY(available.contains(p.geometry));
        QVERIFY(p.geometry.top() - available.top() >= WindowPlacement::frameAllowance.height() / 2);
        QVERIFY(p.minimum.width() <= p.geometry.width());
        QVERIFY(p.minimum.height() <= p.geometry.height());
    }

    void unreadableStoredValuesAreIgnored_data() {
        QTest::addColumn<qint64>("width");
        QTest::addColumn<qint64>("height");
        QTest::newRow("zero") << qint64(0) << qint64(0);
        QTest::newRow("negative") << qint64(-1200) << qint64(700);
        QTest::newRow("huge") << qint64(1) << (qint64(1) << 40);
        QTest::newRow("beyond int") << (qint64(1) << 33) << qint64(900);
    }
    void unreadableStoredValuesAreIgnored() {
        QFETCH(qint64, width);
        QFETCH(qint64, height);
        auto prefs = makeMemoryPreferences();
        prefs->setInt(prefkeys::windowWidth.key(), width);
        prefs->setInt(prefkeys::windowHeight.key(), height);
        const WindowPlacement p = WindowPlacement::fromPreferences(QRect(0, 0, 1920, 1040), *prefs);
        QCOMPARE(p.geometry.size(), WindowPlacement::usualSize);
        QVERIFY(!p.maximized);
    }

    // Closed while in full screen: the state before full screen is kept.
    void fullScreenRemembersTheStateBefore_data() {
        QTest::addColumn<bool>("maximized");
        QTest::newRow("maximized") << true;
        QTest::newRow("normal") << false;
    }
    void fullScreenRemembersTheStateBefore() {
        QFETCH(bool, maximized);
        auto prefs = makeMemoryPreferences();
        QWidget window;
        window.resize(640, 480);
        if (maximized)
            window.showMaximized();
        else
            window.show();
        QtWindowManager(&window).setFullScreen(true);
        QVERIFY(window.isFullScreen());
        WindowPlacement::remember(window, *prefs);
        QCOMPARE(prefs->getBool(prefkeys::windowMaximized.key()), std::optional<bool>(maximized));
        QCOMPARE(prefs->getInt(prefkeys::windowWidth.key()), std::optional<qint64>(640));
        QCOMPARE(prefs->getInt(prefkeys::windowHeight.key()), std::optional<qint64>(480));
    }
};

QTEST_MAIN(TestWindowPlacement)
#include "tst_window_placement.moc"
