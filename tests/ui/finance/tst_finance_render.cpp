// Renders the monthly reports and debts screens and their dialogs, with
// data, in both looks to PNG files under build/artifacts/screens/ for a person
// to look at, and checks that no label or button text is cut off.
#include "finance_fixture.h"

#include "support/screen_checks.h"
#include "ui/common/confirm_dialog.h"
#include "ui/common/theme.h"
#include "ui/finance/debts_screen.h"
#include "ui/finance/financial_reports_screen.h"

#include <QLineEdit>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace testsupport;

// Each screen gets one slot that takes all its pictures in turn, run once for the dark look and
// once for the light. The steps within a slot depend on each other: a dialog must be closed before
// the next one with the same object name is looked up, and the books are emptied only after the
// filled pictures are taken.
class TestFinanceRender final : public QObject {
    Q_OBJECT

    static void save(QWidget& w, const QString& name) { QVERIFY(saveScreen(w, name)); }

    // firstClipped gives back an empty string when nothing is cut off; otherwise its text becomes
    // the failure message, with `where` telling which picture it concerns.
    static void checkNothingClipped(QWidget& root, const QString& where) {
        const QString clipped = firstClipped(root, where, {u"summaryTitle"_s});
        QVERIFY2(clipped.isEmpty(), qPrintable(clipped));
    }

    // Shows a dialog's picture and its check, then closes it.
    static void shoot(QDialog* d, const QString& name) {
        // The lookup result is passed in unchecked, so a dialog that did not open arrives here as
        // null and fails before it is used.
        QVERIFY(d);
        QTest::qWait(30);
        checkNothingClipped(*d, name);
        save(*d, name);
        d->reject();
    }

    // A confirmation runs its own loop: picture it from inside, then cancel.
    static void shootConfirmation(QWidget* context, const QString& name,
                                  const std::function<void()>& open) {
        // The timer has to be started before open(), because open() does not return until the
        // dialog is closed. The shot fires inside the dialog's own loop, and reject() there is
        // what lets open() return. If no modal dialog is up, `seen` stays false and the last check
        // fails.
        bool seen = false;
        QTimer::singleShot(80, context, [&] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!d)
                return;
            seen = true;
            checkNothingClipped(*d, name);
            save(*d, name);
            d->reject();
        });
        open();
        QVERIFY(seen);
    }

    // The March figures come to 917512.5 in expenses (125000 + 750000 + 42500 + 12.5) and 760000
    // in revenue (300000 + 410000 + 50000). They mix long and fractional amounts, and entries with
    // and without a description.
    static void seedBooks(AppState& s) {
        const LocalDateTime now = financeNow();
        s.addExpense(LedgerEntry::expense(u"كهرباء"_s, 125000, u"فاتورة المولدة - آذار"_s,
                                          LocalDateTime(2025, 3, 2, 11)));
        s.addExpense(LedgerEntry::expense(u"إيجار"_s, 750000, {}, LocalDateTime(2025, 3, 1, 9)));
        s.addExpense(LedgerEntry::expense(u"مشتريات"_s, 42500, u"شاي بالحليب، سكر، أكواب"_s, now));
        s.addExpense(LedgerEntry::expense(u"نرگيلة (تفاحتين)"_s, 12.5, {}, now));
        s.addRevenue(
            LedgerEntry::revenue(300000, u"إيراد يوم الخميس"_s, LocalDateTime(2025, 3, 6, 23)));
        s.addRevenue(
            LedgerEntry::revenue(410000, u"إيراد يوم الجمعة"_s, LocalDateTime(2025, 3, 7, 23)));
        // Built from JSON so that the entry has no description key at all, which the call used for
        // the other revenues always supplies.
        s.addRevenue(LedgerEntry(
            nlohmann::ordered_json{{"amount", 50000.0}, {"date", "2025-03-08T22:00:00.000"}}));
        s.addCompletedMonth(u"2025-01"_s);
        s.addCompletedMonth(u"2025-02"_s);
    }

private Q_SLOTS:
    // An answer left preset would keep the real confirmation from opening, and shootConfirmation
    // needs it on screen.
    void init() { ConfirmDialog::setNextAnswer(std::nullopt); }

    void reports_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("dark") << true;
        QTest::newRow("light") << false;
    }
    void reports() {
        QFETCH(bool, dark);
        const QString look = dark ? u"dark"_s : u"light"_s;
        FinancePage<FinancialReportsScreen> p;
        // The look is set and the books are filled before open(), so the first picture already has
        // both.
        Theme::apply(dark);
        seedBooks(p.state());
        p.open();
        checkNothingClipped(p.stack, u"reports"_s);
        save(p.stack, u"finance-reports-"_s + look);

        p.screen->_showMonthlyExpensesDialog();
        QDialog* monthly = nullptr;
        QTRY_VERIFY((monthly = dialogNamed(p.screen, u"monthlyExpensesDialog"_s)));
        checkNothingClipped(*monthly, u"monthly expenses"_s);
        save(*monthly, u"finance-monthly-expenses-"_s + look);

        press(monthly, u"expenseEdit_0"_s);
        shoot(dialogNamed(p.screen, u"expenseDialog"_s), u"finance-expense-edit-"_s + look);
        // The confirmation is cancelled, so the expense stays and the monthly list behind it is
        // unchanged.
        shootConfirmation(p.screen, u"finance-expense-delete-"_s + look,
                          [&] { press(monthly, u"expenseDelete_0"_s); });
        monthly->reject();

        p.screen->_showMonthlyRevenueDialog();
        QTRY_VERIFY((monthly = dialogNamed(p.screen, u"monthlyRevenueDialog"_s)));
        checkNothingClipped(*monthly, u"monthly revenue"_s);
        save(*monthly, u"finance-monthly-revenue-"_s + look);
        monthly->reject();

        p.screen->_showAddExpenseDialog();
        QDialog* add = nullptr;
        QTRY_VERIFY((add = dialogNamed(p.screen, u"expenseDialog"_s)));
        add->findChild<QLineEdit*>(u"expenseType"_s)->setText(u"صيانة"_s);
        press(add, u"expenseSave"_s); // no amount: the red message shows in the dialog
        {
            // The message covers none of the dialog's buttons.
            auto* bar = add->findChild<MessageBar*>(u"messageBar"_s);
            QVERIFY(bar && bar->isVisible());
            // Buttons may sit in nested widgets, so mapTo() turns each position into dialog
            // coordinates before it is compared with the bar's rectangle. Hidden buttons are
            // skipped because they cannot be covered.
            for (QPushButton* b : add->findChildren<QPushButton*>()) {
                if (!b->isVisible())
                    continue;
                const QRect at(b->mapTo(add, QPoint(0, 0)), b->size());
                QVERIFY2(!bar->geometry().intersects(at), qPrintable(b->objectName()));
            }
        }
        shoot(add, u"finance-expense-add-refused-"_s + look);

        p.screen->_showAddRevenueDialog();
        shoot(dialogNamed(p.screen, u"revenueDialog"_s), u"finance-revenue-add-"_s + look);

        p.screen->_showCompletedMonthsDialog();
        shoot(dialogNamed(p.screen, u"completedMonthsDialog"_s),
              u"finance-completed-months-"_s + look);

        shootConfirmation(p.screen, u"finance-close-month-"_s + look,
                          [&] { press(p.screen, u"addMonthButton"_s); });

        // A loss month, and the empty dialogs.
        p.state().clearCurrentMonthData();
        // 300 in revenue against 550 in expenses gives a net of -250.
        p.state().addExpense(LedgerEntry::expense(u"رواتب"_s, 550, {}, financeNow()));
        p.state().addRevenue(LedgerEntry::revenue(300, u"إيراد يوم السبت"_s, financeNow()));
        QTest::qWait(30);
        checkNothingClipped(p.stack, u"reports loss"_s);
        save(p.stack, u"finance-reports-loss-"_s + look);
        p.state().clearCurrentMonthData();
        p.screen->_showMonthlyExpensesDialog();
        shoot(dialogNamed(p.screen, u"monthlyExpensesDialog"_s),
              u"finance-monthly-expenses-empty-"_s + look);
    }

    // Qt Test looks for a data slot named after the test, so this one passes on the same two
    // looks.
    void debts_data() { reports_data(); }
    void debts() {
        QFETCH(bool, dark);
        const QString look = dark ? u"dark"_s : u"light"_s;
        FinancePage<DebtsScreen> p;
        Theme::apply(dark);
        p.open();
        checkNothingClipped(p.stack, u"debts empty"_s);
        save(p.stack, u"finance-debts-empty-"_s + look);

        AppState& s = p.state();
        s.addDebt(u"أبو علي (الطاولة 3)"_s, 12.5);
        s.addDebt(u"محمد جاسم الحداد"_s, 250000);
        // The same name and amount go in twice, so the picture includes a repeated debtor.
        s.addDebt(u"سيف"_s, 2.5);
        s.addDebt(u"سيف"_s, 2.5);
        QTest::qWait(30);
        checkNothingClipped(p.stack, u"debts"_s);
        save(p.stack, u"finance-debts-"_s + look);

        p.screen->_showAddDebtDialog();
        QDialog* add = nullptr;
        QTRY_VERIFY((add = dialogNamed(p.screen, u"debtDialog"_s)));
        // The negative amount is there to be refused, which keeps the dialog open for its picture.
        add->findChild<QLineEdit*>(u"debtAmount"_s)->setText(u"-5"_s);
        press(add, u"debtConfirm"_s);
        shoot(add, u"finance-debt-add-refused-"_s + look);

        // Adding and editing share the object name debtDialog, so the add dialog must be closed by
        // now or the lookup could return it.
        press(p.screen, u"debtEdit_1"_s);
        QDialog* edit = nullptr;
        QTRY_VERIFY((edit = dialogNamed(p.screen, u"debtDialog"_s)));
        shoot(edit, u"finance-debt-edit-"_s + look);

        shootConfirmation(p.screen, u"finance-debt-delete-"_s + look,
                          [&] { press(p.screen, u"debtDelete_0"_s); });
    }
};

QTEST_MAIN(TestFinanceRender)
#include "tst_finance_render.moc"
