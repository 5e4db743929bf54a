#include "core/journal/day_close.h"
#include "core/preferences/preference_keys.h"
#include "core/state/prepaid_keeper.h"
#include "core/storage/preferences.h"
#include "support/modal_answer.h"
#include "support/typing.h"
#include "ui/common/confirm_dialog.h"
#include "ui/common/message_bar.h"
#include "ui/grid/device_card.h"
#include "ui/grid/device_grid.h"
#include "ui/journal/journal_fixture.h"
#include "ui/sessions/control_tab.h"

#include <QLabel>
#include <QLineEdit>

using namespace Qt::StringLiterals;
using testsupport::clickIn;

namespace {

void play(AppState& s, const QString& name, int seconds) {
    for (int i = 0; i < seconds; ++i)
        s.tickSession(name);
}

QString text(const QWidget* root, const QString& name) {
    auto* l = root->findChild<QLabel*>(name);
    return l ? l->text() : u"<no "_s + name + u'>';
}

} // namespace

// Time sold up front through the device screen as a cashier does it: the
// dialog's amount or quick button, the countdown on the screen and on the
// grid's card beside what was paid, extensions, the end by the owner's rule,
// a move to another device, and the journal and day close counting each
// dinar once.
class TestPrepaidSessions final : public QObject {
    Q_OBJECT

    struct Screen : testsupport::DeviceScreen<testsupport::JournalFixture> {
        explicit Screen(const QString& name) : DeviceScreen(name) {
            grid = std::make_unique<DeviceGrid>(f.ctx(), DeviceType::Pc);
            grid->resize(1280, 800);
            grid->show();
        }
        AppState& s() const { return f.state(); }
        DeviceCard* card(const QString& name) const {
            return grid->findChild<DeviceCard*>(u"deviceCard:"_s + name);
        }
        QList<JournalEntry> day() const { return f.journal->openDay(); }
        std::unique_ptr<DeviceGrid> grid;
    };

    // Opens the dialog from the time tab and lets act fill it in.
    static void sell(Screen& sc, std::function<void(QWidget*)> act) {
        testsupport::onNextModal(u"prepaidDialog"_s, std::move(act));
        clickIn(sc.details, u"prepaidButton"_s);
    }
    static void typeInto(QWidget* dialog, const QString& field, const QString& keys) {
        auto* e = dialog->findChild<QLineEdit*>(field);
        QVERIFY2(e, qPrintable(field));
        QTest::mouseClick(e, Qt::LeftButton);
        testsupport::typeKeys(e, keys);
    }

private Q_SLOTS:
    void init() { ConfirmDialog::setNextAnswer(std::nullopt); }

    // "ألف دينار على Pc 1": typed with Arabic-Indic digits, shown as the
    // minutes it buys before the cashier confirms.
    void startWithAnAmount() {
        Screen sc(u"Pc 1"_s);
        QCOMPARE(sc.details->findChild<QPushButton*>(u"prepaidButton"_s)->text(),
                 u"وقت مدفوع مسبقاً"_s);
        QString summary;
        sell(sc, [&](QWidget* d) {
            QCOMPARE(text(d, u"prepaidRate"_s), u"سعر الساعة: 1500 د.ع"_s);
            typeInto(d, u"prepaidAmount"_s, u"١٠٠٠"_s);
            summary = text(d, u"prepaidSummary"_s);
            clickIn(d, u"prepaidConfirm"_s);
        });
        QCOMPARE(summary, u"40 دقيقة بـ 1000 د.ع"_s);
        AppState& s = sc.s();
        QVERIFY(s.isRunning(u"Pc 1"_s));
        QCOMPARE(s.prepaidTimeLeft(u"Pc 1"_s), 2400);
        const QList<JournalEntry> day = sc.day();
        QCOMPARE(day.size(), 1);
        QCOMPARE(day.first().type, JournalEntry::Type::Prepaid);
        QCOMPARE(day.first().action, u"start"_s);
        QCOMPARE(day.first().playSeconds, 2400);
        QCOMPARE(day.first().total, 1000.0);

        QCOMPARE(text(sc.details, u"elapsedLabel"_s), u"40:00"_s);
        QCOMPARE(text(sc.details, u"prepaidLine"_s),
                 u"متبقٍ | اللعب: 00:00 | المدفوع: 1000 دينار"_s);
        play(s, u"Pc 1"_s, 754);
        QCOMPARE(text(sc.details, u"elapsedLabel"_s), u"27:26"_s);
        QCOMPARE(text(sc.details, u"priceLabel"_s), u"0 دينار"_s);
        DeviceCard* card = sc.card(u"Pc 1"_s);
        QVERIFY(card->isBusy());
        QVERIFY(card->isPrepaid());
        QCOMPARE(card->sessionClock(), u"27:26"_s);
        QCOMPARE(card->sessionAmount(), u"مدفوع 1000 د.ع"_s);
        QCOMPARE(sc.details->findChild<QPushButton*>(u"prepaidButton"_s)->text(), u"تمديد الوقت"_s);
    }

    // Nothing is sold for an amount that buys no second, or with nothing chosen.
    void nothingSoldForNothing() {
        Screen sc(u"Pc 2"_s);
        QString error;
        sell(sc, [&](QWidget* d) {
            clickIn(d, u"prepaidConfirm"_s);
            error = text(d, u"prepaidError"_s);
            typeInto(d, u"prepaidMinutes"_s, u"99999999999999999999"_s);
            clickIn(d, u"prepaidConfirm"_s);
            QTest::keyClick(d, Qt::Key_Escape);
        });
        QCOMPARE(error, u"اختر وقتاً أو مبلغاً"_s);
        QVERIFY(!sc.s().isRunning(u"Pc 2"_s));
        QVERIFY(sc.day().isEmpty());
    }

    // The end with the clock stopped, an extension from the quick button that
    // runs it again, and the bill of the emptied device charging nothing more.
    void endStopsThenExtensionAndEmpty() {
        Screen sc(u"Pc 3"_s);
        AppState& s = sc.s();
        sell(sc, [&](QWidget* d) {
            clickIn(d, u"prepaidQuick30"_s);
            clickIn(d, u"prepaidConfirm"_s);
        });
        QCOMPARE(s.prepaidTimeLeft(u"Pc 3"_s), 1800);
        play(s, u"Pc 3"_s, 1800);
        QVERIFY(!s.isRunning(u"Pc 3"_s));
        QCOMPARE(text(sc.details, u"statusLabel"_s), u"متوقف"_s);
        QCOMPARE(text(sc.details, u"prepaidLine"_s),
                 u"انتهى الوقت المدفوع | اللعب: 30:00 | المدفوع: 750 دينار"_s);
        QString summary;
        sell(sc, [&](QWidget* d) {
            clickIn(d, u"prepaidQuick60"_s);
            summary = text(d, u"prepaidSummary"_s);
            clickIn(d, u"prepaidConfirm"_s);
        });
        QCOMPARE(summary, u"1 ساعة بـ 1500 د.ع"_s);
        QVERIFY(s.isRunning(u"Pc 3"_s));
        QCOMPARE(text(sc.details, u"elapsedLabel"_s), u"01:00:00"_s);
        play(s, u"Pc 3"_s, 600); // left early: what was paid stays paid
        ConfirmDialog::setNextAnswer(true);
        clickIn(sc.details, u"emptyDeviceButton"_s);
        QVERIFY(!s.prepaid(u"Pc 3"_s));
        const QList<JournalEntry> day = sc.day();
        QCOMPARE(day.size(), 3);
        QCOMPARE(day.at(1).action, u"extend"_s);
        QCOMPARE(day.at(2).type, JournalEntry::Type::Session);
        QCOMPARE(day.at(2).playSeconds, 2400);
        QCOMPARE(day.at(2).prepaidSeconds, 2400);
        QCOMPARE(day.at(2).playPrice, 0.0);
        const DayCloseFigures f = DayClose::openDay(*sc.f.journal);
        QCOMPARE(f.totals.takings(), 2250.0);
        QCOMPARE(f.totals.kind(u"Pc"_s).prepaidIncome, 2250.0);
        QCOMPARE(f.totals.kind(u"Pc"_s).playIncome, 0.0);
    }

    // With the owner's rule "open", play goes on past the end at the
    // device's rate, billed when the customer leaves.
    void endGoesOnAsOpenTime() {
        Screen sc(u"Pc 4"_s);
        AppState& s = sc.s();
        s.setPrepaidRules(PrepaidRules{true, 5});
        sell(sc, [&](QWidget* d) {
            typeInto(d, u"prepaidMinutes"_s, u"30"_s);
            clickIn(d, u"prepaidConfirm"_s);
        });
        play(s, u"Pc 4"_s, 1800 + 1200);
        QVERIFY(s.isRunning(u"Pc 4"_s));
        QCOMPARE(text(sc.details, u"priceLabel"_s), u"500 دينار"_s);
        QCOMPARE(sc.card(u"Pc 4"_s)->sessionClock(), u"50:00"_s);
        QCOMPARE(sc.card(u"Pc 4"_s)->sessionAmount(), u"مدفوع 750 د.ع + 500 د.ع"_s);
        ConfirmDialog::setNextAnswer(true);
        clickIn(sc.details, u"emptyDeviceButton"_s);
        const DayCloseFigures f = DayClose::openDay(*sc.f.journal);
        QCOMPARE(f.totals.takings(), 1250.0);
        QCOMPARE(f.totals.kind(u"Pc"_s).playIncome, 500.0);
        QCOMPARE(f.totals.kind(u"Pc"_s).openSeconds(), 1200);
    }

    // A customer who changes seats takes the time left along.
    void transferCarriesTheTimeLeft() {
        Screen sc(u"Pc 5"_s);
        AppState& s = sc.s();
        sell(sc, [&](QWidget* d) {
            clickIn(d, u"prepaidQuick120"_s);
            clickIn(d, u"prepaidConfirm"_s);
        });
        play(s, u"Pc 5"_s, 300);
        sc.details->findChild<QTabBar*>(u"deviceTabs"_s)->setCurrentIndex(2);
        auto* tab = sc.details->findChild<ControlTab*>();
        clickIn(tab, u"transferButton"_s);
        auto* dialog = tab->findChild<QDialog*>(u"transferDialog"_s);
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        ConfirmDialog::setNextAnswer(true);
        clickIn(dialog, u"transferTarget_Pc 6"_s);
        QTRY_COMPARE(sc.stack.top(), sc.below);
        QVERIFY(!s.prepaid(u"Pc 5"_s));
        QCOMPARE(s.prepaidTimeLeft(u"Pc 6"_s), 7200 - 300);
        QCOMPARE(sc.card(u"Pc 6"_s)->sessionClock(), u"01:55:00"_s);
        QCOMPARE(sc.card(u"Pc 6"_s)->sessionAmount(), u"مدفوع 3000 د.ع"_s);
        QVERIFY(!sc.card(u"Pc 5"_s)->isBusy());
    }

    // The paid time is kept beside the state and read back at start.
    void keptForTheNextStart() {
        LoungeData stored;
        QString kept;
        {
            Screen sc(u"Pc 7"_s);
            PrepaidKeeper keeper(sc.s(), Preferences::instance());
            sell(sc, [&](QWidget* d) {
                clickIn(d, u"prepaidQuick60"_s);
                clickIn(d, u"prepaidConfirm"_s);
            });
            play(sc.s(), u"Pc 7"_s, 61);
            stored = sc.s().data();
            kept = prefkeys::prepaidSessions.read(Preferences::instance());
        }
        QVERIFY(!kept.isEmpty());
        // The next start: its own preferences holding what was kept, the
        // state loaded, then the keeper made.
        Screen sc(u"Pc 7"_s);
        prefkeys::prepaidSessions.write(Preferences::instance(), kept);
        sc.s().replaceData(stored);
        sc.s().restartRunningClocks();
        PrepaidKeeper keeper(sc.s(), Preferences::instance());
        QCOMPARE(sc.s().prepaidTimeLeft(u"Pc 7"_s), 3600 - 61);
        QCOMPARE(text(sc.details, u"elapsedLabel"_s), u"58:59"_s);
        QCOMPARE(sc.card(u"Pc 7"_s)->sessionClock(), u"58:59"_s);
    }
};

QTEST_MAIN(TestPrepaidSessions)
#include "tst_prepaid_sessions.moc"
