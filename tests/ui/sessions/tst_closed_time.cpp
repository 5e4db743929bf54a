#include "core/journal/day_close.h"
#include "core/journal/journal.h"
#include "core/journal/journal_totals.h"
#include "core/state/closed_time.h"
#include "support/modal_answer.h"
#include "ui/journal/day_close_screen.h"
#include "ui/journal/journal_fixture.h"
#include "ui/sessions/closed_time_dialog.h"

#include <QCheckBox>
#include <QLabel>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// The question at start for clocks that ran while the program was closed:
// asked per device after a short stop (none added unless ticked), never after
// a night; every answer journalled, and time added billed once with the
// session.
class TestClosedTime final : public QObject {
    Q_OBJECT

    // Pc 1 ran 10 minutes, Arabia 2 twenty in "multi" (4000 an hour); Pc 3
    // was stopped with time on it.
    static void runningAtTheStop(AppState& s) {
        s.getDeviceData(u"Pc 1"_s).elapsedTime = 600s;
        s.startTimer(u"Pc 1"_s);
        s.updatePs4Prices(u"Arabia 2"_s, 3000, 4000);
        s.setMode(u"Arabia 2"_s, u"multi"_s);
        s.getDeviceData(u"Arabia 2"_s).elapsedTime = 1200s;
        s.startTimer(u"Arabia 2"_s);
        s.getDeviceData(u"Pc 3"_s).elapsedTime = 900s;
    }

    static qint64 msAt(const LocalDateTime& t) { return t.toQDateTime().toMSecsSinceEpoch(); }

    static const inline LocalDateTime now{2025, 3, 15, 14, 0};

private Q_SLOTS:
    // Which stops are asked about: a short one, not a night, not a clock set back.
    void whichGapsAreOffered_data() {
        QTest::addColumn<qint64>("secondsAgo"); // -1: never saved
        QTest::addColumn<bool>("offered");
        QTest::newRow("five minutes") << qint64(300) << true;
        QTest::newRow("a second") << qint64(1) << true;
        QTest::newRow("just under eight hours") << qint64(8 * 3600 - 1) << true;
        QTest::newRow("eight hours") << qint64(8 * 3600) << false;
        QTest::newRow("a night") << qint64(14 * 3600) << false;
        QTest::newRow("days") << qint64(3 * 86400) << false;
        QTest::newRow("now") << qint64(0) << false;
        QTest::newRow("clock set back") << qint64(-600) << false;
        QTest::newRow("never saved") << qint64(-1) << false;
    }
    void whichGapsAreOffered() {
        QFETCH(qint64, secondsAgo);
        QFETCH(bool, offered);
        testsupport::JournalFixture f;
        runningAtTheStop(f.state());
        const std::optional<qint64> saved =
            secondsAgo == -1 ? std::nullopt : std::optional<qint64>(msAt(now) - secondsAgo * 1000);
        const ClosedTime closed = ClosedTime::find(f.state(), saved, now);
        QCOMPARE(closed.offered(), offered);
        if (offered) {
            QCOMPARE(closed.seconds, secondsAgo);
            QCOMPARE(closed.devices, (QStringList{u"Arabia 2"_s, u"Pc 1"_s}));
        }
        // Nothing is asked, nothing added or recorded, when not offered.
        QWidget window;
        ClosedTimeDialog* d = ClosedTimeDialog::askIfOffered(f.ctx(), closed, &window);
        QCOMPARE(d != nullptr, offered);
        if (d)
            d->reject();
        if (!offered) {
            QCOMPARE(f.state().getElapsedTime(u"Pc 1"_s), AppState::Micros(600s));
            QVERIFY(f.journal->entriesAfter(0, 10).isEmpty());
        }
    }

    // Five minutes closed: each running device is offered, none ticked; the
    // cashier ticks one. Both answers are journalled, the ticked device gets
    // the five minutes and its bill charges them once.
    void fiveMinutesAddedToTheTickedDevice() {
        testsupport::JournalFixture f;
        AppState& s = f.state();
        runningAtTheStop(s);
        const ClosedTime closed = ClosedTime::find(s, msAt(now) - 300'000, now);
        QWidget window;
        window.resize(1280, 800);
        window.show();

        QString text, pcBox, arabiaBox;
        bool noneTicked = false, stoppedListed = true;
        testsupport::onNextModal(u"closedTimeDialog"_s, [&](QWidget* d) {
            text = d->findChild<QLabel*>(u"closedTimeText"_s)->text();
            auto* pc = d->findChild<QCheckBox*>(u"closedTime_Pc 1"_s);
            auto* arabia = d->findChild<QCheckBox*>(u"closedTime_Arabia 2"_s);
            stoppedListed = d->findChild<QCheckBox*>(u"closedTime_Pc 3"_s) != nullptr;
            noneTicked = pc && arabia && !pc->isChecked() && !arabia->isChecked();
            pcBox = pc->text();
            arabiaBox = arabia->text();
            QTest::mouseClick(pc, Qt::LeftButton, {}, QPoint(pc->width() - 10, pc->height() / 2));
            QTest::mouseClick(d->findChild<QPushButton*>(u"closedTimeConfirm"_s), Qt::LeftButton);
        });
        QVERIFY(ClosedTimeDialog::askIfOffered(f.ctx(), closed, &window));
        QTRY_COMPARE(f.journal->entriesAfter(0, 10).size(), 2);

        QVERIFY2(text.contains(u"مضى منذ ذلك 5 دقائق"_s), qPrintable(text));
        QVERIFY2(text.contains(u"13:55"_s), qPrintable(text));
        QVERIFY(noneTicked);
        QVERIFY(!stoppedListed);
        QCOMPARE(pcBox, u"Pc 1 (+125 د.ع)"_s);         // 5 min at 1500
        QCOMPARE(arabiaBox, u"Arabia 2 (+333 د.ع)"_s); // 5 min at 4000
        QCOMPARE(s.getElapsedTime(u"Pc 1"_s), AppState::Micros(900s));
        QCOMPARE(s.getElapsedTime(u"Arabia 2"_s), AppState::Micros(1200s));
        QVERIFY(s.isRunning(u"Pc 1"_s));

        const QList<JournalEntry> entries = f.journal->entriesAfter(0, 10);
        QCOMPARE(entries.at(0).type, JournalEntry::Type::ClosedTime);
        QCOMPARE(entries.at(0).device, u"Arabia 2"_s);
        QCOMPARE(entries.at(0).kind, u"Arabia"_s);
        QCOMPARE(entries.at(0).closedSeconds, 300);
        QVERIFY(!entries.at(0).closedTimeAdded);
        QCOMPARE(entries.at(1).device, u"Pc 1"_s);
        QVERIFY(entries.at(1).closedTimeAdded);
        QCOMPARE(JournalEntry::fromText(entries.at(1).toText()), entries.at(1));

        // Billed once: the session carries the 15 minutes, the answer no money.
        QVERIFY(s.resetDevice(u"Pc 1"_s));
        const DayCloseFigures day = DayClose::openDay(*f.journal);
        QCOMPARE(day.totals.closedTimeCount, 1); // the "no" for Arabia 2 added nothing
        QCOMPARE(day.totals.closedTimeAddedSeconds, 300);
        QCOMPARE(day.totals.sessions.seconds, 900);
        QCOMPARE(day.totals.takings(), 375.0);

        // The day close page shows the answers beside the money.
        DayCloseScreen page(f.ctx());
        auto* added = page.findChild<QLabel*>(u"closedTimeValue"_s);
        QVERIFY(added);
        QCOMPARE(added->text(), u"0:05 ساعة"_s);
        QCOMPARE(added->parentWidget()->findChild<QLabel*>(u"rowDetail"_s)->text(), u"1 جهاز"_s);
        QVERIFY(page.findChild<QLabel*>(u"takingsValue"_s));
    }

    // The day counts the devices that got time: a "no" is none, and one
    // device answered "yes" after two restarts is one.
    void devicesGivenTimeAreCountedOnce() {
        const auto answer = [](const QString& device, bool added, qint64 seconds) {
            JournalEntry e;
            e.type = JournalEntry::Type::ClosedTime;
            e.device = device;
            e.closedTimeAdded = added;
            e.closedSeconds = seconds;
            return e;
        };
        const DayTotals d = JournalTotals::summarize(
            {answer(u"Pc 1"_s, true, 300), answer(u"Arabia 2"_s, false, 300),
             answer(u"Pc 1"_s, true, 120), answer(u"Table 3"_s, false, 60)});
        QCOMPARE(d.closedTimeCount, 1);
        QCOMPARE(d.closedTimeAddedSeconds, 420);
        QCOMPARE(JournalTotals::summarize({answer(u"Pc 1"_s, false, 300)}).closedTimeCount, 0);
    }

    // Closed without an answer (Escape): nothing added, both answers recorded.
    void escapeAddsNothing() {
        testsupport::JournalFixture f;
        AppState& s = f.state();
        runningAtTheStop(s);
        const ClosedTime closed = ClosedTime::find(s, msAt(now) - 300'000, now);
        QWidget window;
        window.show();
        testsupport::answerNextModal(u"closedTimeDialog"_s, QString());
        QVERIFY(ClosedTimeDialog::askIfOffered(f.ctx(), closed, &window));
        QTRY_COMPARE(f.journal->entriesAfter(0, 10).size(), 2);
        for (const JournalEntry& e : f.journal->entriesAfter(0, 10))
            QVERIFY(!e.closedTimeAdded);
        QCOMPARE(s.getElapsedTime(u"Pc 1"_s), AppState::Micros(600s));
        QCOMPARE(s.getElapsedTime(u"Arabia 2"_s), AppState::Micros(1200s));
    }
};

QTEST_MAIN(TestClosedTime)
#include "tst_closed_time.moc"
