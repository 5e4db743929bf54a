/*
 * Types into the login screen, clicks its button and checks what the person at the counter would
 * then see. A test makes a UiFixture first and puts a screen on an AuthService, either the
 * fixture's or one built by hand with an error text. fill and press drive the form; the outcome is
 * read from the loggedIn signal, from the service and from child widgets looked up by object name,
 * so changing such a name breaks these tests at run time, not at build time. The last two tests
 * put StartGate around the same form and follow it to the home screen.
 */
#include "core/auth/auth_service.h"
#include "core/storage/preferences.h"
#include "support/typing.h"
#include "support/ui_fixture.h"
#include "ui/app/home_screen.h"
#include "ui/app/login_screen.h"
#include "ui/app/start_gate.h"
#include "ui/common/message_bar.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestLoginScreen final : public QObject {
    Q_OBJECT

    static void fill(QWidget& screen, const QString& user, const QString& password) {
        // QVERIFY in a helper returns from the helper alone: a missing field marks the test as
        // failed, yet the calling test goes on with its next line.
        auto* u = screen.findChild<QLineEdit*>(u"userField"_s);
        auto* p = screen.findChild<QLineEdit*>(u"passwordField"_s);
        QVERIFY(u && p);
        // Emptied first, so that the field ends up with the given text alone whatever it held
        // before.
        u->clear();
        p->clear();
        testsupport::typeKeys(u, user);
        testsupport::typeKeys(p, password);
    }
    static void press(QWidget& screen) {
        auto* button = screen.findChild<QPushButton*>(u"loginButton"_s);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // Searched from the window, not from the screen, so the bar is found wherever in the window it
    // was put. Null means that no bar exists, which the tests use as proof that no message was
    // raised.
    static MessageBar* bar(QWidget& screen) {
        return screen.window()->findChild<MessageBar*>(u"messageBar"_s);
    }

private Q_SLOTS:
    // A damaged accounts file is said on the screen, and a login attempt
    // says it again instead of blaming the password.
    void damagedAccountsAreSaidOnScreen() {
        testsupport::UiFixture f;
        // Built by hand because the damage text goes in through the constructor; the account list
        // is left empty.
        AuthService damaged({}, Preferences::instance(),
                            u"/home/lounge/.config/accounts.json (unterminated string)"_s);
        LoginScreen screen(damaged);
        screen.resize(800, 700);
        screen.show();
        auto* notice = screen.findChild<QLabel*>(u"loginNotice"_s);
        QVERIFY(notice);
        // isVisible() is true only when the parents are shown too, so this check depends on the
        // show() above.
        QVERIFY(notice->isVisible());
        QVERIFY(notice->text().contains(u"ملف حسابات الدخول تالف"_s));
        fill(screen, u"علي حسن"_s, u"كلمة سر"_s);
        press(screen);
        // Waits until a bar exists; the next line uses the pointer without a check of its own.
        QTRY_VERIFY(bar(screen));
        QCOMPARE(bar(screen)->text(), u"تعذر التحقق من الدخول: ملف الحسابات تالف أو غير مقروء"_s);
    }

    // Every notice at once, with a long path, on the smallest screen the
    // lounges use: every line of the text is inside the notice box.
    void noticeShowsEveryLine() {
        testsupport::UiFixture f;
        QTemporaryDir dir;
        const QString prefsPath =
            dir.filePath(u"Veltra/VeltraCashier/preferences-of-the-counter.json"_s);
        // QFile::open does not create missing folders, so the two levels above the file must exist
        // first.
        QVERIFY(QDir().mkpath(QFileInfo(prefsPath).absolutePath()));
        QFile broken(prefsPath);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        // JSON cut off in the middle of a value, so it cannot be parsed. The file is closed before
        // makeFilePreferences reads it, so that the buffered bytes are on disk by then.
        broken.write("{\"sound_enabled\": tr");
        broken.close();
        auto prefs = makeFilePreferences(prefsPath);
        // Guards the setup: without a damaged copy the notice would lack its preferences part, and
        // the measuring below would pass on a shorter text.
        QVERIFY(!prefs->damagedCopy().isEmpty());
        AuthService auth({}, *prefs,
                         u"/home/lounge/.config/Veltra/VeltraCashier/accounts.json: illegal "
                         "value at offset 1"_s);
        LoginScreen screen(auth);
        screen.resize(1366, 768);
        screen.show();
        // The label has its final size only after the window is laid out and exposed;
        // contentsRect() read earlier could give a room that is not the real one.
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        auto* notice = screen.findChild<QLabel*>(u"loginNotice"_s);
        QVERIFY(notice);
        QVERIFY(notice->text().contains(prefs->damagedCopy()));
        // The text laid out the way the label lays it out, in the room it has.
        const QRect room = notice->contentsRect();
        QString text = notice->text();
        // QTextLayout breaks lines at the line separator character, not at a newline. One
        // character replaces one, so textStart() and textLength() still point at the right piece
        // for the failure text.
        text.replace(u'\n', QChar::LineSeparator);
        QTextLayout layout(text, notice->font());
        QTextOption option;
        // Breaks between words only, so a path longer than the room stays on one line and shows up
        // as a line that is too wide.
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        qreal height = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(room.width());
            // Text widths are fractions while the room is in whole pixels, hence the half pixel of
            // slack: in a room of 600, a line of 600.4 passes and one of 600.6 fails, printing the
            // line concerned.
            QVERIFY2(line.naturalTextWidth() <= room.width() + 0.5,
                     qPrintable(text.mid(line.textStart(), line.textLength())));
            height += line.height();
        }
        layout.endLayout();
        // The line heights added up must fit the room as well; this is what catches a last line
        // pushed below the box.
        QVERIFY2(height <= room.height() + 0.5,
                 qPrintable(u"%1 of %2"_s.arg(height).arg(room.height())));
    }

    void noNoticeWhenAllIsWell() {
        testsupport::UiFixture f;
        LoginScreen screen(*f.auth);
        // The label must not exist at all; a hidden one would fail here.
        QVERIFY(!screen.findChild<QLabel*>(u"loginNotice"_s));
    }

    void successStoresTrimmedName() {
        testsupport::UiFixture f;
        LoginScreen screen(*f.auth);
        screen.show();
        // A spy records from its creation on, so it has to be there before the click.
        QSignalSpy spy(&screen, &LoginScreen::loggedIn);
        // The name has blanks on both sides and is stored as "ali". The password gets in with
        // blanks around it too, while startGateShowsLoginThenHome uses the same one without them.
        fill(screen, u"  ali "_s, u" pass word  "_s);
        press(screen);
        // Compared without waiting: the login must be complete by the time the click returns.
        QCOMPARE(spy.count(), 1);
        QVERIFY(f.auth->isLoggedIn());
        QCOMPARE(Preferences::instance().getString(u"logged_in_username"_s),
                 std::optional<QString>(u"ali"_s));
        QVERIFY(!bar(screen));
    }

    void failureShowsRedMessageAndKeepsFields_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        // "pass" is the first word of the right password, so a partial match must not do. "omar"
        // comes with a password that works for "ali", and "ALI" shows that the case of a name
        // counts.
        QTest::newRow("wrong password") << u"ali"_s << u"pass"_s;
        QTest::newRow("unknown user") << u"omar"_s << u"pass word"_s;
        QTest::newRow("name case") << u"ALI"_s << u"pass word"_s;
        // Blanks are not an empty field: this row gets as far as a login attempt and the red bar,
        // while emptyFieldsShowTheirMessages expects messages under the fields and no bar.
        QTest::newRow("blanks only") << u"   "_s << u"   "_s;
    }
    void failureShowsRedMessageAndKeepsFields() {
        QFETCH(QString, user);
        QFETCH(QString, password);
        testsupport::UiFixture f;
        LoginScreen screen(*f.auth);
        screen.show();
        QSignalSpy spy(&screen, &LoginScreen::loggedIn);
        fill(screen, user, password);
        press(screen);
        QCOMPARE(spy.count(), 0);
        QVERIFY(!f.auth->isLoggedIn());
        MessageBar* b = bar(screen);
        QVERIFY(b && b->isVisible());
        QCOMPARE(b->text(), u"اسم المستخدم أو كلمة المرور غير صحيحة"_s);
        QCOMPARE(b->kind(), MessageBar::Kind::Error);
        // The fields keep the text exactly as typed: the blanks row expects its three spaces back,
        // not a trimmed name.
        QCOMPARE(screen.findChild<QLineEdit*>(u"userField"_s)->text(), user);
        QCOMPARE(screen.findChild<QLineEdit*>(u"passwordField"_s)->text(), password);
    }

    void emptyFieldsShowTheirMessages() {
        testsupport::UiFixture f;
        LoginScreen screen(*f.auth);
        screen.show();
        press(screen);
        auto* userError = screen.findChild<QLabel*>(u"userError"_s);
        auto* passwordError = screen.findChild<QLabel*>(u"passwordError"_s);
        QVERIFY(userError->isVisible());
        QCOMPARE(userError->text(), u"الرجاء إدخال اسم المستخدم"_s);
        QVERIFY(passwordError->isVisible());
        QCOMPARE(passwordError->text(), u"الرجاء إدخال كلمة المرور"_s);
        QVERIFY(!bar(screen)); // no login attempted
        // A null string types nothing, so the password stays empty. The second press must take
        // away the message of the field that is now filled and leave the other.
        fill(screen, u"ali"_s, QString());
        press(screen);
        QVERIFY(!userError->isVisible());
        QVERIFY(passwordError->isVisible());
    }

    void eyeButtonShowsAndHidesPassword() {
        testsupport::UiFixture f;
        LoginScreen screen(*f.auth);
        screen.show();
        auto* p = screen.findChild<QLineEdit*>(u"passwordField"_s);
        // Hidden at first, readable after one trigger, hidden again after the second; checking
        // both ways shows that the action toggles.
        QCOMPARE(p->echoMode(), QLineEdit::Password);
        screen.findChild<QAction*>(u"passwordEye"_s)->trigger();
        QCOMPARE(p->echoMode(), QLineEdit::Normal);
        screen.findChild<QAction*>(u"passwordEye"_s)->trigger();
        QCOMPARE(p->echoMode(), QLineEdit::Password);
    }

    void startGateRemembersLogin() {
        testsupport::UiFixture f;
        // Logged in by name before the gate is built, so the gate finds the login already there
        // and goes straight to the home screen.
        f.auth->login(u"ali"_s);
        StartGate gate(f.ctx());
        gate.show();
        // The gate has no content at first; the waiting macro runs the event loop until it has.
        QTRY_VERIFY(gate.content());
        QVERIFY(qobject_cast<HomeScreen*>(gate.content()));
    }

    void startGateShowsLoginThenHome() {
        testsupport::UiFixture f;
        StartGate gate(f.ctx());
        gate.resize(1280, 800);
        gate.show();
        QVERIFY(!gate.content()); // the progress mark first
        QTRY_VERIFY(gate.content());
        auto* login = qobject_cast<LoginScreen*>(gate.content());
        QVERIFY(login);
        fill(*login, u"ali"_s, u"pass word"_s);
        press(*login);
        // The home screen must be there as soon as the click returns, but the old login screen may
        // go a little later, so its end is waited for. It is searched for by type because the
        // login pointer may be dangling by then.
        QVERIFY(qobject_cast<HomeScreen*>(gate.content()));
        QTRY_VERIFY(!gate.findChild<LoginScreen*>()); // replaced, not kept behind
    }
};

QTEST_MAIN(TestLoginScreen)
#include "tst_login_screen.moc"
