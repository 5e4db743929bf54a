#include "core/journal/journal.h"
#include "core/journal/journal_recorder.h"
#include "support/ui_fixture.h"
#include "ui/common/confirm_dialog.h"
#include "ui/common/message_bar.h"
#include "ui/common/page_stack.h"
#include "ui/sessions/device_details.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The UI fixture with its journal on a small disk of its own (a tmpfs).
struct SmallDiskFixture : testsupport::UiFixture {
    SmallDiskFixture() {
        mounted = QProcess::execute(u"mount"_s, {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=512k"_s,
                                                 u"tmpfs"_s, disk.path()}) == 0;
        journal = std::make_unique<Journal>(disk.path());
        journal->load();
        recorder = std::make_unique<JournalRecorder>(*state, *journal);
    }
    ~SmallDiskFixture() {
        recorder.reset();
        journal.reset();
        if (mounted)
            QProcess::execute(u"umount"_s, {disk.path()});
    }
    AppContext ctx() const {
        AppContext c = UiFixture::ctx();
        c.journal = journal.get();
        return c;
    }
    // Writes a file until the disk is full; false when it never filled.
    bool fill() {
        QFile f(QDir(disk.path()).filePath(u"filler"_s));
        if (!f.open(QIODevice::WriteOnly))
            return false;
        const QByteArray block(4096, 'x');
        for (int i = 0; i < 1024; ++i)
            if (f.write(block) != block.size() || !f.flush())
                return true;
        return false;
    }
    void makeRoom() { QFile::remove(QDir(disk.path()).filePath(u"filler"_s)); }

    QTemporaryDir disk;
    bool mounted = false;
    std::unique_ptr<Journal> journal;
    std::unique_ptr<JournalRecorder> recorder;
};

qint64 sessionsOf(const Journal& journal, const QString& device) {
    qint64 n = 0;
    for (const JournalEntry& e : journal.entriesAfter(0, 1 << 20))
        if (e.type == JournalEntry::Type::Session && e.device == device)
            ++n;
    return n;
}

} // namespace

// A full disk while the lounge works: the emptying is refused with the red
// bar, the device keeps its charge, and once there is room again the same
// emptying is recorded once.
class TestJournalDiskFull final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { ConfirmDialog::setNextAnswer(std::nullopt); }

    void emptyingOnAFullDiskIsRefusedAndRecordedOnceLater() {
#ifndef Q_OS_WIN
        if (::geteuid() != 0)
            QSKIP("mounting a small tmpfs needs root");
#else
        QSKIP("no tmpfs here");
#endif
        testsupport::DeviceScreen<SmallDiskFixture> sc(u"Pc 3"_s);
        QVERIFY(sc.f.mounted);
        QVERIFY(sc.f.journal->isLoaded());
        AppState& s = *sc.f.state;
        s.updatePcDevicePrice(u"Pc 3"_s, 3000);
        s.getDeviceData(u"Pc 3"_s).elapsedTime = 3600s;
        s.addOrders(u"Pc 3"_s, {{u"شاي بالحليب"_s, 2000, 2, {}, {}, {}}});
        QVERIFY(sc.f.fill());

        auto* empty = sc.details->findChild<QPushButton*>(u"emptyDeviceButton"_s);
        QVERIFY(empty);
        ConfirmDialog::setNextAnswer(true);
        QTest::mouseClick(empty, Qt::LeftButton);
        auto* bar = sc.stack.window()->findChild<MessageBar*>(u"messageBar"_s);
        QVERIFY(bar);
        QCOMPARE(bar->kind(), MessageBar::Kind::Error);
        QVERIFY2(bar->text().startsWith(u"تعذر تسجيل العملية في سجل المبيعات: القرص ممتلئ"_s),
                 qPrintable(bar->text()));
        // Nothing wiped: the device keeps its time and orders, the screen stays.
        QCOMPARE(s.getElapsedTime(u"Pc 3"_s), std::chrono::microseconds(3600s));
        QCOMPARE(s.getOrders(u"Pc 3"_s).size(), 1);
        QCOMPARE(sc.stack.top(), sc.details);
        QCOMPARE(sessionsOf(*sc.f.journal, u"Pc 3"_s), 0);

        // Once there is room, the same emptying goes through, recorded once.
        sc.f.makeRoom();
        ConfirmDialog::setNextAnswer(true);
        QTest::mouseClick(empty, Qt::LeftButton);
        QCOMPARE(sc.stack.top(), sc.below);
        QCOMPARE(s.getElapsedTime(u"Pc 3"_s), 0us);
        QVERIFY(s.getOrders(u"Pc 3"_s).isEmpty());
        QCOMPARE(sessionsOf(*sc.f.journal, u"Pc 3"_s), 1);
        const JournalEntry recorded = *sc.f.journal->lastSession(u"Pc 3"_s);
        QCOMPARE(recorded.total, 3000.0 + 4000.0);
        QCOMPARE(recorded.playSeconds, 3600);
    }
};

QTEST_MAIN(TestJournalDiskFull)
#include "tst_journal_disk_full.moc"
