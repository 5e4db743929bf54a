#include "core/auth/accounts_file.h"
#include "core/auth/auth_service.h"
#include "core/auth/password_hasher.h"
#include "core/storage/preferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sodium.h>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using passwordhasher::Strength;

class TestAuthService final : public QObject {
    Q_OBJECT

    static AccountsFile::Account account(const QString& name, const QByteArray& password) {
        return {name, passwordhasher::makeVerifier(password, Strength::Minimal)};
    }

private Q_SLOTS:
    void validateUser_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("ok");
        QTest::newRow("right") << u"ali"_s << u"s3cret كلمة"_s << true;
        QTest::newRow("second account") << u"sara"_s << u"pw2"_s << true;
        QTest::newRow("wrong password") << u"ali"_s << u"s3cret"_s << false;
        QTest::newRow("other's password") << u"ali"_s << u"pw2"_s << false;
        QTest::newRow("name case differs") << u"Ali"_s << u"s3cret كلمة"_s << false;
        QTest::newRow("unknown user") << u"omar"_s << u"pw2"_s << false;
        QTest::newRow("empty") << QString() << QString() << false;
    }
    void validateUser() {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, ok);
        auto prefs = makeMemoryPreferences();
        AuthService auth({account(u"ali"_s, "s3cret كلمة"), account(u"sara"_s, "pw2")}, *prefs);
        QCOMPARE(auth.validateUser(user, password), ok);
    }

    void noAccountsRejectsEverything() {
        auto prefs = makeMemoryPreferences();
        AuthService auth({}, *prefs);
        QVERIFY(!auth.validateUser(u"admin"_s, u"admin"_s));
        QVERIFY(!auth.validateUser(QString(), QString()));
    }

    void malformedVerifierNeverMatches() {
        auto prefs = makeMemoryPreferences();
        // A plain text "verifier" must not work as a password.
        AuthService auth({{u"ali"_s, QByteArray("secret")}, {u"b"_s, QByteArray()}}, *prefs);
        QVERIFY(!auth.validateUser(u"ali"_s, u"secret"_s));
        QVERIFY(!auth.validateUser(u"b"_s, QString()));
    }

    // Argon2i is a sound verifier that libsodium's verify accepts, so only
    // the Argon2id check keeps it out: a genuine one of the right password.
    void argon2iVerifierIsRefused() {
        QVERIFY(sodium_init() >= 0);
        const QByteArray password = "s3cret كلمة";
        char out[crypto_pwhash_STRBYTES];
        QCOMPARE(crypto_pwhash_str_alg(
                     out, password.constData(), static_cast<unsigned long long>(password.size()),
                     crypto_pwhash_argon2i_OPSLIMIT_MIN, crypto_pwhash_argon2i_MEMLIMIT_MIN,
                     crypto_pwhash_ALG_ARGON2I13),
                 0);
        const QByteArray argon2i(out);
        QVERIFY2(argon2i.startsWith("$argon2i$"), argon2i.constData());
        // The library itself takes it for the right password.
        QCOMPARE(crypto_pwhash_str_verify(out, password.constData(),
                                          static_cast<unsigned long long>(password.size())),
                 0);
        QVERIFY(!passwordhasher::verify(argon2i, password));
        auto prefs = makeMemoryPreferences();
        AuthService auth({{u"ali"_s, argon2i}}, *prefs);
        QVERIFY(!auth.validateUser(u"ali"_s, QString::fromUtf8(password)));
    }

    void loginAndLogoutKeepTheRememberedState() {
        auto prefs = makeMemoryPreferences();
        AuthService auth({account(u"ali"_s, "pw")}, *prefs);
        QVERIFY(!auth.isLoggedIn());
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        auth.login(u"ali"_s);
        QVERIFY(auth.isLoggedIn());
        QCOMPARE(prefs->getString(u"logged_in_username"_s), std::optional<QString>(u"ali"_s));
        QVERIFY(prefs->getInt(u"login_time"_s).value_or(0) >= before);
        auth.logout();
        QVERIFY(!auth.isLoggedIn());
        QCOMPARE(prefs->getBool(u"is_logged_in"_s), std::optional<bool>(false));
        QVERIFY(!prefs->contains(u"logged_in_username"_s));
        QVERIFY(!prefs->contains(u"login_time"_s));
    }

    void accountsFileRoundTripHoldsNoPassword() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"cfg/accounts.json"_s);
        QCOMPARE(AccountsFile::read(path)->size(), 0); // no file: no accounts
        QVERIFY(AccountsFile::write(path, {account(u"ali"_s, "hunter2")}));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(!bytes.contains("hunter2"));
        QVERIFY(bytes.contains("$argon2id$"));
        QCOMPARE(f.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());
        const auto back = AccountsFile::read(path);
        QVERIFY(back && back->size() == 1);
        QVERIFY(passwordhasher::verify(back->first().verifier, "hunter2"));
    }

    void brokenAccountsFileIsAnError() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"accounts.json"_s);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(R"({"accounts": [{"name": "x"}]})");
        f.close();
        QString error;
        QVERIFY(!AccountsFile::read(path, &error));
        QVERIFY(!error.isEmpty());
    }

    // A file of the version before roles: every account an owner; the
    // stored role survives a write and a read; a role this version does not
    // know gets a cashier's rights, a role that is not text refuses the file.
    void accountRoles_data() {
        QTest::addColumn<QByteArray>("role"); // the JSON after "role": (empty: no key)
        QTest::addColumn<bool>("readable");
        QTest::addColumn<int>("expected");
        QTest::newRow("today's file, no role") << QByteArray() << true << int(StaffRole::Owner);
        QTest::newRow("owner") << QByteArray("\"owner\"") << true << int(StaffRole::Owner);
        QTest::newRow("cashier") << QByteArray("\"cashier\"") << true << int(StaffRole::Cashier);
        QTest::newRow("a newer version's role")
            << QByteArray("\"manager\"") << true << int(StaffRole::Cashier);
        QTest::newRow("case differs") << QByteArray("\"Owner\"") << true << int(StaffRole::Cashier);
        QTest::newRow("a number") << QByteArray("1") << false << 0;
        QTest::newRow("null") << QByteArray("null") << false << 0;
    }
    void accountRoles() {
        QFETCH(QByteArray, role);
        QFETCH(bool, readable);
        QFETCH(int, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"accounts.json"_s);
        const QByteArray verifier = passwordhasher::makeVerifier("pw", Strength::Minimal);
        // Built in pieces: the account's braces close after the optional role.
        QByteArray json = "{\"accounts\": [{\"name\": \"علي\", \"verifier\": \"" + verifier + '"';
        if (!role.isEmpty())
            json += ", \"role\": " + role;
        json += "}]}";
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(json);
        f.close();
        const auto accounts = AccountsFile::read(path);
        QCOMPARE(accounts.has_value(), readable);
        if (!readable)
            return;
        QCOMPARE(accounts->size(), 1);
        QCOMPARE(int(accounts->first().role), expected);
        // Written back, the role is stated and reads the same.
        QVERIFY(AccountsFile::write(path, *accounts));
        QCOMPARE(int(AccountsFile::read(path)->first().role), expected);
        auto prefs = makeMemoryPreferences();
        AuthService auth(*accounts, *prefs);
        auth.login(u"علي"_s);
        QCOMPARE(auth.may(StaffAction::EditPrices), expected == int(StaffRole::Owner));
    }

    // may() answers for the account at the counter, and for nobody when
    // nobody is logged in (a remembered login counts once it is found).
    void mayFollowsTheAccountAtTheCounter() {
        auto prefs = makeMemoryPreferences();
        QList<AccountsFile::Account> accounts{account(u"ali"_s, "pw"), account(u"sara"_s, "pw2")};
        accounts[1].role = StaffRole::Cashier;
        {
            AuthService auth(accounts, *prefs);
            QVERIFY(!auth.may(StaffAction::EditPrices));
            auth.login(u"sara"_s);
            QCOMPARE(auth.currentRole(), std::optional(StaffRole::Cashier));
            QVERIFY(!auth.may(StaffAction::DeleteLedgerEntry));
            auth.login(u"ali"_s);
            QVERIFY(auth.may(StaffAction::DeleteLedgerEntry));
        }
        AuthService restarted(accounts, *prefs);
        QVERIFY(!restarted.may(StaffAction::CloseMonth));
        QVERIFY(restarted.isLoggedIn());
        QCOMPARE(restarted.currentUser(), u"ali"_s);
        QVERIFY(restarted.may(StaffAction::CloseMonth));
        restarted.logout();
        QVERIFY(!restarted.may(StaffAction::CloseMonth));
        QVERIFY(restarted.currentUser().isEmpty());
    }

    // What stands where the accounts file should be is judged before it is
    // read: nothing is read whole into memory, nothing holds the start.
    void unusableAccountsFileIsRefusedUnread_data() {
        QTest::addColumn<QString>("fault");
        QTest::newRow("2 MB, valid JSON") << u"huge"_s;
        QTest::newRow("a folder") << u"folder"_s;
        QTest::newRow("a pipe") << u"pipe"_s;
        QTest::newRow("a link to nowhere") << u"dangling link"_s;
    }
    void unusableAccountsFileIsRefusedUnread() {
        QFETCH(QString, fault);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"accounts.json"_s);
        if (fault == u"huge") {
            // Reads as a good accounts file, padded past any real one.
            QVERIFY(AccountsFile::write(path, {account(u"ali"_s, "pw")}));
            QFile f(path);
            QVERIFY(f.open(QIODevice::Append));
            f.write(QByteArray(2 * 1024 * 1024, ' '));
        } else if (fault == u"folder") {
            QVERIFY(QDir().mkpath(path));
        } else if (fault == u"pipe") {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else {
            QVERIFY(QFile::link(dir.filePath(u"gone.json"_s), path));
        }
        QString error;
        QVERIFY(!AccountsFile::read(path, &error));
        QVERIFY(!error.isEmpty());
        // The cashier reads it on the login screen.
        auto prefs = makeMemoryPreferences();
        AuthService auth({}, *prefs, error);
        QVERIFY(auth.notices().join(u'\n').contains(error));
    }

    // A remembered login counts only while its account exists.
    void rememberedLoginEndsWithItsAccount() {
        auto prefs = makeMemoryPreferences();
        {
            AuthService before({account(u"ali"_s, "pw"), account(u"sara"_s, "pw2")}, *prefs);
            before.login(u"sara"_s);
            QVERIFY(before.isLoggedIn());
        }
        AuthService same({account(u"ali"_s, "pw"), account(u"sara"_s, "pw2")}, *prefs);
        QVERIFY(same.isLoggedIn());
        // sara's account was removed with the account tool.
        AuthService after({account(u"ali"_s, "pw")}, *prefs);
        QVERIFY(!after.isLoggedIn());
        QCOMPARE(prefs->getBool(u"is_logged_in"_s), std::optional<bool>(false));
        QVERIFY(!prefs->contains(u"logged_in_username"_s));
        // Once ended it stays ended, even with the account back.
        AuthService back({account(u"ali"_s, "pw"), account(u"sara"_s, "pw2")}, *prefs);
        QVERIFY(!back.isLoggedIn());
    }

    // What went wrong with the files behind the login is said in Arabic.
    void noticesSayWhatHappened() {
        QTemporaryDir dir;
        const QString prefsPath = dir.filePath(u"preferences.json"_s);
        {
            QFile f(prefsPath);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("{\"is_logged_in\": tr");
        }
        auto prefs = makeFilePreferences(prefsPath);
        AuthService damaged({}, *prefs, u"/etc/accounts.json (illegal value)"_s);
        const QStringList notices = damaged.notices();
        QCOMPARE(notices.size(), 2);
        QVERIFY(notices.at(0).startsWith(u"ملف حسابات الدخول تالف"_s));
        QVERIFY(notices.at(0).contains(u"/etc/accounts.json"_s));
        QVERIFY(notices.at(1).startsWith(u"ملف الإعدادات كان تالفاً"_s));
        QVERIFY(notices.at(1).contains(prefs->damagedCopy()));
        QVERIFY(QFileInfo::exists(prefs->damagedCopy()));

        auto clean = makeMemoryPreferences();
        AuthService fine({account(u"ali"_s, "pw")}, *clean);
        QVERIFY(fine.notices().isEmpty());
    }

    void validNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("ok");
        QTest::newRow("plain") << u"ali"_s << true;
        QTest::newRow("arabic with space") << u"علي حسن"_s << true;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("leading blank") << u" ali"_s << false;
        QTest::newRow("trailing blank") << u"ali "_s << false;
        QTest::newRow("control") << u"a\nb"_s << false;
    }
    void validNames() {
        QFETCH(QString, name);
        QFETCH(bool, ok);
        QCOMPARE(AccountsFile::isValidName(name), ok);
    }
};

QTEST_GUILESS_MAIN(TestAuthService)
#include "tst_auth_service.moc"
