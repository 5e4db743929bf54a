#include "finance_fixture.h"

#include "core/printing/receipt_header.h"
#include "core/storage/box/box_store.h"
#include "core/storage/data_persistence_manager.h"
#include "core/storage/state_store.h"
#include "core/storage/storage_health.h"
#include "ui/common/confirm_dialog.h"
#include "ui/common/result_dialog.h"
#include "ui/finance/debts_screen.h"
#include "ui/finance/financial_reports_screen.h"
#include "ui/settings/lounge_info_dialog.h"
#include "ui/settings/prices_settings_screen.h"

#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <sys/mount.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace testsupport;

// A screen tells the cashier a change is saved only when the save behind it
// reached the disk: on a full disk the message says it was not, and why.
class TestSavedMessage final : public QObject {
    Q_OBJECT

    // The real state store and its preferences on a 2 MB disk of their own.
    struct FullDisk {
        FullDisk() {
            const QByteArray at = QFile::encodeName(tmp.path());
            mounted = ::mount("tmpfs", at.constData(), "tmpfs", 0, "size=2m,mode=0700") == 0;
            if (!mounted)
                return;
            prefs = makeFilePreferences(tmp.filePath(u"preferences.json"_s));
            dpm = std::make_unique<DataPersistenceManager>(tmp.path(), prefs.get());
            boxes.init(tmp.filePath(u"safe_data_1"_s));
            state =
                std::make_unique<AppState>(std::make_unique<StateStore>(*dpm, boxes, prefs.get()));
            state->setSessionTimersEnabled(false);
            ctx = std::make_unique<AppContext>(f.ctx().with(*state));
            setNow(financeNow());
            stack.setLayoutDirection(Qt::RightToLeft);
            stack.push(new QWidget);
            stack.resize(1280, 800);
            stack.show();
        }
        ~FullDisk() {
            LocalDateTime::setNowSourceForTesting({});
            if (!mounted)
                return;
            state->dispose();
            stack.close();
            ::umount2(QFile::encodeName(tmp.path()).constData(), MNT_DETACH);
        }
        // The first save of the state, on a disk with room.
        void savedOnce() const {
            QFuture<void> saved = state->storage()._saveToPrefs();
            QTRY_VERIFY(saved.isFinished());
            QVERIFY(!StorageHealth::instance().savingStopped());
        }
        void fill() const {
            QFile filler(tmp.filePath(u"filler"_s));
            QVERIFY(filler.open(QIODevice::WriteOnly));
            const QByteArray block(4096, 'f');
            while (filler.write(block) > 0 && filler.flush()) {
            }
        }
        void makeRoom() const { QVERIFY(QFile::remove(tmp.filePath(u"filler"_s))); }
        template <typename Screen> Screen* open() {
            auto* screen = new Screen(*ctx);
            stack.push(screen);
            return screen;
        }

        QTemporaryDir tmp;
        bool mounted = false;
        UiFixture f;
        std::unique_ptr<Preferences> prefs;
        std::unique_ptr<DataPersistenceManager> dpm;
        BoxStore boxes;
        std::unique_ptr<AppState> state;
        std::unique_ptr<AppContext> ctx;
        PageStack stack;
    };

    // The bar's text once one is shown ("" before).
    static QString barText(const QWidget* w) {
        const MessageBar* bar = barIn(w);
        return bar ? bar->text() : QString();
    }

    // The red text of a save that did not reach the disk, never the success text.
    static void saysNotSaved(const QWidget* screen) {
        QTRY_VERIFY(!barText(screen).isEmpty());
        QVERIFY2(barText(screen).startsWith(u"تعذر حفظ البيانات: "_s), qPrintable(barText(screen)));
        QCOMPARE(barIn(screen)->kind(), MessageBar::Kind::Error);
        QVERIFY(!barText(screen).contains(u"بنجاح"_s));
    }

    static QDialog* waitForDialog(const QWidget* root, const QString& name) {
        QDialog* d = nullptr;
        [&] { QTRY_VERIFY((d = dialogNamed(root, name))); }();
        return d;
    }

private Q_SLOTS:
    void init() { ConfirmDialog::setNextAnswer(std::nullopt); }

    void debtOnAFullDiskIsNotCalledSaved() {
        if (::geteuid() != 0)
            QSKIP("a small tmpfs needs root");
        FullDisk disk;
        QVERIFY(disk.mounted);
        disk.savedOnce();
        auto* screen = disk.open<DebtsScreen>();

        disk.fill();
        press(screen, u"addDebtButton"_s);
        QDialog* d = waitForDialog(screen, u"debtDialog"_s);
        QVERIFY(d);
        QTRY_VERIFY(QApplication::focusWidget() == d->findChild<QLineEdit*>(u"debtName"_s));
        type(u"أبو حسين (الطاولة ٣)"_s);
        key(Qt::Key_Return);
        type(u"12500"_s);
        key(Qt::Key_Return);
        QTRY_VERIFY(!dialogNamed(screen, u"debtDialog"_s));
        // Kept in the running program, and the cashier is told it is not on disk.
        QCOMPARE(disk.state->debts().size(), 1);
        saysNotSaved(screen);
        if (QTest::currentTestFailed())
            return;

        // Room again: the next change is saved, and says so.
        disk.makeRoom();
        ConfirmDialog::setNextAnswer(true);
        press(screen, u"debtDelete_0"_s);
        QTRY_COMPARE(barText(screen), u"تم حذف دين \"أبو حسين (الطاولة ٣)\" بنجاح"_s);
        QCOMPARE(barIn(screen)->kind(), MessageBar::Kind::Warning);
    }

    void expenseOnAFullDiskIsNotCalledSaved() {
        if (::geteuid() != 0)
            QSKIP("a small tmpfs needs root");
        FullDisk disk;
        QVERIFY(disk.mounted);
        disk.savedOnce();
        auto* screen = disk.open<FinancialReportsScreen>();
        disk.fill();
        tap(screen, u"monthlyExpensesCard"_s);
        QDialog* monthly = waitForDialog(screen, u"monthlyExpensesDialog"_s);
        QVERIFY(monthly);
        press(monthly, u"monthlyEmptyAdd"_s);
        QDialog* d = waitForDialog(screen, u"expenseDialog"_s);
        QVERIFY(d);
        QTRY_VERIFY(QApplication::focusWidget() == d->findChild<QLineEdit*>(u"expenseType"_s));
        type(u"كهرباء"_s);
        key(Qt::Key_Return);
        type(u"750"_s);
        press(d, u"expenseSave"_s);
        QTRY_VERIFY(!dialogNamed(screen, u"expenseDialog"_s));
        QCOMPARE(disk.state->todayExpenses().size(), 1);
        saysNotSaved(screen);
        if (QTest::currentTestFailed())
            return;
    }

    // The lounge's name is a preference: a write that fails keeps the dialog
    // open with the reason, and the settings hub (which speaks only when the
    // dialog is accepted) claims nothing.
    void loungeInfoOnAFullDiskStaysOpen() {
        if (::geteuid() != 0)
            QSKIP("a small tmpfs needs root");
        FullDisk disk;
        QVERIFY(disk.mounted);
        disk.savedOnce();
        disk.fill();
        LoungeInfoDialog dialog(*disk.prefs, &disk.stack);
        dialog.open();
        auto* name = dialog.findChild<QLineEdit*>(u"loungeNameField"_s);
        QTest::mouseClick(name, Qt::LeftButton);
        QTRY_VERIFY(name->hasFocus());
        name->selectAll();
        type(u"صالة \"النجوم\"، الكرادة"_s);
        press(&dialog, u"loungeInfoSave"_s);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(barIn(&dialog)->text(), u"تعذر حفظ بيانات الصالة"_s);
        QCOMPARE(barIn(&dialog)->kind(), MessageBar::Kind::Error);

        // With room again the same press saves and closes.
        disk.makeRoom();
        press(&dialog, u"loungeInfoSave"_s);
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(ReceiptHeader::from(*disk.prefs).name, u"صالة \"النجوم\"، الكرادة"_s);
        QCOMPARE(ReceiptHeader::from(*makeFilePreferences(disk.tmp.filePath(u"preferences.json"_s)))
                     .name,
                 u"صالة \"النجوم\"، الكرادة"_s);
    }

    // In memory too, the message follows the saving's health, not the change.
    void memoryStoreWhileSavingHasStopped() {
        FinancePage<DebtsScreen> p;
        p.state().addDebt(u"سيف"_s, 300);
        p.open();
        StorageHealth::instance().reportFailed(u"القرص ممتلئ"_s);
        const auto healthy = qScopeGuard([] { StorageHealth::instance().reportSaved(); });
        ConfirmDialog::setNextAnswer(true);
        press(p.screen, u"debtDelete_0"_s);
        QTRY_COMPARE(barText(p.screen), u"تعذر حفظ البيانات: القرص ممتلئ"_s);
        QCOMPARE(barIn(p.screen)->kind(), MessageBar::Kind::Error);
        QVERIFY(p.state().debts().isEmpty());
    }

    // The hourly prices: while saving has stopped, the screen says the prices
    // were not saved instead of its success dialog, and stays open.
    void pricesWhileSavingHasStopped() {
        FinancePage<PricesSettingsScreen> p;
        p.open();
        StorageHealth::instance().reportFailed(u"القرص ممتلئ"_s);
        const auto healthy = qScopeGuard([] { StorageHealth::instance().reportSaved(); });
        press(p.screen, u"savePricesButton"_s);
        ResultDialog* shown = nullptr;
        QTRY_VERIFY((shown = p.screen->findChild<ResultDialog*>(u"resultDialog"_s)));
        QCOMPARE(shown->kind(), ResultDialog::Kind::Error);
        QCOMPARE(shown->message(), u"تعذر حفظ الأسعار: القرص ممتلئ"_s);
        QTest::mouseClick(shown->findChild<QPushButton*>(u"resultOk"_s), Qt::LeftButton);
        QCOMPARE(p.stack.top(), p.screen);
    }
};

QTEST_MAIN(TestSavedMessage)
#include "tst_saved_message.moc"
