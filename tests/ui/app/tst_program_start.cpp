// The real program, started as a person or the menu entry would start it:
// its command line, where its data lands, an unusable data folder and a
// second start on the same data.
#include "core/common/single_instance.h"
#include "core/storage/data_persistence_manager.h"
#include "core/storage/preferences.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The macro is a string literal joined to the rest at compile time, so the tests run the program
// from the build tree.
const QString kProgram = QStringLiteral(VELTRA_BINARY_DIR "/src/veltra-cashier");
constexpr int kStartMs = 30000;

// Hidden and system entries count too, so a stray dot file or socket is noticed. Sorting by name
// lets lists be compared directly. A folder that does not exist gives an empty list as well.
QStringList entriesOf(const QString& dir) {
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// Starts the built program as a separate process and judges it by its exit, its error log and the
// files it leaves. Each test has a scratch home whose "start" folder is the working directory;
// checks that "start" and "config" stay empty show that nothing was written outside the chosen
// data folder.
class TestProgramStart final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test and each data row, so no run sees the files of an earlier one.
    void init() {
        m_home = std::make_unique<QTemporaryDir>();
        QVERIFY(m_home->isValid());
        for (const char* sub : {"start", "config", "share", "runtime"})
            QVERIFY(QDir(m_home->path()).mkpath(QString::fromLatin1(sub)));
        // A runtime folder is expected to be open to its owner alone.
        QFile::setPermissions(path(u"runtime"_s),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Runs after a failed test too, where a QVERIFY returned before stop() was reached. The
    // processes are ended here, before the next init() replaces the home folder they write to.
    void cleanup() {
        for (auto& p : m_running) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
        m_running.clear();
    }

    void versionAndHelpNeedNoScreen_data() {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("expected");
        QTest::newRow("version") << u"--version"_s << u"veltra-cashier 0.1.0"_s;
        QTest::newRow("help") << u"--help"_s << u"--data-dir <DIR>"_s;
    }

    void versionAndHelpNeedNoScreen() {
        QFETCH(QString, option);
        QFETCH(QString, expected);
        // A window system that cannot start: the answer must not need one.
        QProcessEnvironment env = environment();
        env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
        env.remove(u"DISPLAY"_s);
        env.remove(u"WAYLAND_DISPLAY"_s);
        // Not launched through start(), which throws standard output away and sets the offscreen
        // platform; this test needs the output and its own environment.
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(path(u"start"_s));
        p.start(kProgram, {option});
        QVERIFY(p.waitForFinished(10000));
        // Checked before the exit code, which means nothing after a crash.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
        QVERIFY2(out.contains(expected), qPrintable(out));
        QCOMPARE(entriesOf(path(u"start"_s)), QStringList{});
    }

    void refusesABadCommandLine() {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.setWorkingDirectory(path(u"start"_s));
        // The two options contradict each other: the program has to say so and leave with code 2
        // before it makes folder "a".
        p.start(kProgram, {u"--data-dir"_s, path(u"a"_s), u"--user-data"_s});
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 2);
        QVERIFY(QString::fromLocal8Bit(p.readAllStandardError()).contains(u"not both"_s));
        QCOMPARE(entriesOf(path(u"start"_s)), QStringList{});
        QVERIFY(!QFileInfo::exists(path(u"a"_s)));
    }

    void keepsItsDataInTheChosenFolder_data() {
        // "@home/" stands for the test's scratch home folder.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("dataDir"); // under the scratch home
        // Neither level of this path exists, and it holds Arabic letters, blanks and parentheses;
        // the program has to create it whole and unchanged.
        QTest::newRow("absolute, not yet made")
            << QStringList{u"--data-dir"_s, u"@home/بيانات الصالة (الفرع 2)/كاشير"_s}
            << u"بيانات الصالة (الفرع 2)/كاشير"_s;
        // Taken from the working directory: "start" plus "../cashier data" is "cashier data" in
        // the scratch home. It also covers the form with an equals sign.
        QTest::newRow("relative to the start folder")
            << QStringList{u"--data-dir=../cashier data"_s} << u"cashier data"_s;
        QTest::newRow("the user's data folder")
            << QStringList{u"--user-data"_s} << u"share/Veltra/VeltraCashier"_s;
    }

    void keepsItsDataInTheChosenFolder() {
        QFETCH(QStringList, args);
        QFETCH(QString, dataDir);
        // The data function runs before init() makes this row's home folder, so the real path can
        // only be put in here.
        args.replaceInStrings(u"@home/"_s, m_home->path() + u'/');
        const QString data = path(dataDir);
        QProcess* p = start(args);
        // The box folder carries the process id, so process 4321 would use safe_data_4321. The id
        // is read now because QProcess reports 0 once the process has ended.
        const QString boxes = u"safe_data_"_s + QString::number(p->processId());
        // The first save comes 3 s after the start.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(data + u"/veltra_gaming_backup.json"_s),
                                 kStartMs);
        QVERIFY(QFileInfo::exists(data + u'/' + boxes + u"/test_init.txt"_s));
        // The folder is examined after the exit, when the final save is done and the lock should
        // be gone.
        stop(p);

        QCOMPARE(entriesOf(path(u"start"_s)), QStringList{});
        const QStringList entries = entriesOf(data);
        QVERIFY2(entries.contains(u"data"_s), qPrintable(entries.join(u' ')));
        QVERIFY(entries.contains(boxes));
        QVERIFY(!entries.filter(QRegularExpression(u"^emergency_backup_\\d+\\.json$"_s)).isEmpty());
        // Nothing of the run's own bookkeeping stays behind.
        QVERIFY(!entries.contains(SingleInstance::lockFileName));
        QVERIFY(!entries.contains(u".veltra-write-check"_s));
        // The preferences live with the data; nothing went anywhere else.
        QVERIFY(entries.contains(u"preferences.json"_s));
        QCOMPARE(entriesOf(path(u"config"_s)), QStringList{});
        // The --user-data row keeps its data under "share", so that folder can be empty in the
        // other rows only.
        if (!dataDir.startsWith(u"share/"_s))
            QCOMPARE(entriesOf(path(u"share"_s)), QStringList{});

        // What the run stored reads back.
        auto prefs = makeMemoryPreferences();
        // Opened after stop(), so the test and the program do not use the folder at the same time.
        DataPersistenceManager manager(data, prefs.get());
        const auto document = manager.loadAllData();
        QVERIFY(document.has_value());
        QCOMPARE(document->at("devices").size(), std::size_t{30});
    }

    void refusesAFolderItCannotWrite() {
        // A plain file where a parent folder should be makes the path impossible even for root,
        // whom missing write permission would not stop.
        QFile blocker(path(u"start/not-a-folder"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString data = blocker.fileName() + u"/data"_s;
        QProcess* p = start({u"--data-dir"_s, data});
        QVERIFY(p->waitForFinished(kStartMs));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QVERIFY(p->exitCode() != 0);
        const QString err = logOf(p);
        QVERIFY2(err.contains(u"مجلد البيانات غير قابل للكتابة: "_s + data), qPrintable(err));
        // It stopped before the state or any screen.
        QVERIFY2(!err.contains(u"AppState"_s, Qt::CaseInsensitive), qPrintable(err));
        QCOMPARE(entriesOf(path(u"start"_s)), QStringList{u"not-a-folder"_s});
        QCOMPARE(entriesOf(path(u"config"_s)), QStringList{});
    }

    void aSecondStartShowsTheFirst() {
        const QString data = path(u"cashier"_s);
        QProcess* first = start({u"--data-dir"_s, data});
        const QString firstBoxes = u"safe_data_"_s + QString::number(first->processId());
        // An open box store shows that the first run has taken the folder; without this wait the
        // two starts would race for it.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(data + u'/' + firstBoxes + u"/test_init.txt"_s),
                                 kStartMs);

        // The same folder by another spelling.
        QProcess* second = start({u"--data-dir"_s, path(u"start/../cashier/"_s)});
        QVERIFY(second->waitForFinished(kStartMs));
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        const QString secondLog = logOf(second);
        QVERIFY2(secondLog.contains(u"البرنامج يعمل بالفعل على هذا المجلد"_s),
                 qPrintable(secondLog));
        // The request reaches the first process in its own time, so its log is read again until
        // the line turns up.
        QTRY_VERIFY_WITH_TIMEOUT(logOf(first).contains(u"another start asked for this window"_s),
                                 5000);

        // No second store was opened: one box folder, the first one's.
        QCOMPARE(entriesOf(data).filter(u"safe_data_"_s), QStringList{firstBoxes});
        QCOMPARE(first->state(), QProcess::Running);

        // Another folder is another cashier: it starts.
        QProcess* other = start({u"--data-dir"_s, path(u"other"_s)});
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(path(u"other/safe_data_"_s) +
                                                   QString::number(other->processId()) +
                                                   u"/test_init.txt"_s),
                                 kStartMs);
        stop(other);
        stop(first);
    }

    void startsAgainAfterACrash() {
        const QString data = path(u"cashier"_s);
        QProcess* crashed = start({u"--data-dir"_s, data});
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(data + u"/safe_data_"_s +
                                                   QString::number(crashed->processId()) +
                                                   u"/test_init.txt"_s),
                                 kStartMs);
        // kill() sends SIGKILL, which the program cannot catch: no final save runs and the lock
        // file stays. The wait above made sure the store was already open.
        crashed->kill();
        QVERIFY(crashed->waitForFinished(5000));
        // The lock the crashed run left must not keep the cashier out.
        QVERIFY(QFileInfo::exists(data + u'/' + SingleInstance::lockFileName));

        QProcess* next = start({u"--data-dir"_s, data});
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(data + u"/safe_data_"_s +
                                                   QString::number(next->processId()) +
                                                   u"/test_init.txt"_s),
                                 kStartMs);
        // Still running, so it did not take the old lock for a live first run and leave as a
        // second start would.
        QCOMPARE(next->state(), QProcess::Running);
        stop(next);
    }
    // The printing and sound stacks are not loaded with the program, so its
    // first frame does not wait for them; it opens them once the window is up.
    void opensPrintingAndSoundOnlyOnceRunning() {
        QProcess ldd;
        ldd.start(u"ldd"_s, {kProgram});
        QVERIFY(ldd.waitForFinished(10000));
        const QString linked = QString::fromLocal8Bit(ldd.readAllStandardOutput());
        // Shows that ldd gave a real list; on empty output the checks for absent libraries below
        // would pass without testing anything.
        QVERIFY2(linked.contains(u"libQt6Widgets"_s), qPrintable(linked));
        for (const QString& heavy : {u"libcups"_s, u"libcairo"_s, u"libpango"_s,
                                     u"libQt6Multimedia"_s, u"libpulse"_s, u"libveltra"_s})
            QVERIFY2(!linked.contains(heavy), qPrintable(heavy + u" is linked"_s));

        QProcess* p = start({u"--data-dir"_s, path(u"cashier"_s)});
        // Linux lists the files mapped into a process here, so a library opened at run time
        // appears with its path.
        const QString maps = u"/proc/%1/maps"_s.arg(p->processId());
        const auto mapped = [&maps](const QString& library) {
            // Opened anew on each call for a current view. A process that has ended gives false,
            // and the wait then runs out.
            QFile f(maps);
            return f.open(QIODevice::ReadOnly) &&
                   f.readAll().contains((u"/lib/veltra-cashier/"_s + library).toUtf8());
        };
        QTRY_VERIFY_WITH_TIMEOUT(mapped(u"libveltra-printing.so"_s), kStartMs);
        QTRY_VERIFY_WITH_TIMEOUT(mapped(u"libveltra-sound.so"_s), kStartMs);
        QVERIFY2(!logOf(p).contains(u"not opened"_s), qPrintable(logOf(p)));
        stop(p);
    }

private:
    QString path(const QString& rel) const { return m_home->filePath(rel); }

    QProcessEnvironment environment() const {
        // Begins with the caller's environment and then moves home, config, data and runtime
        // folders into the scratch home, so a run does not touch the user's own files.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_s, m_home->path());
        env.insert(u"XDG_CONFIG_HOME"_s, path(u"config"_s));
        env.insert(u"XDG_DATA_HOME"_s, path(u"share"_s));
        env.insert(u"XDG_RUNTIME_DIR"_s, path(u"runtime"_s));
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        // Messages at debug level do not reach logOf(), so a text a test looks for has to be
        // logged above it.
        env.insert(u"QT_LOGGING_RULES"_s, u"*.debug=false"_s);
        return env;
    }

    // Launches the program without waiting until it is ready; callers wait for a file or a log
    // line. m_running owns the process, and the returned pointer is good until cleanup(). A failed
    // launch is only warned about here, so the test fails at its next check.
    QProcess* start(const QStringList& args) {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(environment());
        p->setWorkingDirectory(path(u"start"_s));
        QProcess* raw = p.get();
        // The log is read as it comes, so a full pipe never stalls the program.
        connect(raw, &QProcess::readyReadStandardError, this,
                [this, raw] { m_logs[raw] += raw->readAllStandardError(); });
        raw->setStandardOutputFile(QProcess::nullDevice());
        raw->start(kProgram, args);
        if (!raw->waitForStarted(10000))
            qWarning() << "could not start" << kProgram << raw->errorString();
        m_running.push_back(std::move(p));
        return raw;
    }

    // Adds what is still unread to what the connected handler has gathered, so the result is the
    // whole log so far and no byte is counted twice. Decoding comes after joining: an Arabic
    // letter split between two reads still comes out whole.
    QString logOf(QProcess* p) {
        m_logs[p] += p->readAllStandardError();
        return QString::fromUtf8(m_logs[p]);
    }

    // Ends a run the way the system does at logout: SIGTERM, then its final save.
    void stop(QProcess* p) {
        ::kill(static_cast<pid_t>(p->processId()), SIGTERM);
        QVERIFY(p->waitForFinished(kStartMs));
        // A process that SIGTERM kills counts as crashed, so a normal exit with code 0 shows that
        // the program handled the signal and shut down by itself.
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QCOMPARE(p->exitCode(), 0);
    }

    std::unique_ptr<QTemporaryDir> m_home;
    // Owns the processes of the current test; several may run at once, as in the second-start
    // test.
    std::vector<std::unique_ptr<QProcess>> m_running;
    // Raw bytes of standard error, kept per process so that logs of parallel runs do not mix.
    QHash<QProcess*, QByteArray> m_logs;
};

QTEST_MAIN(TestProgramStart)
#include "tst_program_start.moc"
