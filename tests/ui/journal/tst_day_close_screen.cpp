#include "core/journal/day_close.h"
#include "core/journal/day_close_report.h"
#include "core/journal/sqlite_db.h"
#include "core/printing/pdf_probe.h"
#include "support/page_fixture.h"
#include "support/screen_checks.h"
#include "support/test_support.h"
#include "ui/common/confirm_dialog.h"
#include "ui/common/message_bar.h"
#include "ui/common/theme.h"
#include "ui/journal/day_close_screen.h"
#include "ui/journal/journal_fixture.h"
#include "ui/sessions/direct_sale_tab.h"
#include "ui/settings/settings_screen.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using testsupport::clickIn;

namespace {

OrderItem line(const QString& name, double price, qint64 quantity) {
    const LocalDateTime now = LocalDateTime::now();
    return OrderItem{name, price, quantity, now, now, std::nullopt};
}

// Two sessions, a walk-in sale with one line deleted again, and an expense.
void playDay(AppState& s) {
    s.updatePcDevicePrice(u"Pc 1"_s, 2000.0);
    s.getDeviceData(u"Pc 1"_s).elapsedTime = 5400s;
    s.addOrders(u"Pc 1"_s, {line(u"شاي بالحليب"_s, 2000.0, 2)});
    s.resetDevice(u"Pc 1"_s); // 3000 play + 4000 orders

    s.setMode(u"Arabia 2"_s, u"multi"_s);
    s.getDeviceData(u"Arabia 2"_s).elapsedTime = 3600s;
    s.setNote(u"Arabia 2"_s, u"2*500 بيبسي"_s);
    s.addOrders(u"Arabia 2"_s, {line(u"نرگيلة (تفاحتين)"_s, 8000.0, 1)});
    s.resetDevice(u"Arabia 2"_s); // 3000 play + 8000 + 1000 note

    s.addOrders(AppState::directSaleName(),
                {line(u"قهوة"_s, 2500.0, 2), line(u"برغر"_s, 5000.0, 1)});
    s.removeOrder(s.getOrders(AppState::directSaleName()).at(1)); // -5000
    s.addExpense(LedgerEntry::expense(u"مصروف"_s, 1500.0, u"ثلج"_s, LocalDateTime::now()));
}
// Takings 7000 + 12000 + 10000 - 5000 = 24000; expected 22500.

QString shown(const QWidget* root, const QString& name) {
    auto* l = root->findChild<QLabel*>(name);
    return l ? l->text() : u"<none>"_s;
}

// Writes a printed document and its picture where a person can look at them.
void keepReceipt(const QString& name, const QByteArray& pdf) {
    const QDir dir(testsupport::artifactsDir(u"receipts"_s));
    QFile f(dir.filePath(name + u".pdf"_s));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(pdf);
    f.close();
    QProcess::execute(u"pdftoppm"_s, {u"-png"_s, u"-r"_s, u"150"_s, u"-singlefile"_s, f.fileName(),
                                      dir.filePath(name)});
}

} // namespace

class TestDayCloseScreen final : public QObject {
    Q_OBJECT

    using Window = testsupport::PageWindow<testsupport::JournalFixture>;

    // The page as a cashier reaches it: the settings hub, then its card.
    static DayCloseScreen* openFromHub(Window& w) {
        w.f.session.ui.auth->login(u"ali"_s);
        auto* hub = w.open(new SettingsScreen(w.f.ctx()));
        auto* card = hub->findChild<QWidget*>(u"settingsCard_dayClose"_s);
        if (!card)
            return nullptr;
        QTest::mouseClick(card, Qt::LeftButton);
        if (!QTest::qWaitFor([&] { return w.window.findChild<DayCloseScreen*>() != nullptr; },
                             2000))
            return nullptr;
        return w.window.findChild<DayCloseScreen*>();
    }

    static void typeCounted(DayCloseScreen* page, const QString& amount) {
        auto* field = page->findChild<QLineEdit*>(u"countedCashField"_s);
        QTest::mouseClick(field, Qt::LeftButton);
        QTRY_VERIFY(field->hasFocus());
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Backspace);
        // One key event per character, as a keyboard sends them (Arabic digits too).
        for (const QChar c : amount)
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown,
                                QString(c), Qt::NoModifier);
    }

private Q_SLOTS:
    void cleanup() { ConfirmDialog::setNextAnswer(std::nullopt); }

    void shortDrawerIsRedWithItsMinusInFront() {
        Window w;
        w.f.state().addExpense(
            LedgerEntry::expense(u"رواتب"_s, 25000.0, u"أجور الأسبوع"_s, LocalDateTime::now()));
        DayCloseScreen* page = openFromHub(w);
        QVERIFY(page);
        auto* expected = page->findChild<QLabel*>(u"expectedCashValue"_s);
        QVERIFY(expected);
        // The minus stays in front of the digits on the right-to-left line.
        QCOMPARE(expected->text(),
                 QString(QChar(0x2066)) + u"-25,000"_s + QChar(0x2069) + u" د.ع"_s);
        QCOMPARE(expected->property("tone").toString(), Theme::danger().name());
        QVERIFY(expected->styleSheet().contains(Theme::danger().name()));
        QVERIFY(testsupport::saveScreen(w.window, u"day-close-short"_s));
    }

    void showsTheDayAndClosesIt() {
        Window w;
        playDay(w.f.state());
        DayCloseScreen* page = openFromHub(w);
        QVERIFY(page);
        QCOMPARE(shown(page, u"kindCount_Pc"_s), u"1 جلسة"_s);
        QCOMPARE(shown(page, u"kindHours_Pc"_s), u"1:30 ساعة"_s);
        QCOMPARE(shown(page, u"kindIncome_Pc"_s), u"3,000 د.ع"_s);
        QCOMPARE(shown(page, u"kindIncome_Arabia"_s), u"3,000 د.ع"_s);
        QCOMPARE(shown(page, u"kindCount_Table"_s), u"0 جلسة"_s);
        QCOMPARE(shown(page, u"notesValue"_s), u"1,000 د.ع"_s);
        QCOMPARE(shown(page, u"walkInValue"_s), u"10,000 د.ع"_s);
        QCOMPARE(shown(page, u"voidsValue"_s), u"5,000 د.ع"_s);
        QCOMPARE(shown(page, u"takingsValue"_s), u"24,000 د.ع"_s);
        QCOMPARE(shown(page, u"expensesValue"_s), u"1,500 د.ع"_s);
        QCOMPARE(shown(page, u"expectedCashValue"_s), u"22,500 د.ع"_s);
        QStringList categories;
        for (QWidget* row : page->findChildren<QWidget*>(u"categoryRow"_s))
            categories << row->findChild<QLabel*>(u"rowCaption"_s)->text() + u'=' +
                              row->findChild<QLabel*>(u"categoryAmount"_s)->text();
        QCOMPARE(categories,
                 QStringList({u"مشروبات=9,000 د.ع"_s, u"أراكيل=8,000 د.ع"_s, u"مأكولات=0 د.ع"_s}));
        QVERIFY(page->findChild<QWidget*>(u"closesEmpty"_s));

        auto* close = page->findChild<QPushButton*>(u"closeDayButton"_s);
        QVERIFY(!close->isEnabled()); // nothing counted yet
        typeCounted(page, u"22000"_s);
        QCOMPARE(shown(page, u"cashDifference"_s), u"الفرق — نقص: 500 د.ع"_s);
        QVERIFY(close->isEnabled());
        QVERIFY(testsupport::saveScreen(w.window, u"day-close"_s));
        const QString clipped = testsupport::firstClipped(w.window, u"day close"_s);
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped));

        // The cashier changes their mind first: nothing happens.
        ConfirmDialog::setNextAnswer(false);
        QTest::mouseClick(close, Qt::LeftButton);
        QVERIFY(w.f.journal->closes().isEmpty());
        QVERIFY(w.f.printed().jobs().isEmpty());

        ConfirmDialog::setNextAnswer(true);
        QTest::mouseClick(close, Qt::LeftButton);
        QCOMPARE(w.f.journal->closes().size(), 1);
        const JournalEntry recorded = w.f.journal->closes().first();
        // The walk-in list starts the new day empty, and emptying it
        // recorded nothing after the close.
        const DeviceData* walkIn = w.f.state().data().devices.find(AppState::directSaleName());
        QVERIFY(walkIn && walkIn->orders.isEmpty());
        QCOMPARE(w.f.journal->lastNumber(), recorded.number);
        QCOMPARE(recorded.expectedCash, 22500.0);
        QCOMPARE(recorded.countedCash, 22000.0);
        QCOMPARE(recorded.expenses, 1500.0);
        QTRY_COMPARE(w.f.printed().jobs().size(), 1);
        const RecordingPrintSink::Job job = w.f.printed().jobs().first();
        keepReceipt(u"day-close-report"_s, job.pdf);
        const QString text = pdfprobe::text(job.pdf);
        for (const QString& expected :
             {u"تقريرإغلاقاليوم"_s, u"24000"_s, u"22500"_s, u"22000"_s, u"9000"_s, u"8000"_s,
              u"أراكيل"_s, u"مشروبات"_s, u"بلايستيشن"_s})
            QVERIFY2(text.contains(pdfprobe::squeeze(expected)),
                     qPrintable(expected + u" in "_s + text));
        QVERIFY(!text.contains(u"نسخة"_s));
        // The report's own table: every row, no note prefix, no product
        // columns, no count where none applies.
        for (const OrderItem& row : DayCloseReport::lines(
                 DayClose::closedDay(*w.f.journal, recorded), recorded.countedCash, recorded.time))
            QVERIFY2(text.contains(pdfprobe::squeeze(row.name)),
                     qPrintable(row.name + u" in "_s + text));
        for (const QString& absent : {u"ملاحظة"_s, u"المنتج"_s, u"الكمية"_s})
            QVERIFY2(!text.contains(absent), qPrintable(absent + u" in "_s + text));
        QVERIFY(text.contains(pdfprobe::squeeze(u"البند"_s)));
        // Shortfall and expenses are negative (the text layer puts the sign
        // after RTL; read row by row, as laid out, so each sign stays on its row).
        const QString rows =
            pdfprobe::squeeze(pdfprobe::run(u"pdftotext"_s, job.pdf, {u"-layout"_s}));
        QVERIFY2(rows.contains(u"500-د.عالفرق"_s), qPrintable(rows)); // -500, no count
        QVERIFY2(rows.contains(u"1500-د.ع1"_s), qPrintable(rows));    // -1500, one expense
        QTRY_VERIFY(w.window.findChild<MessageBar*>(u"messageBar"_s));
        QCOMPARE(w.window.findChild<MessageBar*>(u"messageBar"_s)->text(),
                 u"✅ تم إغلاق اليوم وطباعة التقرير"_s);

        // A new, empty day; the close is listed and prints again as a copy.
        QTRY_COMPARE(shown(page, u"takingsValue"_s), u"0 د.ع"_s);
        QCOMPARE(shown(page, u"expensesValue"_s), u"0 د.ع"_s);
        QCOMPARE(page->findChild<QLineEdit*>(u"countedCashField"_s)->text(), QString());
        QVERIFY(!close->isEnabled());
        const QString number = QString::number(recorded.number);
        QVERIFY(page->findChild<QWidget*>(u"closeRow_"_s + number));
        clickIn(page, u"reprintClose_"_s + number);
        QTRY_COMPARE(w.f.printed().jobs().size(), 2);
        const QString copy = pdfprobe::text(w.f.printed().jobs().at(1).pdf);
        QVERIFY(copy.contains(u"نسخة"_s));
        QVERIFY(copy.contains(u"24000"_s));
        QVERIFY(copy.contains(u"22500"_s));
        keepReceipt(u"day-close-report-copy"_s, w.f.printed().jobs().at(1).pdf);
        QVERIFY(testsupport::saveScreen(w.window, u"day-close-after"_s));
    }

    // The hub has no such card where no journal is kept.
    void noCardWithoutJournal() {
        testsupport::PageWindow<> w;
        w.f.auth->login(u"ali"_s);
        auto* hub = w.open(new SettingsScreen(w.f.ctx()));
        QVERIFY(!hub->findChild<QWidget*>(u"settingsCard_dayClose"_s));
    }

    void countedCashMustBeANumber_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("difference");
        QTest::newRow("zero") << u"0"_s << true << u"الفرق — مطابق: 0 د.ع"_s;
        QTest::newRow("more") << u"1500.5"_s << true << u"الفرق — زيادة: 1,500 د.ع"_s;
        QTest::newRow("eastern digits") << u"٢٥٠٠"_s << true << u"الفرق — زيادة: 2,500 د.ع"_s;
        QTest::newRow("negative") << u"-5"_s << false << QString();
        QTest::newRow("dot only") << u"."_s << false << QString();
        QTest::newRow("two dots") << u"1.2.3"_s << false << QString();
    }
    void countedCashMustBeANumber() {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QString, difference);
        Window w;
        DayCloseScreen* page = openFromHub(w);
        QVERIFY(page);
        typeCounted(page, typed);
        QCOMPARE(page->findChild<QPushButton*>(u"closeDayButton"_s)->isEnabled(), accepted);
        QCOMPARE(shown(page, u"cashDifference"_s), difference);
    }

    // The last bill of a device, printed again from the journal as a copy.
    void reprintLastBillOfDevice() {
        testsupport::DeviceScreen<testsupport::JournalFixture> before(u"Pc 3"_s, 2);
        QVERIFY(!before.details->findChild<QPushButton*>(u"reprintBillButton"_s)->isVisible());
        AppState& s = before.f.state();
        s.getDeviceData(u"Pc 3"_s).elapsedTime = 3600s;
        s.setCustomerCount(u"Pc 3"_s, 3);
        s.addOrders(u"Pc 3"_s, {line(u"شاي بالحليب"_s, 2000.0, 2)});
        s.setNote(u"Pc 3"_s, u"1*250 ماء"_s);
        clickIn(before.details, u"printBillButton"_s);
        QTRY_COMPARE(before.f.printed().jobs().size(), 1);
        const QString original = pdfprobe::text(before.f.printed().jobs().first().pdf);
        s.resetDevice(u"Pc 3"_s);
        QTRY_VERIFY(before.details->findChild<QPushButton*>(u"reprintBillButton"_s)->isVisible());
        clickIn(before.details, u"reprintBillButton"_s);
        QTRY_COMPARE(before.f.printed().jobs().size(), 2);
        const QString copy = pdfprobe::text(before.f.printed().jobs().at(1).pdf);
        keepReceipt(u"bill-copy"_s, before.f.printed().jobs().at(1).pdf);
        QVERIFY(copy.contains(u"نسخة"_s));
        // Every line and the total as first printed.
        for (const QString& part : {u"عددالأشخاص|3"_s, u"01:00:00"_s, u"11500د.ع"_s,
                                    u"شايبالحليب24000د.ع"_s, u"250*1ماء"_s, u"5750د.ع"_s}) {
            QVERIFY2(original.contains(part), qPrintable(part + u" in "_s + original));
            QVERIFY2(copy.contains(part), qPrintable(part + u" in "_s + copy));
        }
    }

    // The last walk-in basket, printed again as a copy with its total; a
    // line deleted since does not change what was sold.
    void reprintLastWalkInSale() {
        testsupport::JournalFixture f;
        QWidget window;
        window.setLayoutDirection(Qt::RightToLeft);
        auto* layout = new QVBoxLayout(&window);
        auto* tab = new DirectSaleTab(f.ctx(), &window);
        layout->addWidget(tab);
        window.resize(1280, 800);
        window.show();
        auto* reprint = tab->findChild<QPushButton*>(u"reprintSaleButton"_s);
        QVERIFY(!reprint->isVisible());
        AppState& s = f.state();
        s.addOrders(AppState::directSaleName(), {line(u"شاي"_s, 1500.0, 2)});
        s.addOrders(AppState::directSaleName(),
                    {line(u"نرگيلة (تفاحتين)"_s, 8000.0, 1), line(u"قهوة"_s, 2500.0, 3)});
        s.removeOrder(s.getOrders(AppState::directSaleName()).at(1));
        QTRY_VERIFY(reprint->isVisible());
        clickIn(tab, u"reprintSaleButton"_s);
        QTRY_COMPARE(f.printed().jobs().size(), 1);
        const QString copy = pdfprobe::text(f.printed().jobs().first().pdf);
        keepReceipt(u"walk-in-copy"_s, f.printed().jobs().first().pdf);
        for (const QString& part :
             {u"البيعالمباشر(نسخة)"_s, u"نرگيلة(تفاحتين)"_s, u"قهوة"_s, u"7500"_s, u"15500"_s})
            QVERIFY2(copy.contains(pdfprobe::squeeze(part)), qPrintable(part + u" in "_s + copy));
        QVERIFY(!copy.contains(u"شاي"_s)); // an earlier basket
    }

    // The recent closes, newest first, and older ones a page at a time.
    void recentClosesThenOlderOnes() {
        Window w;
        for (int day = 0; day < 25; ++day) {
            w.f.state().addOrders(AppState::directSaleName(), {line(u"قهوة"_s, 2500.0, 1)});
            QVERIFY(DayClose::close(*w.f.journal, 2500.0));
        }
        DayCloseScreen* page = openFromHub(w);
        QVERIFY(page);
        const auto shownCloses = [page] {
            QList<int> numbers;
            for (QWidget* row : page->findChildren<QWidget*>()) {
                if (row->objectName().startsWith(u"closeRow_"_s) && !row->isHidden())
                    numbers.append(row->objectName().mid(9).toInt());
            }
            std::sort(numbers.begin(), numbers.end(), std::greater<>());
            return numbers;
        };
        QCOMPARE(shownCloses().size(), DayCloseScreen::closesPerPage);
        QCOMPARE(shownCloses().first(), 50);
        QCOMPARE(shownCloses().last(), 32);
        QVERIFY(!page->findChild<QWidget*>(u"closesEmpty"_s)->isVisible());
        clickIn(page, u"olderClosesButton"_s);
        // Rows added to a shown list are shown by the next turn of the loop.
        QTRY_COMPARE(shownCloses().size(), 20);
        QCOMPARE(shownCloses().last(), 12);
        clickIn(page, u"olderClosesButton"_s);
        QTRY_COMPARE(shownCloses().size(), 25);
        QCOMPARE(shownCloses().last(), 2);
        QVERIFY(!page->findChild<QPushButton*>(u"olderClosesButton"_s)->isVisible());
    }

    // A sale while the page is open moves the day's figures; the list of
    // closes is not built again.
    void aSaleRebuildsTheDayOnly() {
        Window w;
        w.f.state().addOrders(AppState::directSaleName(), {line(u"قهوة"_s, 2500.0, 1)});
        QVERIFY(DayClose::close(*w.f.journal, 2500.0));
        DayCloseScreen* page = openFromHub(w);
        QVERIFY(page);
        QPointer<QWidget> row = page->findChild<QWidget*>(u"closeRow_2"_s);
        QVERIFY(row);
        QCOMPARE(shown(page, u"takingsValue"_s), u"0 د.ع"_s);
        w.f.state().addOrders(AppState::directSaleName(), {line(u"برغر"_s, 5000.0, 2)});
        QTRY_COMPARE(shown(page, u"takingsValue"_s), u"10,000 د.ع"_s);
        QTest::qWait(20);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(row); // the same row, not deleted and made again
        QVERIFY(row->isVisible());
    }

    // A journal found damaged with no copy to open: the notice stays on the
    // page until the owner confirms having seen it.
    void aNewJournalNoticeStaysUntilSeen() {
        Window w;
        const QString path = w.f.journal->path();
        w.f.journal->close();
        QFile damaged(path);
        QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write(QByteArray("not a journal").repeated(100));
        damaged.close();
        QVERIFY(w.f.journal->load());
        DayCloseScreen* page = openFromHub(w);
        QVERIFY(page);
        auto* banner = page->findChild<QWidget*>(u"journalProblemBanner"_s);
        QVERIFY(banner->isVisible());
        QVERIFY(shown(page, u"journalProblemText"_s).contains(u"بدأ سجل مبيعات جديد"_s));
        QVERIFY(shown(page, u"journalProblemText"_s)
                    .contains(QDir::toNativeSeparators(w.f.journal->problem().damagedPath)));
        clickIn(page, u"journalProblemSeen"_s);
        QVERIFY(!banner->isVisible());
        QVERIFY(w.f.journal->problem().isEmpty());
    }

    // A close the journal cannot store is not made: the red bar says why,
    // the counted cash stays typed, and it goes through once the cause is gone.
    void aCloseThatCannotBeRecordedIsNotMade() {
        Window w;
        playDay(w.f.state());
        DayCloseScreen* page = openFromHub(w);
        QVERIFY(page);
        typeCounted(page, u"22500"_s);
        auto other = std::make_unique<SqliteDb>(w.f.journal->path(), SqliteDb::Mode::OpenExisting);
        other->exec("BEGIN IMMEDIATE");
        ConfirmDialog::setNextAnswer(true);
        clickIn(page, u"closeDayButton"_s);
        auto* bar = w.window.findChild<MessageBar*>(u"messageBar"_s);
        QVERIFY(bar);
        QCOMPARE(bar->kind(), MessageBar::Kind::Error);
        QVERIFY2(
            bar->text().startsWith(u"تعذر تسجيل العملية في سجل المبيعات: قاعدة البيانات مقفلة"_s),
            qPrintable(bar->text()));
        QVERIFY(w.f.journal->closes().isEmpty());
        QVERIFY(w.f.printed().jobs().isEmpty());
        QCOMPARE(page->findChild<QLineEdit*>(u"countedCashField"_s)->text(), u"22500"_s);
        other->exec("ROLLBACK");
        other.reset();
        ConfirmDialog::setNextAnswer(true);
        clickIn(page, u"closeDayButton"_s);
        QCOMPARE(w.f.journal->closes().size(), 1);
        QCOMPARE(w.f.journal->closes().first().countedCash, 22500.0);
    }

    // A walk-in basket the journal cannot store is not sold: the red bar, and
    // the same basket open again for another try.
    void aWalkInBasketThatCannotBeRecordedStaysOpen() {
        testsupport::JournalFixture f;
        QWidget window;
        window.setLayoutDirection(Qt::RightToLeft);
        auto* layout = new QVBoxLayout(&window);
        auto* tab = new DirectSaleTab(f.ctx(), &window);
        layout->addWidget(tab);
        window.resize(1280, 800);
        window.show();
        auto other = std::make_unique<SqliteDb>(f.journal->path(), SqliteDb::Mode::OpenExisting);
        other->exec("BEGIN IMMEDIATE");
        clickIn(tab, u"directSaleTile"_s);
        OrderDialog* d = testsupport::openedDialog(tab);
        QVERIFY(d);
        clickIn(d, u"itemPlus_شاي بالحليب"_s);
        clickIn(d, u"itemPlus_شاي بالحليب"_s);
        clickIn(d, u"orderSave"_s);
        QTRY_VERIFY(testsupport::openedDialog(tab) && testsupport::openedDialog(tab) != d);
        OrderDialog* again = testsupport::openedDialog(tab);
        QCOMPARE(again->basket().size(), 1);
        QCOMPARE(again->basket().first().name, u"شاي بالحليب"_s);
        QCOMPARE(again->basket().first().quantity, 2);
        auto* bar = window.findChild<MessageBar*>(u"messageBar"_s);
        QVERIFY(bar && bar->kind() == MessageBar::Kind::Error);
        QVERIFY(bar->text().startsWith(u"تعذر تسجيل العملية في سجل المبيعات: "_s));
        QVERIFY(f.state().getOrders(AppState::directSaleName()).isEmpty());
        QCOMPARE(f.journal->count(), 0);
        other->exec("ROLLBACK");
        other.reset();
        clickIn(again, u"orderSave"_s);
        QTRY_VERIFY(!testsupport::openedDialog(tab));
        QCOMPARE(f.state().getOrders(AppState::directSaleName()).size(), 1);
        QCOMPARE(f.journal->count(), 1);
        QCOMPARE(f.journal->lastSale()->total, 4000.0);
    }
};

QTEST_MAIN(TestDayCloseScreen)
#include "tst_day_close_screen.moc"
