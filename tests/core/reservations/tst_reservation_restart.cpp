#include "core/reservations/reservation.h"
#include "core/reservations/reservation_store.h"
#include "core/storage/box/box_store.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

// A booking saved by one run of the program is there in the next run: each
// process has its own box folder, and the newest folder of an ended process
// is carried into the new one at start-up.
class TestReservationRestart final : public QObject {
    Q_OBJECT

    static QString run(const QString& mode, const QString& folder) {
        QProcess child;
        child.start(QCoreApplication::applicationDirPath() + u"/veltra_reservation_child"_s,
                    {mode, folder});
        if (!child.waitForFinished(30000) || child.exitStatus() != QProcess::NormalExit ||
            child.exitCode() != 0)
            return u"exit "_s + QString::number(child.exitCode()) + u": "_s +
                   QString::fromUtf8(child.readAllStandardError());
        // Lines end in CR LF on a Windows console.
        return QString::fromUtf8(child.readAllStandardOutput())
            .replace(u"\r\n"_s, u"\n"_s)
            .trimmed();
    }

private Q_SLOTS:
    void savedInOneRunLoadedInTheNext() {
        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QString saved = run(u"save"_s, work.path());
        QVERIFY2(saved.startsWith(u"saved "_s), qPrintable(saved));
        const QString firstFolder = saved.mid(6);
        QVERIFY(firstFolder.contains(u"safe_data_"_s));

        const QString loaded = run(u"load"_s, work.path());
        QVERIFY2(loaded.startsWith(u"loaded "_s), qPrintable(loaded));
        const QList<Reservation> list = reservationsFromJsonText(loaded.mid(7));
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.at(0).name, u"أبو علي (فريق النسور)"_s);
        QCOMPARE(list.at(0).time, LocalDateTime(2030, 1, 2, 20, 15, 0, 0, 7));
        QCOMPARE(list.at(0).status, ReservationStatus::confirmed);
        QCOMPARE(list.at(0).expectedPrice, 12500.5);
        QCOMPARE(list.at(0).notes, u"سطر أول\nسطر ثان"_s);

        // And once more: the second run's folder is carried to a third.
        const QString again = run(u"load"_s, work.path());
        QCOMPARE(again, loaded);
    }

    // An earlier run's reservations box as damage or another program left
    // it, through the program's own start and load in a process of its own:
    // what is shown, what is kept aside as it was, what the cashier reads.
    void damagedBoxAtStart_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("shown");
        QTest::addColumn<QString>("aside"); // the name the box is kept under
        QTest::newRow("zero-length box") << u"empty"_s << 0 << u"reservationsbox.box.unreadable-"_s;
        QTest::newRow("a folder in its place")
            << u"folder"_s << 0 << u"reservationsbox.box.unreadable-"_s;
        QTest::newRow("flipped byte in the newest save")
            << u"flipped"_s << 2 << u"reservationsbox.box.damaged-"_s;
        QTest::newRow("newest save cut short")
            << u"truncated"_s << 2 << u"reservationsbox.box.damaged-"_s;
        QTest::newRow("newest save of the wrong type")
            << u"wrong type"_s << 2 << u"reservationsbox.box.unreadable-"_s;
    }
    void damagedBoxAtStart() {
        QFETCH(QString, fault);
        QFETCH(int, shown);
        QFETCH(QString, aside);
        QTemporaryDir work;
        QVERIFY(work.isValid());
        // A process that has ended.
        QProcess gone;
        // The child with no arguments ends at once (and builds for Windows too).
        gone.start(QCoreApplication::applicationDirPath() + u"/veltra_reservation_child"_s, {});
        QVERIFY(gone.waitForStarted());
        const qint64 pid = gone.processId();
        QVERIFY(gone.waitForFinished());
        const QString old = work.filePath(u"safe_data_"_s + QString::number(pid));
        QVERIFY(QDir().mkpath(old));
        Reservation r;
        r.name = u"أبو علي"_s;
        r.phone = u"0770 123 4567"_s;
        r.time = LocalDateTime(2030, 1, 2, 20, 15);
        r.duration = 90;
        r.count = 4;
        Reservation s = r;
        s.name = u"سارة"_s;
        s.time = LocalDateTime(2030, 1, 3, 18, 0);
        Reservation third = r;
        third.name = u"فريق النسور"_s;
        {
            BoxStore boxes;
            boxes.init(old);
            auto box = boxes.openBox(ReservationStore::boxName);
            box->put(ReservationStore::key, BoxValue::fromText(reservationsToJsonText({r, s})));
            box->put(ReservationStore::key,
                     fault == u"wrong type"_s
                         ? BoxValue::fromInt(3)
                         : BoxValue::fromText(reservationsToJsonText({r, s, third})));
        }
        const QString boxPath = old + u"/reservationsbox.box"_s;
        QFile file(boxPath);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray log = file.readAll();
        if (fault == u"empty") {
            log.clear();
        } else if (fault == u"flipped") {
            log[log.size() - 10] = char(log[log.size() - 10] ^ 0x20);
        } else if (fault == u"truncated") {
            log.chop(3);
        }
        QVERIFY(file.resize(0));
        QVERIFY(file.seek(0));
        QCOMPARE(file.write(log), log.size());
        file.close();
        if (fault == u"folder") {
            QVERIFY(QFile::remove(boxPath));
            QVERIFY(QDir().mkpath(boxPath));
        }
        QFile check(old + u"/test_init.txt"_s);
        QVERIFY(check.open(QIODevice::WriteOnly));
        check.write("Box store initialized at: x");
        check.close();

        const QStringList lines = run(u"load"_s, work.path()).split(u'\n');
        QVERIFY2(lines.first().startsWith(u"loaded "_s), qPrintable(lines.join(u'\n')));
        const QList<Reservation> list = reservationsFromJsonText(lines.first().mid(7));
        QCOMPARE(list.size(), shown);
        if (shown == 2) {
            QCOMPARE(list.at(0).name, r.name);
            QCOMPARE(list.at(1).name, s.name);
        }
        // Kept under its name, as it was, and that name is what the cashier reads.
        const QStringList kept =
            QDir(work.path())
                .entryList({aside + u'*'}, QDir::AllEntries | QDir::System | QDir::Hidden);
        QCOMPARE(kept.size(), 1);
        const QString keptPath = work.filePath(kept.first());
        if (fault == u"folder") {
            QVERIFY(QFileInfo(keptPath).isDir());
        } else {
            QFile k(keptPath);
            QVERIFY(k.open(QIODevice::ReadOnly));
            QCOMPARE(k.readAll(), log);
        }
        QCOMPARE(lines.size(), 2);
        QVERIFY2(lines.at(1).startsWith(u"notice "_s), qPrintable(lines.join(u'\n')));
        // As the cashier's system writes paths (backslashes on Windows).
        QVERIFY2(lines.at(1).contains(QDir::toNativeSeparators(keptPath)), qPrintable(lines.at(1)));

        // The next start shows the same, without a word, from one folder.
        const QStringList next = run(u"load"_s, work.path()).split(u'\n');
        QCOMPARE(next, QStringList{lines.first()});
        QCOMPARE(QDir(work.path()).entryList({u"safe_data_*"_s}, QDir::Dirs).size(), 1);
    }

    // The start flushes the files it copied and their folder, never the whole
    // file system: other programs' writes must not hold the first frame.
    void startFlushesOnlyWhatItCopied() {
        const QString strace = QStandardPaths::findExecutable(u"strace"_s);
        if (strace.isEmpty())
            QSKIP("strace is not installed");
        QTemporaryDir work;
        QVERIFY(work.isValid());
        QVERIFY(run(u"save"_s, work.path()).startsWith(u"saved "_s));
        const QString trace = work.filePath(u"trace.txt"_s);
        QProcess child;
        child.start(strace,
                    {u"-f"_s, u"-qq"_s, u"-e"_s, u"trace=sync,syncfs,fsync,fdatasync"_s, u"-o"_s,
                     trace, QCoreApplication::applicationDirPath() + u"/veltra_reservation_child"_s,
                     u"load"_s, work.path()});
        QVERIFY(child.waitForFinished(30000));
        if (child.exitCode() != 0 &&
            QString::fromUtf8(child.readAllStandardError()).contains(u"ptrace"_s))
            QSKIP("tracing is not allowed here");
        QCOMPARE(child.exitCode(), 0);
        QVERIFY(QString::fromUtf8(child.readAllStandardOutput()).startsWith(u"loaded [{"_s));
        QFile file(trace);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString calls = QString::fromUtf8(file.readAll());
        QVERIFY2(!calls.contains(QRegularExpression(u"\\b(sync|syncfs)\\("_s)), qPrintable(calls));
        // The box and the folder it was copied into, at least.
        QVERIFY2(calls.count(QRegularExpression(u"\\bfsync\\("_s)) >= 2, qPrintable(calls));
    }
};

QTEST_GUILESS_MAIN(TestReservationRestart)
#include "tst_reservation_restart.moc"
