#include "core/common/app_identity.h"
#include "core/common/start_options.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(StartOptions::Action)

class TestStartOptions final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        appidentity::apply();
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_start.isValid());
        QVERIFY(QDir::setCurrent(m_start.path()));
    }

    void parse_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<StartOptions::Action>("action");
        // Expected data folder: "@start" is the start folder, "@user" the user's data folder.
        QTest::addColumn<QString>("dataDir");
        QTest::addColumn<QString>("textHas");

        using A = StartOptions::Action;
        QTest::newRow("nothing: the start folder")
            << QStringList{} << A::Run << u"@start"_s << QString();
        QTest::newRow("absolute folder")
            << QStringList{u"--data-dir"_s, u"/srv/صالة الألعاب (الفرع 2)"_s} << A::Run
            << u"/srv/صالة الألعاب (الفرع 2)"_s << QString();
        QTest::newRow("equals form, trailing slash")
            << QStringList{u"--data-dir=/srv/lounge/"_s} << A::Run << u"/srv/lounge"_s << QString();
        QTest::newRow("relative to the start folder")
            << QStringList{u"--data-dir"_s, u"lounge/../cashier"_s} << A::Run << u"@start/cashier"_s
            << QString();
        QTest::newRow("given twice: the last counts")
            << QStringList{u"--data-dir"_s, u"/a"_s, u"--data-dir"_s, u"/b"_s} << A::Run << u"/b"_s
            << QString();
        QTest::newRow("user data folder")
            << QStringList{u"--user-data"_s} << A::Run << u"@user"_s << QString();
        QTest::newRow("help") << QStringList{u"--help"_s} << A::ShowHelp << QString()
                              << u"--data-dir <DIR>"_s;
        QTest::newRow("short help")
            << QStringList{u"-h"_s} << A::ShowHelp << QString() << u"--user-data"_s;
        QTest::newRow("version") << QStringList{u"--version"_s} << A::ShowVersion << QString()
                                 << u"veltra-cashier "_s + QCoreApplication::applicationVersion();
        QTest::newRow("unknown option")
            << QStringList{u"--bogus"_s} << A::Fail << QString() << u"bogus"_s;
        QTest::newRow("folder missing")
            << QStringList{u"--data-dir"_s} << A::Fail << QString() << u"data-dir"_s;
        QTest::newRow("empty folder")
            << QStringList{u"--data-dir="_s} << A::Fail << QString() << u"needs a folder"_s;
        QTest::newRow("both kinds of folder")
            << QStringList{u"--user-data"_s, u"--data-dir"_s, u"/srv"_s} << A::Fail << QString()
            << u"not both"_s;
        QTest::newRow("stray argument")
            << QStringList{u"/srv/lounge"_s} << A::Fail << QString() << u"/srv/lounge"_s;
    }

    void parse() {
        QFETCH(QStringList, args);
        QFETCH(StartOptions::Action, action);
        QFETCH(QString, dataDir);
        QFETCH(QString, textHas);

        const StartOptions options = StartOptions::parse(QStringList{u"veltra-cashier"_s} + args);
        QCOMPARE(options.action, action);
        dataDir.replace(u"@start"_s, QDir::currentPath());
        dataDir.replace(u"@user"_s, StartOptions::userDataDir());
#ifdef Q_OS_WIN
        // A path from the root is on the drive of the folder the program starts in.
        if (dataDir.startsWith(u'/'))
            dataDir.prepend(QDir::currentPath().left(2));
#endif
        QCOMPARE(options.dataDir, dataDir);
        // Only a folder chosen on the command line keeps its own preferences.
        const bool chosen = args.contains(u"--user-data"_s) ||
                            !args.filter(QRegularExpression(u"^--data-dir"_s)).isEmpty();
        QCOMPARE(options.preferencesFile(), action == StartOptions::Action::Run && chosen
                                                ? dataDir + u"/preferences.json"_s
                                                : QString());
        if (!textHas.isEmpty())
            QVERIFY2(options.text.contains(textHas), qPrintable(options.text));
    }

    void userDataFolderIsPerUserAndNamed() {
        const QString dir = StartOptions::userDataDir();
        QVERIFY(dir.endsWith(u"/Veltra/VeltraCashier"_s));
        QVERIFY(!dir.startsWith(u"/usr"_s));
    }

    void textOnly_data() {
        // The whole command line, the program's name first.
        QTest::addColumn<QStringList>("argv");
        QTest::addColumn<bool>("textOnly");
        QTest::newRow("none") << QStringList{u"veltra-cashier"_s} << false;
        QTest::newRow("data dir") << QStringList{u"veltra-cashier"_s, u"--data-dir"_s, u"/x"_s}
                                  << false;
        QTest::newRow("help") << QStringList{u"veltra-cashier"_s, u"--help"_s} << true;
        QTest::newRow("version after a folder")
            << QStringList{u"veltra-cashier"_s, u"--data-dir"_s, u"/x"_s, u"-v"_s} << true;
        // The program's own name is not an option, whatever it looks like.
        QTest::newRow("name only") << QStringList{u"--help"_s} << false;
    }

    void textOnly() {
        QFETCH(QStringList, argv);
        QFETCH(bool, textOnly);
        QCOMPARE(StartOptions::asksForTextOnly(argv), textOnly);
    }

private:
    QTemporaryDir m_start;
};

QTEST_GUILESS_MAIN(TestStartOptions)
#include "tst_start_options.moc"
