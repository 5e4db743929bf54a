#include "core/journal/day_close.h"
#include "ui/common/confirm_dialog.h"
#include "ui/common/page_stack.h"
#include "ui/finance/financial_reports_screen.h"
#include "ui/journal/journal_fixture.h"
#include "ui/sessions/control_tab.h"
#include "ui/sessions/device_details.h"

#include "ui/finance/finance_fixture.h"

#include <QComboBox>
#include <QLineEdit>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using namespace testsupport;

// What the cashier sees of the takings rules: where an expense was paid
// from, the month's totals kept beside its key, what a transfer overwrites.
class TestTakingsScreens final : public QObject {
    Q_OBJECT

    struct Reports {
        Reports() {
            setNow(financeNow());
            stack.setLayoutDirection(Qt::RightToLeft);
            stack.push(below);
            stack.resize(1280, 800);
            stack.show();
            screen = new FinancialReportsScreen(f.ctx());
            stack.push(screen);
        }
        ~Reports() { LocalDateTime::setNowSourceForTesting({}); }
        JournalFixture f;
        PageStack stack;
        QWidget* below = new QWidget;
        FinancialReportsScreen* screen = nullptr;
    };

    static QDialog* addExpenseDialog(Reports& r) {
        tap(r.screen, u"monthlyExpensesCard"_s);
        QDialog* monthly = nullptr;
        [&] { QTRY_VERIFY((monthly = dialogNamed(r.screen, u"monthlyExpensesDialog"_s))); }();
        if (!monthly)
            return nullptr;
        press(monthly, u"monthlyEmptyAdd"_s);
        QDialog* d = nullptr;
        [&] { QTRY_VERIFY((d = dialogNamed(r.screen, u"expenseDialog"_s))); }();
        return d;
    }

private Q_SLOTS:
    void init() { ConfirmDialog::setNextAnswer(std::nullopt); }

    // Only an expense from the drawer lowers the cash the close expects.
    void expensePaidFrom_data() {
        QTest::addColumn<int>("choice");
        QTest::addColumn<bool>("elsewhere");
        QTest::addColumn<double>("expected");
        QTest::newRow("the drawer, as it opens") << -1 << false << -750.0;
        QTest::newRow("elsewhere") << 1 << true << 0.0;
    }
    void expensePaidFrom() {
        QFETCH(int, choice);
        QFETCH(bool, elsewhere);
        QFETCH(double, expected);
        Reports r;
        QDialog* d = addExpenseDialog(r);
        QVERIFY(d);
        auto* paidFrom = d->findChild<QComboBox*>(u"expensePaidFrom"_s);
        QVERIFY(paidFrom);
        QCOMPARE(paidFrom->currentText(), u"من الصندوق"_s);
        QTRY_COMPARE(QApplication::focusWidget(), d->findChild<QLineEdit*>(u"expenseType"_s));
        type(u"إيجار"_s);
        key(Qt::Key_Return);
        type(u"750"_s);
        if (choice >= 0) {
            paidFrom->setFocus();
            QTest::keyClick(paidFrom, Qt::Key_Down);
            QCOMPARE(paidFrom->currentText(), u"مدفوع من خارج الصندوق"_s);
        }
        press(d, u"expenseSave"_s);
        QTRY_VERIFY(!dialogNamed(r.screen, u"expenseDialog"_s));
        const LedgerEntry stored = r.f.state().todayExpenses().first();
        QCOMPARE(stored.paidElsewhere(), elsewhere);
        QCOMPARE(stored.has("paidFrom"), elsewhere); // a drawer expense is stored as before
        QCOMPARE(DayClose::openDay(*r.f.journal).expectedCash(), expected);

        // Edited back the other way: the close follows the edit.
        r.f.state().updateExpense(
            stored, LedgerEntry::expense(u"إيجار"_s, 750.0, QString(), *stored.date(), !elsewhere));
        QCOMPARE(DayClose::openDay(*r.f.journal).expectedCash(), elsewhere ? -750.0 : 0.0);
    }

    // The month's totals are journalled before the ledgers empty, and shown
    // beside its key; the open day's expected cash does not move.
    void closedMonthShowsItsTotals() {
        Reports r;
        AppState& s = r.f.state();
        QVERIFY(s.addExpense(LedgerEntry::expense(u"كهرباء"_s, 550.0, QString(), financeNow())));
        QVERIFY(s.addRevenue(LedgerEntry::revenue(300.0, u"إيراد يوم الخميس"_s, financeNow())));
        const double before = DayClose::openDay(*r.f.journal).expectedCash();
        ConfirmDialog::setNextAnswer(true);
        press(r.screen, u"addMonthButton"_s);
        QVERIFY(s.todayExpenses().isEmpty());
        QCOMPARE(DayClose::openDay(*r.f.journal).expectedCash(), before);
        tap(r.screen, u"completedMonthsButton"_s);
        QDialog* d = nullptr;
        QTRY_VERIFY((d = dialogNamed(r.screen, u"completedMonthsDialog"_s)));
        QWidget* card = d->findChild<QWidget*>(u"monthCard_0"_s);
        QCOMPARE(textOf(card, u"monthKey"_s), u"2025-03"_s);
        QCOMPARE(textOf(card, u"monthTotals"_s),
                 u"الإيرادات: 300 د.ع | المصروفات: 550 د.ع | الصافي: -250 د.ع\n"
                 u"مبيعات الشهر من سجل المبيعات: 0 د.ع"_s);
    }

    // The walk-in list is offered as no transfer target; the question names
    // what the target holds before it is overwritten.
    void transferShowsWhatTheTargetHolds() {
        JournalFixture f;
        AppState& s = f.state();
        QVERIFY(
            !DeviceDetails::transferCandidates(s, u"Pc 3"_s).contains(AppState::directSaleName()));
        QVERIFY(DeviceDetails::transferCandidates(s, u"Pc 3"_s).contains(u"Pc 5"_s));
        QCOMPARE(ControlTab::targetHoldings(s, u"Pc 5"_s), QString());
        s.getDeviceData(u"Pc 5"_s).elapsedTime = 3600s;
        s.setNote(u"Pc 5"_s, u"زبون دائم، 2*500"_s);
        const QString held = ControlTab::targetHoldings(s, u"Pc 5"_s);
        QVERIFY2(held.contains(u"01:00:00"_s), qPrintable(held));
        QVERIFY2(held.contains(u"1500 د.ع"_s), qPrintable(held));
        QVERIFY2(held.contains(u"زبون دائم، 2*500"_s), qPrintable(held));
    }
};

QTEST_MAIN(TestTakingsScreens)
#include "tst_takings_screens.moc"
