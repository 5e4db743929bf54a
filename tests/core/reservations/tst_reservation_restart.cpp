#include "core/reservations/reservation.h"

#include <QDir>
#include <QProcess>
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
};

QTEST_GUILESS_MAIN(TestReservationRestart)
#include "tst_reservation_restart.moc"
