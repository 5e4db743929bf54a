#include "core/journal/day_close.h"
#include "core/preferences/preference_keys.h"
#include "core/state/prepaid_keeper.h"
#include "core/storage/preferences.h"
#include "support/modal_answer.h"
#include "support/typing.h"
#include "ui/app/home_screen.h"
#include "ui/common/confirm_dialog.h"
#include "ui/common/message_bar.h"
#include "ui/common/page_stack.h"
#include "ui/common/toggle_switch.h"
#include "ui/grid/device_card.h"
#include "ui/grid/device_grid.h"
#include "ui/journal/journal_fixture.h"
#include "ui/sessions/closed_time_dialog.h"
#include "ui/sessions/control_tab.h"
#include "ui/sessions/device_details.h"
#include "ui/settings/prices_settings_screen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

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

    // The cashier is told without a clock to watch: at the owner's lead and
    // at the end, a sound cue, a bar naming the device and the card in
    // colour, and the list of such devices one click from the home screen.
    void alertsAtTheLeadAndTheEnd() {
        testsupport::JournalFixture f;
        PageStack stack;
        auto* home = new HomeScreen(f.ctx());
        stack.push(home);
        stack.resize(1280, 800);
        stack.show();
        AppState& s = f.state();
        QStringList& played = f.session.ui.played;
        auto* card = home->findChild<DeviceCard*>(u"deviceCard:Pc 1"_s);
        QVERIFY(card);
        QTest::mouseClick(card, Qt::LeftButton);
        QTRY_VERIFY(qobject_cast<DeviceDetails*>(stack.top()));
        testsupport::onNextModal(u"prepaidDialog"_s, [](QWidget* d) {
            typeInto(d, u"prepaidAmount"_s, u"٧٥٠"_s);
            clickIn(d, u"prepaidConfirm"_s);
        });
        clickIn(stack.top(), u"prepaidButton"_s);
        QCOMPARE(s.prepaidTimeLeft(u"Pc 1"_s), 1800);
        auto* button = home->findChild<QPushButton*>(u"timeEndingButton"_s);
        QVERIFY(button);
        QVERIFY(!button->isVisibleTo(home));
        played.clear();

        play(s, u"Pc 1"_s, 1800 - 300 - 1);
        QVERIFY(played.isEmpty());
        QCOMPARE(card->alert(), DeviceCard::Alert::None);
        play(s, u"Pc 1"_s, 1);
        QCOMPARE(played, QStringList{u":/assets/sounds/time_ending.mp3"_s});
        auto* bar = stack.findChild<MessageBar*>(u"messageBar"_s);
        QVERIFY(bar);
        QCOMPARE(bar->text(), u"⏳ الوقت المدفوع على Pc 1 ينتهي بعد 5 دقائق"_s);
        QCOMPARE(bar->kind(), MessageBar::Kind::Warning);
        QVERIFY(button->isVisibleTo(home));
        QCOMPARE(button->text(), u"الوقت ينتهي (1)"_s);
        // Back on the grid the card is in colour.
        clickIn(stack.top(), u"backButton"_s);
        QTRY_COMPARE(stack.top(), home);
        QCOMPARE(card->alert(), DeviceCard::Alert::Ending);
        QCOMPARE(card->markWord(), u"ينتهي"_s);

        play(s, u"Pc 1"_s, 300);
        QCOMPARE(played, (QStringList{u":/assets/sounds/time_ending.mp3"_s,
                                      u":/assets/sounds/time_ending.mp3"_s}));
        QCOMPARE(stack.findChild<MessageBar*>(u"messageBar"_s)->text(),
                 u"⏰ انتهى الوقت المدفوع على Pc 1، توقف الوقت"_s);
        QCOMPARE(card->alert(), DeviceCard::Alert::Ended);
        QCOMPARE(card->markWord(), u"انتهى"_s);
        QVERIFY(!s.isRunning(u"Pc 1"_s));
        // The cards pulse with the grid's shared pulse: no card has a timer.
        for (DeviceCard* c : home->findChildren<DeviceCard*>())
            QVERIFY(c->findChildren<QTimer*>().isEmpty());
        // Nothing more is said while the device waits.
        play(s, u"Pc 1"_s, 60);
        QCOMPARE(played.size(), 2);

        QString row;
        testsupport::onNextModal(u"timeEndingDialog"_s, [&](QWidget* d) {
            auto* b = d->findChild<QPushButton*>(u"timeEndingRow:Pc 1"_s);
            QVERIFY(b);
            row = b->text();
            QTest::mouseClick(b, Qt::LeftButton);
        });
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(row, u"Pc 1 - انتهى"_s);
        QTRY_VERIFY(qobject_cast<DeviceDetails*>(stack.top()));
        QCOMPARE(stack.top()->findChild<QLabel*>(u"deviceTitle"_s)->text(), u"Pc 1"_s);
        // Extended, the alert is gone.
        testsupport::onNextModal(u"prepaidDialog"_s, [](QWidget* d) {
            clickIn(d, u"prepaidQuick30"_s);
            clickIn(d, u"prepaidConfirm"_s);
        });
        clickIn(stack.top(), u"prepaidButton"_s);
        QTRY_VERIFY(!button->isVisibleTo(home));
        clickIn(stack.top(), u"backButton"_s);
        QTRY_COMPARE(stack.top(), home);
        QCOMPARE(card->alert(), DeviceCard::Alert::None);
    }

    // A restart with the program closed for 55 minutes: the closed-time
    // question says the time counts against the paid time; added, it brings
    // the device within the lead, and the alert is there at once.
    void restartWithClosedTime() {
        LoungeData stored;
        QString kept;
        {
            Screen sc(u"Pc 8"_s);
            PrepaidKeeper keeper(sc.s(), Preferences::instance());
            sell(sc, [&](QWidget* d) {
                clickIn(d, u"prepaidQuick60"_s);
                clickIn(d, u"prepaidConfirm"_s);
            });
            play(sc.s(), u"Pc 8"_s, 120);
            stored = sc.s().data();
            kept = prefkeys::prepaidSessions.read(Preferences::instance());
        }
        Screen sc(u"Pc 8"_s);
        prefkeys::prepaidSessions.write(Preferences::instance(), kept);
        sc.s().replaceData(stored);
        sc.s().restartRunningClocks();
        PrepaidKeeper keeper(sc.s(), Preferences::instance());
        auto* alerter = new HomeScreen(sc.f.ctx());
        sc.stack.push(alerter);
        const LocalDateTime now(2025, 3, 14, 20, 0);
        ClosedTime closed;
        closed.stoppedAt = LocalDateTime(2025, 3, 14, 19, 5);
        closed.seconds = 55 * 60;
        closed.devices = {u"Pc 8"_s};
        QString box;
        testsupport::onNextModal(u"closedTimeDialog"_s, [&](QWidget* d) {
            auto* b = d->findChild<QCheckBox*>(u"closedTime_Pc 8"_s);
            QVERIFY(b);
            box = b->text();
            QTest::mouseClick(b, Qt::LeftButton);
            clickIn(d, u"closedTimeConfirm"_s);
        });
        QVERIFY(ClosedTimeDialog::askIfOffered(sc.f.ctx(), closed, &sc.stack));
        QTRY_VERIFY(!box.isEmpty());
        QCOMPARE(box, u"Pc 8 (من الوقت المدفوع، متبقٍ 58:00)"_s);
        QTRY_COMPARE(sc.s().prepaidTimeLeft(u"Pc 8"_s), 3600 - 120 - 3300);
        QCOMPARE(sc.s().prepaidAlert(u"Pc 8"_s), AppState::PrepaidAlert::Ending);
        QCOMPARE(sc.f.session.ui.played, QStringList{u":/assets/sounds/time_ending.mp3"_s});
        QCOMPARE(sc.card(u"Pc 8"_s)->alert(), DeviceCard::Alert::Ending);
        QCOMPARE(sc.card(u"Pc 8"_s)->sessionClock(), u"03:00"_s);
    }

    // The owner's rules on the prices screen: applied and kept at once.
    void theOwnerSetsTheRules() {
        testsupport::UiFixture f;
        PageStack stack;
        auto* prices = new PricesSettingsScreen(f.ctx());
        stack.push(prices);
        stack.resize(1280, 800);
        stack.show();
        auto* open = prices->findChild<ToggleSwitch*>(u"prepaidOpenAfterEndSwitch"_s);
        auto* lead = prices->findChild<QComboBox*>(u"prepaidAlertLead"_s);
        QVERIFY(open && lead);
        QVERIFY(!open->isChecked());
        QCOMPARE(lead->currentData().toInt(), 5);
        QTest::mouseClick(open, Qt::LeftButton);
        lead->setCurrentIndex(lead->findData(10));
        QCOMPARE(f.state->prepaidRules(), (PrepaidRules{true, 10}));
        QCOMPARE(PrepaidRules::from(Preferences::instance()), (PrepaidRules{true, 10}));
    }

    // The owner adds a package on the prices screen ("3 ساعات بـ 4000" on the
    // PCs, every day); the cashier sells it from the device screen, and the
    // journal records it under its name at its price.
    void aPackageSold() {
        Screen sc(u"Pc 9"_s);
        auto* prices = new PricesSettingsScreen(sc.f.ctx());
        sc.stack.push(prices);
        auto* name = prices->findChild<QLineEdit*>(u"packageName"_s);
        QVERIFY(name);
        QTest::mouseClick(name, Qt::LeftButton);
        testsupport::typeKeys(name, u"ثلاث ساعات"_s);
        typeInto(prices, u"packageMinutes"_s, u"180"_s);
        typeInto(prices, u"packagePrice"_s, u"٤٠٠٠"_s);
        clickIn(prices, u"packageAdd"_s);
        QVERIFY(prices->findChild<QLabel*>(u"package:ثلاث ساعات"_s));
        // A second one of the same name is refused in the card.
        QTest::mouseClick(name, Qt::LeftButton);
        testsupport::typeKeys(name, u"ثلاث ساعات"_s);
        typeInto(prices, u"packageMinutes"_s, u"60"_s);
        typeInto(prices, u"packagePrice"_s, u"1000"_s);
        clickIn(prices, u"packageAdd"_s);
        QCOMPARE(text(prices, u"packageError"_s), u"يوجد باقة بهذا الاسم"_s);
        clickIn(prices, u"cancelPricesButton"_s);
        QTRY_COMPARE(sc.stack.top(), sc.details);

        QString button;
        sell(sc, [&](QWidget* d) {
            auto* b = d->findChild<QPushButton*>(u"prepaidPackage:ثلاث ساعات"_s);
            QVERIFY(b);
            button = b->text();
            QTest::mouseClick(b, Qt::LeftButton);
            clickIn(d, u"prepaidConfirm"_s);
        });
        QCOMPARE(button, u"ثلاث ساعات - 3 ساعة بـ 4000 د.ع"_s);
        QCOMPARE(sc.s().prepaidTimeLeft(u"Pc 9"_s), 3 * 3600);
        const JournalEntry paid = sc.day().last();
        QCOMPARE(paid.type, JournalEntry::Type::Prepaid);
        QCOMPARE(paid.package, u"ثلاث ساعات"_s);
        QCOMPARE(paid.total, 4000.0);
        QCOMPARE(paid.playSeconds, 3 * 3600);
        // Not offered to extend paid time.
        bool offered = true;
        sell(sc, [&](QWidget* d) {
            offered = d->findChild<QPushButton*>(u"prepaidPackage:ثلاث ساعات"_s) != nullptr;
            clickIn(d, u"prepaidCancel"_s);
        });
        QVERIFY(!offered);
    }
};

QTEST_MAIN(TestPrepaidSessions)
#include "tst_prepaid_sessions.moc"
