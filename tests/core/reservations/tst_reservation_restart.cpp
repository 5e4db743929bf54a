#include "core/reservations/reservation.h"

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
        return QString::fromUtf8(child.readAllStandardOutput()).trimmed();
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
