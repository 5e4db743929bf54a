/*
 * Checks the device statistics page through its visible labels, buttons and chart rather than its
 * internals. Most tests build a Page, which fixes the clock at 15 December 2026, 16:30, feeds the
 * screen a list of journal entries and opens it on today's figures; the tests then click period
 * buttons and compare totals, ranking and chart values. Two tests wire the screen up themselves:
 * one counts how often the source is read, the other runs real sessions through state, recorder
 * and journal and reaches the page from the settings hub. The clock is global, so it must be set
 * before a screen is built and cleared afterwards.
 */
#include "core/common/local_date_time.h"
#include "core/journal/journal.h"
#include "core/journal/journal_recorder.h"
#include "core/state/amount_due.h"
#include "core/state/device_type.h"
#include "support/journal_entries.h"
#include "support/page_fixture.h"
#include "support/screen_checks.h"
#include "ui/journal/device_statistics_screen.h"
#include "ui/journal/income_chart.h"
#include "ui/settings/settings_screen.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

// The statistics page read and clicked the way an owner uses it.
class TestDeviceStatisticsScreen final : public QObject {
    Q_OBJECT

    static JournalEntry at(const QString& when, const QString& device, qint64 seconds,
                           double total) {
        return testsupport::sessionAt(when, device, seconds, total);
    }

    // A month of a lounge up to Tuesday 15 December 2026, with the same
    // device twice a day, a midnight session and Arabic device names.
    static QList<JournalEntry> lounge() {
        // The two Pc 3 rows lie one second apart across midnight, so an off-by-one in the day
        // limits moves 2000 or 1500 to the wrong day. The 50000 of 30 November is larger than all
        // of December together (28250), so it would top the month's ranking if it leaked in.
        QList<JournalEntry> s{
            at(u"2026-11-30T23:30:00"_s, u"Pc 1"_s, 3600, 50000), // last month
            at(u"2026-12-01T18:00:00"_s, u"Table 2"_s, 5400, 6000),
            at(u"2026-12-12T21:00:00"_s, u"Arabia 2"_s, 7200, 9000),
            at(u"2026-12-14T23:59:59"_s, u"Pc 3"_s, 3600, 2000),
            at(u"2026-12-15T00:00:00"_s, u"Pc 3"_s, 1800, 1500),
            at(u"2026-12-15T13:00:00"_s, u"Arabia 2"_s, 3600, 4500),
            at(u"2026-12-15T14:00:00"_s, u"Arabia 2"_s, 1800, 2250),
            at(u"2026-12-15T15:00:00"_s, u"طاولة كبيرة (VIP)"_s, 0, 3000),
        };
        // A walk-in sale is no device's income.
        JournalEntry sale;
        // Counted by mistake, this sale would raise today's income from 11250 to 15250 and the
        // sessions from 4 to 5.
        sale.type = JournalEntry::Type::Sale;
        sale.time = LocalDateTime(2026, 12, 15, 15, 30);
        sale.lines = {{u"شاي بالحليب"_s, u"مشروبات"_s, 2000, 2, std::nullopt}};
        sale.total = 4000;
        s.append(sale);
        return s;
    }

    struct Page : testsupport::PageWindow<> {
        explicit Page(QList<JournalEntry> entries = lounge(), bool dark = true) {
            Theme::apply(dark);
            // Must come before the screen is built, since today, yesterday, the week and the
            // chart's month all follow from this moment.
            LocalDateTime::setNowSourceForTesting(
                [] { return LocalDateTime(2026, 12, 15, 16, 30); });
            // The source ignores the range it is asked for and hands over every entry, so the page
            // itself has to leave out what lies outside the period. It looks up journal at each
            // call, which is why the list can be filled after opening and extended later by a
            // test.
            screen = open(new DeviceStatisticsScreen(
                f.ctx(), [this](const LocalDateTime&, const LocalDateTime&) { return journal; }));
            journal = std::move(entries);
            screen->setPeriod(DeviceStatistics::Period::Today);
        }
        ~Page() { LocalDateTime::setNowSourceForTesting({}); }

        QString text(const QString& name) const {
            auto* l = screen->findChild<QLabel*>(name);
            // A missing or hidden label yields a marker with its name, so a failed comparison
            // tells which label was not there instead of showing an empty text.
            return l && l->isVisible() ? l->text() : u"<none: "_s + name + u">"_s;
        }
        void click(const QString& name) const {
            auto* b = screen->findChild<QPushButton*>(name);
            // A failure here leaves only click(); the calling test is marked as failed but runs
            // on.
            QVERIFY2(b && b->isVisible(), qPrintable(name));
            QTest::mouseClick(b, Qt::LeftButton);
            QTest::qWait(10);
        }
        QStringList ranking() const {
            QStringList names;
            // Labels are numbered from 1 without gaps, and the first missing number ends the list.
            // With no rank_1 the result is empty.
            for (int i = 1;; ++i) {
                auto* l = screen->findChild<QLabel*>(u"rank_"_s + QString::number(i));
                if (!l)
                    return names;
                names << l->text();
            }
        }

        QList<JournalEntry> journal;
        DeviceStatisticsScreen* screen = nullptr;
    };

private Q_SLOTS:
    void periods_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("sessions");
        QTest::addColumn<QString>("hours");
        QTest::addColumn<QString>("income");
        QTest::addColumn<QStringList>("ranking");
        // Today: 1800 + 3600 + 1800 + 0 seconds make 2:00, and 1500 + 4500 + 2250 + 3000 make
        // 11250. The two Arabia 2 sessions join to 6750 and rank first.
        QTest::newRow("today") << u"period_today"_s << u"4"_s << u"2:00"_s << u"11250 د.ع"_s
                               << QStringList{u"Arabia 2"_s, u"طاولة كبيرة (VIP)"_s, u"Pc 3"_s};
        QTest::newRow("yesterday") << u"period_yesterday"_s << u"1"_s << u"1:00"_s << u"2000 د.ع"_s
                                   << QStringList{u"Pc 3"_s};
        // The week takes in Saturday the 12th but not the 1st: 11250 + 2000 + 9000 = 22250. Pc 3
        // now has 3500 and passes the VIP table's 3000.
        QTest::newRow("week") << u"period_week"_s << u"6"_s << u"5:00"_s << u"22250 د.ع"_s
                              << QStringList{u"Arabia 2"_s, u"Pc 3"_s, u"طاولة كبيرة (VIP)"_s};
        QTest::newRow("month") << u"period_month"_s << u"7"_s << u"6:30"_s << u"28250 د.ع"_s
                               << QStringList{u"Arabia 2"_s, u"Table 2"_s, u"Pc 3"_s,
                                              u"طاولة كبيرة (VIP)"_s};
    }
    void periods() {
        QFETCH(QString, button);
        QFETCH(QStringList, ranking);
        // The page already stands on today, so the first row clicks the period that is selected.
        Page page;
        page.click(button);
        QTEST(page.text(u"totalSessions"_s), "sessions");
        QTEST(page.text(u"totalHours"_s), "hours");
        QTEST(page.text(u"totalIncome"_s), "income");
        QCOMPARE(page.ranking(), ranking);
        auto* b = page.screen->findChild<QPushButton*>(button);
        QVERIFY(b->isChecked());
    }

    void perDeviceAndPerKind() {
        Page page;
        page.click(u"period_month"_s);
        QCOMPARE(page.text(u"device_Arabia 2_sessions"_s), u"3"_s);
        QCOMPARE(page.text(u"device_Arabia 2_hours"_s), u"3:30"_s);
        QCOMPARE(page.text(u"device_Arabia 2_income"_s), u"15750 د.ع"_s);
        QCOMPARE(page.text(u"device_Pc 3_sessions"_s), u"2"_s);
        QCOMPARE(page.text(u"kind_pc_name"_s), u"PC"_s);
        QCOMPARE(page.text(u"kind_pc_income"_s), u"3500 د.ع"_s);
        QCOMPARE(page.text(u"kind_console_sessions"_s), u"3"_s);
        QCOMPARE(page.text(u"kind_table_hours"_s), u"1:30"_s);
        // The VIP table's Arabic name fits none of the three known kinds, so its 3000 lands here
        // and not under tables.
        QCOMPARE(page.text(u"kind_other_name"_s), u"أجهزة أخرى"_s);
        QCOMPARE(page.text(u"kind_other_income"_s), u"3000 د.ع"_s);
    }

    // The chart always shows this month, day by day, whatever the period.
    void chartShowsEveryDayOfTheMonth() {
        Page page;
        page.click(u"period_yesterday"_s);
        auto* chart = page.screen->findChild<IncomeChart*>(u"incomeChart"_s);
        QVERIFY(chart && chart->isVisible());
        // The list is counted from 0, so at(14) is the 15th, while barRect() takes the day number
        // itself. Days still to come are included with 0, as at(15) shows for the 16th.
        QCOMPARE(chart->income().size(), qsizetype(31));
        QCOMPARE(chart->income().at(0), 6000.0);
        QCOMPARE(chart->income().at(11), 9000.0);
        QCOMPARE(chart->income().at(13), 2000.0);
        QCOMPARE(chart->income().at(14), 11250.0);
        QCOMPARE(chart->income().at(15), 0.0);
        QCOMPARE(page.text(u"chartTitle"_s), u"الدخل اليومي – ديسمبر 2026"_s);
        // Right to left: day 1 at the right, the best day the tallest.
        QVERIFY(chart->barRect(1).left() > chart->barRect(31).left());
        QVERIFY(chart->barRect(15).height() > chart->barRect(12).height());
        QCOMPARE(chart->barRect(16).height(), 0.0);
    }

    void emptyPeriodSaysSo() {
        Page page(QList<JournalEntry>{});
        QCOMPARE(page.text(u"statsEmptyText"_s), u"لا توجد جلسات في هذه الفترة"_s);
        // The total stays visible and reads 0; a hidden label would give the marker from text().
        QCOMPARE(page.text(u"totalIncome"_s), u"0 د.ع"_s);
        QVERIFY(page.ranking().isEmpty());
    }

    // Opening reads the sums once; a period button once more; showing the
    // page again reads only after the journal changed.
    void readsOncePerChange() {
        Theme::apply(true);
        LocalDateTime::setNowSourceForTesting([] { return LocalDateTime(2026, 12, 15, 16, 30); });
        testsupport::PageWindow<> page;
        int reads = 0;
        qint64 lastNumber = 40;
        QList<JournalEntry> journal = lounge();
        auto* screen = page.open(new DeviceStatisticsScreen(
            page.f.ctx(),
            [&](const LocalDateTime& from, const LocalDateTime& to) {
                ++reads;
                // Unlike Page, this source narrows to the asked range and returns sums per device
                // and day. Today must still count 4 sessions although two of them share a device
                // and a day.
                return JournalTotals::perDevicePerDay(JournalTotals::between(journal, from, to));
            },
            [&] { return lastNumber; }));
        QTest::qWait(20);
        QCOMPARE(reads, 1);
        auto* total = screen->findChild<QLabel*>(u"totalSessions"_s);
        QVERIFY(total);
        QCOMPARE(total->text(), u"4"_s);
        QTest::mouseClick(screen->findChild<QPushButton*>(u"period_week"_s), Qt::LeftButton);
        QCOMPARE(reads, 2);
        // Choosing the period that is already shown must not read again.
        QTest::mouseClick(screen->findChild<QPushButton*>(u"period_week"_s), Qt::LeftButton);
        QCOMPARE(reads, 2);
        screen->hide();
        screen->show();
        QCOMPARE(reads, 2);
        screen->hide();
        journal.append(at(u"2026-12-15T16:00:00"_s, u"Pc 3"_s, 3600, 1500));
        // The number has to move together with the list: the earlier hide and show, with the
        // number still at 40, caused no read.
        ++lastNumber;
        screen->show();
        QCOMPARE(reads, 3);
        // The chosen week survives hiding: 6 sessions and the new one make 7, where today alone
        // would give 5.
        QCOMPARE(screen->findChild<QLabel*>(u"totalSessions"_s)->text(), u"7"_s);
        LocalDateTime::setNowSourceForTesting({});
    }

    // A session closed while the page is covered counts once it is back.
    void readsTheJournalAgainWhenShown() {
        Page page;
        QCOMPARE(page.text(u"totalSessions"_s), u"4"_s);
        page.screen->hide();
        page.journal.append(at(u"2026-12-15T16:00:00"_s, u"Pc 3"_s, 3600, 1500));
        page.screen->show();
        QTRY_COMPARE(page.text(u"totalSessions"_s), u"5"_s);
        QCOMPARE(page.ranking().first(), u"Arabia 2"_s);
        // 1500 from midnight plus the new 1500.
        QCOMPARE(page.text(u"device_Pc 3_income"_s), u"3000 د.ع"_s);
    }

    // The whole way: sessions emptied on the state are journalled, and the
    // page reached from the settings hub shows what their bills charged.
    void fromTheSettingsHubAfterADayOfPlay() {
        QTemporaryDir home;
        LocalDateTime::setNowSourceForTesting([] { return LocalDateTime(2026, 12, 15, 22, 10); });
        testsupport::PageWindow<> page;
        AppState& s = *page.f.state;
        Journal journal(home.path());
        QVERIFY(journal.load());
        // Must exist before the first device is emptied, as it is what turns a reset into a
        // journal entry.
        JournalRecorder recorder(s, journal);

        s.updatePcDevicePrice(u"Pc 2"_s, 3000);
        s.startTimer(u"Pc 2"_s);
        // Each tick is one second of play: 5400 ticks are 1:30, which at 3000 an hour costs 4500.
        for (int i = 0; i < 5400; ++i)
            s.tickSession(u"Pc 2"_s);
        s.stopTimer(u"Pc 2"_s);
        s.addOrders(u"Pc 2"_s, {{u"شاي بالحليب"_s, 2000, 2, {}, {}, {}}});
        s.setNote(u"Pc 2"_s, u"1*750 كيك"_s);
        // Taken before the reset, which clears the charge: 4500 for play, 2 × 2000 for tea and 1 ×
        // 750 from the note make 9250.
        const double pc2Due = AmountDue::of(s, u"Pc 2"_s).total;
        QCOMPARE(pc2Due, 9250.0);
        s.resetDevice(u"Pc 2"_s);
        s.addOrders(u"Table 1"_s, {{u"نرگيلة (تفاحتين)"_s, 8000, 1, {}, {}, {}}});
        s.resetDevice(u"Table 1"_s);
        s.setCustomerCount(u"Pc 5"_s, 2); // nothing to charge: no session
        s.resetDevice(u"Pc 5"_s);

        AppContext ctx = page.f.ctx();
        ctx.journal = &journal;
        auto* settings = page.open(new SettingsScreen(ctx));
        auto* card = settings->findChild<QWidget*>(u"settingsCard_statistics"_s);
        QVERIFY(card && card->isVisible());
        QTest::mouseClick(card, Qt::LeftButton);
        auto* stats = qobject_cast<DeviceStatisticsScreen*>(page.stack->top());
        QVERIFY(stats);
        auto text = [stats](const QString& name) {
            auto* l = stats->findChild<QLabel*>(name);
            return l ? l->text() : QString();
        };
        QCOMPARE(text(u"totalSessions"_s), u"2"_s);
        QCOMPARE(text(u"rank_1"_s), u"Pc 2"_s);
        QCOMPARE(text(u"device_Pc 2_income"_s), DeviceStatisticsScreen::incomeText(pc2Due));
        QCOMPARE(text(u"device_Pc 2_hours"_s), u"1:30"_s);
        QCOMPARE(text(u"rank_2"_s), u"Table 1"_s);
        // 9250 from Pc 2 and 8000 from Table 1, which was charged for an order without any play.
        QCOMPARE(text(u"totalIncome"_s), u"17250 د.ع"_s);
        QCOMPARE(stats->findChild<IncomeChart*>()->income().at(14), 17250.0);
        LocalDateTime::setNowSourceForTesting({});
    }

    void backReturns() {
        Page page;
        page.click(u"backButton"_s);
        // Polls, so the page change need not be finished when the click returns.
        QTRY_COMPARE(page.stack->top(), page.below);
    }

    void hoursText_data() {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("text");
        // Seconds are cut off, not rounded, hours run past 24 without turning into days (31 × 24 =
        // 744), and a negative length shows as zero.
        QTest::newRow("zero") << qint64(0) << u"0:00"_s;
        QTest::newRow("59 s") << qint64(59) << u"0:00"_s;
        QTest::newRow("90 min") << qint64(5400) << u"1:30"_s;
        QTest::newRow("a month of one device") << qint64(31LL * 24 * 3600) << u"744:00"_s;
        QTest::newRow("negative") << qint64(-5) << u"0:00"_s;
    }
    void hoursText() {
        QFETCH(qint64, seconds);
        QTEST(DeviceStatisticsScreen::hoursText(seconds), "text");
    }

    void render_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << true;
        QTest::newRow("light") << false;
    }
    void render() {
        QFETCH(bool, dark);
        const QString look = dark ? u"dark"_s : u"light"_s;
        Page page(lounge(), dark);
        page.click(u"period_month"_s);
        // Returns an empty text when nothing is clipped, otherwise a description that becomes the
        // failure message.
        const QString clipped = testsupport::firstClipped(page.window, u"statistics"_s);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped));
        QVERIFY(testsupport::saveScreen(page.window, u"statistics-month-"_s + look));
        // Tall enough to show the chart under the tables.
        page.window.resize(1280, 1500);
        // The look in the name keeps the dark and light runs from overwriting each other's
        // pictures.
        QVERIFY(testsupport::saveScreen(page.window, u"statistics-month-full-"_s + look));
        page.click(u"period_yesterday"_s);
        QVERIFY(testsupport::saveScreen(page.window, u"statistics-yesterday-"_s + look));
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestDeviceStatisticsScreen)
#include "tst_device_statistics_screen.moc"
