#include "core/journal/journal.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <map>

using namespace Qt::StringLiterals;

// The real journal in a child process, killed in the middle of its appends:
// every entry it reported stored is in the journal the next start opens,
// numbered without a gap, and recording goes on after it.
class TestJournalKill final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void killsDuringAppendsLoseNothingReported() {
        const QString child = QCoreApplication::applicationDirPath() + u"/veltra_journal_child"_s;
        QVERIFY2(QFileInfo::exists(child), qPrintable(child));
        QTemporaryDir data;
        const quint32 seed = 4242;
        qInfo() << "seed" << seed;
        QRandomGenerator random(seed);
        std::map<qint64, qint64> reported; // number -> the quantity it was stored with
        for (int round = 0; round < 12; ++round) {
            QProcess p;
            p.start(child, {u"append"_s, data.path()});
            QVERIFY(p.waitForStarted());
            QByteArray out;
            // Wait for appends to run, then kill at a random moment among them.
            QDeadlineTimer deadline(20000);
            while (!out.contains("stored ") && !deadline.hasExpired()) {
                p.waitForReadyRead(50);
                out += p.readAllStandardOutput();
            }
            QVERIFY2(out.contains("stored "), "the child never appended");
            QThread::msleep(static_cast<unsigned long>(random.bounded(0, 60)));
            ::kill(static_cast<pid_t>(p.processId()), SIGKILL);
            QVERIFY(p.waitForFinished(5000));
            out += p.readAllStandardOutput();
            for (const QByteArray& line : out.split('\n')) {
                const QList<QByteArray> parts = line.split(' ');
                if (parts.size() == 3 && parts.at(0) == "stored")
                    reported[parts.at(1).toLongLong()] = parts.at(2).toLongLong();
            }

            Journal journal(data.path());
            QVERIFY(journal.load());
            QVERIFY(journal.problem().isEmpty());
            QVERIFY(journal.lastNumber() >= reported.rbegin()->first);
            const QList<JournalEntry> all = journal.entriesAfter(0, 1 << 30);
            QCOMPARE(all.size(), journal.lastNumber());
            for (qsizetype i = 0; i < all.size(); ++i)
                QCOMPARE(all.at(i).number, i + 1);
            for (const auto& [number, quantity] : reported)
                QCOMPARE(all.at(number - 1).lines.first().quantity, quantity);
        }
        QVERIFY(reported.size() > 12);
    }
};

QTEST_GUILESS_MAIN(TestJournalKill)
#include "tst_journal_kill.moc"
