#include "core/state/app_state.h"
#include "core/storage/box/box_store.h"
#include "core/storage/data_persistence_manager.h"
#include "core/storage/preferences.h"
#include "core/storage/state_store.h"
#include "core/storage/storage_health.h"
#include "support/ui_fixture.h"
#include "ui/app/my_app.h"
#include "ui/common/saving_stopped_bar.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/mount.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// The window of the real state, saving to a small disk that fills: the red
// bar comes while no save reaches the disk and goes with the first that does.
class TestSavingStoppedBar final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void barStaysWhileTheDiskIsFull() {
        if (::geteuid() != 0)
            QSKIP("a small tmpfs needs root");
        QTemporaryDir tmp;
        const QByteArray mountPoint = QFile::encodeName(tmp.path());
        QCOMPARE(::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=2m,mode=0700"), 0);
        const auto unmount = qScopeGuard([&] { ::umount2(mountPoint.constData(), MNT_DETACH); });

        testsupport::UiFixture f;
        auto prefs = makeFilePreferences(tmp.filePath(u"preferences.json"_s));
        DataPersistenceManager dpm(tmp.path(), prefs.get());
        BoxStore boxes;
        boxes.init(tmp.filePath(u"safe_data_5"_s));
        AppState state(std::make_unique<StateStore>(dpm, boxes, prefs.get()));
        state.setSessionTimersEnabled(false);
        AppContext ctx = f.ctx().with(state);
        MyApp window(ctx);
        window.resize(1200, 800);
        window.show();
        auto* bar = window.findChild<SavingStoppedBar*>(u"savingStoppedBar"_s);
        QVERIFY(bar);

        QFuture<void> saved = state.storage()._saveToPrefs();
        QTRY_VERIFY(saved.isFinished());
        QVERIFY(!bar->isVisible());

        {
            QFile filler(tmp.filePath(u"filler"_s));
            QVERIFY(filler.open(QIODevice::WriteOnly));
            const QByteArray block(4096, 'f');
            while (filler.write(block) > 0 && filler.flush()) {
            }
        }
        state.addDebt(u"أبو حسين (الطاولة ٣)"_s, 12500.0);
        saved = state.storage()._saveToPrefs();
        QTRY_VERIFY(saved.isFinished());
        QTRY_VERIFY(bar->isVisible());
        QVERIFY(bar->text().startsWith(u"تعذر حفظ البيانات: "_s));
        QVERIFY(bar->text().contains(u"آخر حفظ ناجح: "_s));
        // Not the cashier's to close while saving has stopped.
        QVERIFY(!bar->findChild<QPushButton*>(u"savingNoticeDismiss"_s)->isVisible());

        QVERIFY(QFile::remove(tmp.filePath(u"filler"_s)));
        saved = state.storage()._saveToPrefs();
        QTRY_VERIFY(saved.isFinished());
        QTRY_VERIFY(!bar->isVisible());
        state.dispose();
    }

    // A notice found at start (an incomplete copy) shows until closed.
    void startNoticeIsClosedByTheCashier() {
        StorageHealth health;
        // In a shown window, as in the program: the bar hides itself.
        QWidget window;
        auto* bar = new SavingStoppedBar(health, &window);
        window.show();
        QVERIFY(!bar->isVisible());
        health.setNotice(u"تعذر نسخ بعض بيانات التشغيل السابق"_s);
        QVERIFY(bar->isVisible());
        auto* close = bar->findChild<QPushButton*>(u"savingNoticeDismiss"_s);
        QVERIFY(close && close->isVisible());
        QTest::mouseClick(close, Qt::LeftButton);
        QVERIFY(!bar->isVisible());
    }
};

QTEST_MAIN(TestSavingStoppedBar)
#include "tst_saving_stopped_bar.moc"
