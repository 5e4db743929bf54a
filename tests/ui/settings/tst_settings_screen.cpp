/*
 * Tests the settings hub as a page in a small window: its cards, sound switch, logout, dialogs and
 * the link to the developer's profile. A test finds a card by settingsCard_ plus its key, clicks
 * it and then looks at the page stack, the fixture's services or a dialog below the hub. A modal
 * question holds up the click that raises it, so its answer is always arranged before that click.
 * The preset answer of ConfirmDialog is shared by the whole process and has to be cleared between
 * tests. Sound and lounge details are read back from Preferences::instance(), which proves that
 * they were stored and not just shown.
 */
#include "core/common/developer_info.h"
#include "core/printing/receipt_header.h"
#include "core/storage/data_persistence_manager.h"
#include "core/storage/preferences.h"
#include "support/modal_answer.h"
#include "support/page_fixture.h"
#include "support/url_opener_double.h"
#include "ui/app/login_screen.h"
#include "ui/app/start_gate.h"
#include "ui/common/confirm_dialog.h"
#include "ui/common/message_bar.h"
#include "ui/common/toggle_switch.h"
#include "ui/settings/about_dialog.h"
#include "ui/settings/order_prices_menu_dialog.h"
#include "ui/settings/settings_screen.h"

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using testsupport::UrlOpenerDouble;

class TestSettingsScreen final : public QObject {
    Q_OBJECT

    struct Hub : testsupport::PageWindow<> {
        // Set once the page is open. Do not use it after an accepted logout, which replaces the
        // pages of the stack.
        SettingsScreen* screen = nullptr;
        Hub() {
            f.auth->login(u"ali"_s);
            screen = open(new SettingsScreen(f.ctx()));
            // As the home screen does when it opens the settings.
            QObject::connect(screen, &SettingsScreen::loggedOut, stack,
                             [this] { StartGate::replacePages(*stack, f.ctx()); });
        }
        // Null for a key that has no card.
        QWidget* card(const QString& key) const {
            return screen->findChild<QWidget*>(u"settingsCard_"_s + key);
        }
    };

private Q_SLOTS:
    // QtTest runs this after each test, failed ones too. An answer that was set but never asked
    // for would otherwise reply to a question in a later test.
    void cleanup() { ConfirmDialog::setNextAnswer(std::nullopt); }

    void cardsInTheirOrder() {
        Hub h;
        // Keys and titles are matched by index, so a new card needs its entry at the same place in
        // both lists. Other cards, such as the lounge's, may stand between these: only the order
        // is checked.
        const QStringList keys{u"prices"_s, u"printers"_s,    u"devices"_s,
                               u"backup"_s, u"orderPrices"_s, u"reports"_s,
                               u"debts"_s,  u"sound"_s,       u"about"_s};
        const QStringList titles{u"إعدادات الأسعار"_s,
                                 u"إعدادات الطابعات"_s,
                                 u"إدارة الأجهزة"_s,
                                 u"إدارة النسخ الاحتياطية"_s,
                                 u"تعديل أسعار الطلبات"_s,
                                 u"التقارير الشهرية"_s,
                                 u"الديون"_s,
                                 u"إعدادات الصوت"_s,
                                 u"حول التطبيق"_s};
        // Starts below zero so that a first card at y = 0 still passes.
        int lastY = -1;
        for (qsizetype i = 0; i < keys.size(); ++i) {
            QWidget* card = h.card(keys[i]);
            QVERIFY2(card, qPrintable(keys[i]));
            QCOMPARE(card->findChild<QLabel*>(u"cardTitle"_s)->text(), titles[i]);
            // Each card must lie strictly lower than the one before, so two side by side would
            // fail. The values compare only as long as the cards share one parent.
            QVERIFY2(card->y() > lastY, qPrintable(keys[i]));
            lastY = card->y();
        }
        // The printers card names three fixed printers, whatever the settings say.
        const auto labels = h.card(u"printers"_s)->findChildren<QLabel*>(u"printerLabel"_s);
        // Checked before the labels are indexed, since a shorter list would be read past its end.
        QCOMPARE(labels.size(), 3);
        QVERIFY(labels[0]->text().endsWith(u"المطبخ"_s));
        QVERIFY(labels[1]->text().endsWith(u"الباريستا"_s));
        QVERIFY(labels[2]->text().endsWith(u"الكاشير"_s));
        QCOMPARE(h.screen->findChildren<QFrame*>(u"settingsDivider"_s).size(), 2);
    }

    void soundSwitch_data() {
        QTest::addColumn<bool>("startOn");
        QTest::newRow("on, turned off then on") << true;
        QTest::newRow("off, turned on then off") << false;
    }
    void soundSwitch() {
        QFETCH(bool, startOn);
        testsupport::PageWindow<> w;
        // Set before the page is built, so the switch has to pick up the state it finds.
        w.f.sound->setSoundEnabled(startOn);
        auto* screen = w.open(new SettingsScreen(w.f.ctx()));
        auto* toggle = screen->findChild<ToggleSwitch*>(u"soundSwitch"_s);
        QCOMPARE(toggle->isChecked(), startOn);
        QCOMPARE(screen->soundEnabled(), startOn);
        auto clicks = [&] { return w.f.played.count(u":/assets/sounds/click.mp3"_s); };

        // Goes to the other state and back. Starting on, the steps are off, then on; starting off,
        // they are on, then off. Both rows therefore cover both directions.
        for (const bool to : {!startOn, startOn}) {
            // Counted anew for each step, so a sound played in the first cannot hide one missing
            // in the second.
            const auto before = clicks();
            QTest::mouseClick(toggle, Qt::LeftButton);
            QCOMPARE(toggle->isChecked(), to);
            QCOMPARE(w.f.sound->soundEnabled(), to);
            QCOMPARE(Preferences::instance().getBool(u"sound_enabled"_s), std::optional<bool>(to));
            // Turning it on plays one click at once; turning it off plays none.
            QCOMPARE(clicks() - before, to ? 1 : 0);
        }
    }

    void logoutAnsweredNoKeepsTheLogin() {
        Hub h;
        const int depth = h.stack->depth();
        ConfirmDialog::setNextAnswer(false);
        QTest::mouseClick(h.screen->findChild<QPushButton*>(u"logoutButton"_s), Qt::LeftButton);
        // Shows that the question was really asked. A button that did nothing would pass the other
        // checks as well.
        QCOMPARE(ConfirmDialog::lastMessage(), u"هل أنت متأكد أنك تريد تسجيل الخروج؟"_s);
        QVERIFY(h.f.auth->isLoggedIn());
        QCOMPARE(h.stack->depth(), depth);
        QCOMPARE(h.stack->top(), h.screen);
    }

    void logoutDismissedWithEscapeKeepsTheLogin() {
        Hub h;
        // Works on the real dialog, with no preset answer. It is arranged first because the click
        // below returns only when the dialog has closed.
        testsupport::answerNextModal(u"confirmDialog"_s, QString());
        QTest::mouseClick(h.screen->findChild<QPushButton*>(u"logoutButton"_s), Qt::LeftButton);
        QVERIFY(h.f.auth->isLoggedIn());
        QCOMPARE(h.stack->top(), h.screen);
    }

    void logoutLeavesOnlyTheStartGate() {
        Hub h;
        ConfirmDialog::setNextAnswer(true);
        QTest::mouseClick(h.screen->findChild<QPushButton*>(u"logoutButton"_s), Qt::LeftButton);
        QVERIFY(!h.f.auth->isLoggedIn());
        // The hub and the page below it must both be gone, leaving the gate alone.
        QCOMPARE(h.stack->depth(), 1);
        auto* gate = qobject_cast<StartGate*>(h.stack->top());
        QVERIFY(gate);
        // The gate may fill itself after it is put on the stack, so its content is polled.
        QTRY_VERIFY(qobject_cast<LoginScreen*>(gate->content()));
        // Nothing to go back to.
        h.stack->pop();
        QCOMPARE(h.stack->depth(), 0);
    }

    void orderPricesCardOpensTheCategoriesDialog() {
        Hub h;
        QTest::mouseClick(h.card(u"orderPrices"_s), Qt::LeftButton);
        // Unlike the logout question, this dialog does not hold up the click, so the test can look
        // at it directly afterwards.
        auto* dialog = h.screen->findChild<OrderPricesMenuDialog*>();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        // The categories open as a dialog over the hub, not as a page on the stack.
        QCOMPARE(h.stack->top(), h.screen);
        dialog->reject();
        // Closing must also destroy the dialog, or each visit would leave another one below the
        // hub.
        QTRY_VERIFY(!h.screen->findChild<OrderPricesMenuDialog*>());
    }

    // Only cards that push a page belong here. Those for order prices and about open dialogs and
    // have tests of their own.
    void cardsOpenTheirPagesAndBackReturnsHere_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("page");
        QTest::newRow("prices") << u"prices"_s << u"pricesSettingsScreen"_s;
        QTest::newRow("devices") << u"devices"_s << u"deviceManagementScreen"_s;
        QTest::newRow("backup") << u"backup"_s << u"backupManagementScreen"_s;
        QTest::newRow("printers") << u"printers"_s << u"printerSettingsScreen"_s;
        QTest::newRow("reports") << u"reports"_s << u"financialReportsScreen"_s;
        QTest::newRow("debts") << u"debts"_s << u"debtsScreen"_s;
    }
    void cardsOpenTheirPagesAndBackReturnsHere() {
        QFETCH(QString, key);
        QFETCH(QString, page);
        testsupport::PageWindow<> w;
        QTemporaryDir dir;
        DataPersistenceManager persistence(dir.path(), &Preferences::instance());
        AppContext ctx = w.f.ctx().with(persistence);
        auto* screen = w.open(new SettingsScreen(ctx));
        QTest::mouseClick(screen->findChild<QWidget*>(u"settingsCard_"_s + key), Qt::LeftButton);
        QWidget* top = w.stack->top();
        QCOMPARE(top->objectName(), page);
        QTest::mouseClick(top->findChild<QPushButton*>(u"backButton"_s), Qt::LeftButton);
        // Compares pointers: back must uncover the same hub and not build a new one.
        QCOMPARE(w.stack->top(), screen);
        // And the hub's own back arrow returns to the page below it.
        QTest::mouseClick(screen->findChild<QPushButton*>(u"backButton"_s), Qt::LeftButton);
        QCOMPARE(w.stack->top(), w.below);
    }

    // The owner types the lounge's name and phone; the receipts' header
    // reads them. The dialog opens on what is stored; a cancel keeps it.
    void loungeNameAndPhoneAreStored() {
        Hub h;
        auto typeInto = [](QWidget* dialog, const QString& field, const QString& text) {
            auto* edit = dialog->findChild<QLineEdit*>(field);
            QTest::mouseClick(edit, Qt::LeftButton);
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Backspace);
            // Arabic letters have no key code that QTest::keyClick could take, so each character
            // is sent as the text of a key event with an unknown key.
            for (const QChar c : text)
                QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, QString(c),
                                    Qt::NoModifier);
        };
        // Filled while the dialog is open and compared after the click: a failed QCOMPARE inside
        // the callback would leave only the callback.
        QString shownName;
        testsupport::onNextModal(u"loungeInfoDialog"_s, [&](QWidget* dialog) {
            shownName = dialog->findChild<QLineEdit*>(u"loungeNameField"_s)->text();
            // The quotes and the Arabic comma must come back from the store unchanged.
            typeInto(dialog, u"loungeNameField"_s, u"صالة \"النجوم\"، الكرادة"_s);
            typeInto(dialog, u"loungePhoneField"_s, u"0770 123 4567"_s);
            QTest::mouseClick(dialog->findChild<QPushButton*>(u"loungeInfoSave"_s), Qt::LeftButton);
        });
        QTest::mouseClick(h.card(u"lounge"_s), Qt::LeftButton);
        // The name the field opened with, before this test saved one.
        QCOMPARE(shownName, u"VELTRA GAME"_s);
        const ReceiptHeader stored = ReceiptHeader::from(Preferences::instance());
        QCOMPARE(stored.name, u"صالة \"النجوم\"، الكرادة"_s);
        QCOMPARE(stored.phone, u"0770 123 4567"_s);

        QString shownPhone;
        testsupport::onNextModal(u"loungeInfoDialog"_s, [&](QWidget* dialog) {
            shownPhone = dialog->findChild<QLineEdit*>(u"loungePhoneField"_s)->text();
            // Typed and then cancelled, so this phone number must never reach the store.
            typeInto(dialog, u"loungePhoneField"_s, u"1"_s);
            QTest::mouseClick(dialog->findChild<QPushButton*>(u"loungeInfoCancel"_s),
                              Qt::LeftButton);
        });
        QTest::mouseClick(h.card(u"lounge"_s), Qt::LeftButton);
        QCOMPARE(shownPhone, u"0770 123 4567"_s);
        // Compares the whole header, so a cancel that altered the name would be caught as well.
        QCOMPARE(ReceiptHeader::from(Preferences::instance()), stored);
    }

    void cardsAnswerEnterLikeAClick() {
        Hub h;
        QWidget* card = h.card(u"printers"_s);
        // The key reaches the card as it would for a user who moved there with the keyboard.
        card->setFocus();
        QTest::keyClick(card, Qt::Key_Return);
        QCOMPARE(h.stack->top()->objectName(), u"printerSettingsScreen"_s);
    }

    void aboutDialogShowsTheConfiguredDeveloper() {
        Hub h;
        QTest::mouseClick(h.card(u"about"_s), Qt::LeftButton);
        auto* about = h.screen->findChild<AboutDialog*>();
        QVERIFY(about);
        QTRY_VERIFY(about->isVisible());
        // The dialog takes its size from the window: 42% of the width and 60% of the height. A
        // window of 1000 by 600 would give 420 by 360.
        QCOMPARE(about->width(), qRound(h.window.width() * 0.42));
        QCOMPARE(about->height(), qRound(h.window.height() * 0.60));
        // The expected texts are built from the configured values, so a change of developer
        // details needs no change here.
        const DeveloperInfo& dev = DeveloperInfo::configured();
        QCOMPARE(about->findChild<QLabel*>(u"aboutDeveloperName"_s)->text(),
                 u"المطور: "_s + dev.name);
        QCOMPARE(about->findChild<QLabel*>(u"aboutDeveloperEmail"_s)->text(),
                 u"البريد: "_s + dev.email);
        QCOMPARE(about->findChild<QPushButton*>(u"profileChip"_s)->text(), dev.handle);
        QCOMPARE(about->findChild<QLabel*>(u"aboutNotice"_s)->text(),
                 dev.rightsNotice + u"\nتم تطوير هذا التطبيق لإدارة أنظمة نقاط البيع"_s);
        QCOMPARE(about->findChild<QLabel*>(u"aboutVersion"_s)->text(), u"الإصدار 1.0.0"_s);
        QTest::mouseClick(about->findChild<QPushButton*>(u"aboutClose"_s), Qt::LeftButton);
        QTRY_VERIFY(!h.screen->findChild<AboutDialog*>());
    }

    void profileChip_data() {
        QTest::addColumn<int>("mode");
        // True when an attempt to open was made, even a refused one, which is why "open refused"
        // has true here together with a warning bar.
        QTest::addColumn<bool>("opened");
        QTest::addColumn<int>("barKind"); // -1: no bar
        QTest::newRow("opens") << int(UrlOpenerDouble::Mode::Opens) << true << -1;
        QTest::newRow("cannot open")
            << int(UrlOpenerDouble::Mode::CannotOpen) << false << int(MessageBar::Kind::Info);
        QTest::newRow("open refused")
            << int(UrlOpenerDouble::Mode::OpenRefused) << true << int(MessageBar::Kind::Warning);
        QTest::newRow("asking fails")
            << int(UrlOpenerDouble::Mode::Throws) << false << int(MessageBar::Kind::Warning);
    }
    void profileChip() {
        QFETCH(int, mode);
        QFETCH(bool, opened);
        QFETCH(int, barKind);
        Hub h;
        UrlOpenerDouble opener(static_cast<UrlOpenerDouble::Mode>(mode));
        // The double takes the opener's place before the chip is clicked, so no browser is
        // started.
        h.screen->setUrlOpener(&opener);
        // A marker that shows whether the clipboard was touched.
        QGuiApplication::clipboard()->setText(u"something else"_s);
        h.screen->_showAboutDialog();
        auto* about = h.screen->findChild<AboutDialog*>();
        QTest::mouseClick(about->findChild<QPushButton*>(u"profileChip"_s), Qt::LeftButton);
        const DeveloperInfo& dev = DeveloperInfo::configured();
        // The opener is asked exactly once in each row, including the one where asking throws.
        QCOMPARE(opener.asked, QList<QUrl>{QUrl(dev.profileUrl)});
        QCOMPARE(opener.opened.size(), opened ? 1 : 0);
        // The bar is looked for in the whole window, as it is not part of the about dialog.
        auto* bar = h.window.findChild<MessageBar*>(u"messageBar"_s);
        // The profile opened, so there must be no bar and the marker must still be on the
        // clipboard. The checks further down hold only for the fallback.
        if (barKind < 0) {
            QVERIFY(!bar);
            QCOMPARE(QGuiApplication::clipboard()->text(), u"something else"_s);
            return;
        }
        QVERIFY(bar);
        // The fallback copies the handle in all three failing rows; only the kind of bar differs.
        // Being unable to open is an info, a refusal or an exception is a warning.
        QCOMPARE(int(bar->kind()), barKind);
        QCOMPARE(bar->text(), u"تم نسخ اسم المستخدم إلى الحافظة: "_s + dev.handle);
        QCOMPARE(QGuiApplication::clipboard()->text(), dev.handle);
    }
};

QTEST_MAIN(TestSettingsScreen)
#include "tst_settings_screen.moc"
