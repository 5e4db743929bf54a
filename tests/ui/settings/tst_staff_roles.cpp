// A cashier at the counter sees the owner's actions but cannot reach them;
// the owner can. Driven through the real screens with a real login.
#include "core/auth/auth_service.h"
#include "core/common/local_date_time.h"
#include "core/state/app_state.h"
#include "core/state/ledger_entry.h"
#include "support/modal_answer.h"
#include "support/page_fixture.h"
#include "support/typing.h"
#include "ui/common/confirm_dialog.h"
#include "ui/finance/debts_screen.h"
#include "ui/finance/financial_reports_screen.h"
#include "ui/settings/settings_card.h"
#include "ui/settings/settings_screen.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestStaffRoles final : public QObject {
    Q_OBJECT

    struct Counter : testsupport::PageWindow<> {
        explicit Counter(const QString& who) { f.auth->login(who); }
    };

    static QDialog* visibleDialog(const QWidget* root, const QString& name) {
        for (QDialog* d : root->findChildren<QDialog*>(name))
            if (d->isVisible())
                return d;
        return nullptr;
    }

private Q_SLOTS:
    void init() { ConfirmDialog::setNextAnswer(std::nullopt); }

    // Every owner's card of the settings hub: locked with its reason for the
    // cashier, and a click opens nothing; the owner's click opens its page.
    void hubCards_data() {
        QTest::addColumn<QString>("card");
        QTest::addColumn<bool>("opensPage"); // false: opens a dialog
        QTest::newRow("prices") << u"prices"_s << true;
        QTest::newRow("printers") << u"printers"_s << true;
        QTest::newRow("devices") << u"devices"_s << true;
        QTest::newRow("catalogue") << u"orderPrices"_s << false;
        QTest::newRow("rounding") << u"rounding"_s << false;
        QTest::newRow("cashiers' rights") << u"staff"_s << false;
    }
    void hubCards() {
        QFETCH(QString, card);
        QFETCH(bool, opensPage);
        {
            Counter c(u"نور"_s);
            auto* hub = c.open(new SettingsScreen(c.f.ctx()));
            auto* target = hub->findChild<SettingsCard*>(u"settingsCard_"_s + card);
            QVERIFY(target);
            QVERIFY(target->isVisible()); // shown, not hidden
            QVERIFY(target->isLocked());
            QVERIFY(!target->isEnabled());
            auto* reason = target->findChild<QLabel*>(u"lockedReason"_s);
            QVERIFY(reason && reason->isVisible());
            QVERIFY(reason->text().contains(u"للمالك فقط"_s));
            QTest::mouseClick(target, Qt::LeftButton);
            QTest::keyClick(target, Qt::Key_Return);
            QCoreApplication::processEvents();
            QCOMPARE(c.stack->top(), hub);
            QVERIFY(!visibleDialog(hub, QString()));
            // The cards of the counter's work stay open to the cashier.
            for (const QString& open : {u"reports"_s, u"debts"_s, u"backup"_s})
                QVERIFY2(!hub->findChild<SettingsCard*>(u"settingsCard_"_s + open)->isLocked(),
                         qPrintable(open));
        }
        if (!opensPage)
            return; // the owner's dialogs are modal; their own tests open them
        Counter c(u"ali"_s);
        auto* hub = c.open(new SettingsScreen(c.f.ctx()));
        auto* target = hub->findChild<SettingsCard*>(u"settingsCard_"_s + card);
        QVERIFY(!target->isLocked());
        QVERIFY(!target->findChild<QLabel*>(u"lockedReason"_s));
        QTest::mouseClick(target, Qt::LeftButton);
        QTRY_VERIFY(c.stack->top() != hub);
    }

    // The owner sets the approval PIN (typed in Arabic-Indic digits) and the
    // cashier's discount limit; two PINs that differ are refused in place.
    void ownerSetsPinAndLimit() {
        Counter c(u"ali"_s);
        auto* hub = c.open(new SettingsScreen(c.f.ctx()));
        auto* card = hub->findChild<SettingsCard*>(u"settingsCard_staff"_s);
        bool refusedFirst = false;
        testsupport::onNextModal(u"staffSettingsDialog"_s, [&refusedFirst](QWidget* d) {
            auto* pin = d->findChild<QLineEdit*>(u"approvalPin"_s);
            auto* again = d->findChild<QLineEdit*>(u"approvalPinAgain"_s);
            auto* limit = d->findChild<QLineEdit*>(u"discountLimit"_s);
            testsupport::typeKeys(pin, u"٤٨٢١"_s);
            QTest::keyClicks(again, u"4822"_s);
            QTest::mouseClick(d->findChild<QPushButton*>(u"staffSave"_s), Qt::LeftButton);
            auto* error = d->findChild<QLabel*>(u"staffError"_s);
            refusedFirst =
                d->isVisible() && error->isVisible() && error->text() == u"الرمزان غير متطابقين"_s;
            again->clear();
            QTest::keyClicks(again, u"4821"_s);
            limit->selectAll();
            testsupport::typeKeys(limit, u"٢٥٠٠"_s);
            QTest::mouseClick(d->findChild<QPushButton*>(u"staffSave"_s), Qt::LeftButton);
            // Still open: refused; closed here so the test reports it.
            if (d->isVisible())
                static_cast<QDialog*>(d)->reject();
        });
        QTest::mouseClick(card, Qt::LeftButton);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QVERIFY(refusedFirst);
        QVERIFY(c.f.auth->hasApprovalPin());
        QCOMPARE(c.f.auth->cashierDiscountLimit(), 2500);
        c.f.auth->login(u"نور"_s);
        QVERIFY(c.f.auth->mayDiscount(2500));
        QVERIFY(!c.f.auth->mayDiscount(2501));
        QCOMPARE(c.f.auth->approve(StaffAction::VoidLine, u"4821"_s).value(), u"ali"_s);
    }

    // The books' buttons: shown greyed for the cashier with the reason,
    // working for the owner.
    void booksButtons_data() {
        QTest::addColumn<QString>("who");
        QTest::addColumn<bool>("may");
        QTest::newRow("cashier") << u"نور"_s << false;
        QTest::newRow("owner") << u"ali"_s << true;
    }
    void booksButtons() {
        QFETCH(QString, who);
        QFETCH(bool, may);
        Counter c(who);
        AppState& s = *c.f.state;
        const LocalDateTime now = LocalDateTime::now();
        QVERIFY(s.addExpense(LedgerEntry::expense(u"كهرباء"_s, 25000, {}, now)));
        QVERIFY(s.addRevenue(LedgerEntry::revenue(10000, u"إيراد يوم الخميس"_s, now)));
        QVERIFY(s.addDebt(u"حسين"_s, 7500));

        auto* reports = c.open(new FinancialReportsScreen(c.f.ctx()));
        auto* closeMonth = reports->findChild<QPushButton*>(u"addMonthButton"_s);
        QVERIFY(closeMonth->isVisible());
        QCOMPARE(closeMonth->isEnabled(), may);
        if (!may)
            QVERIFY(closeMonth->toolTip().contains(u"للمالك فقط"_s));
        // Called as the button would: nothing is closed for the cashier.
        if (!may) {
            reports->_completeCurrentMonth();
            QCOMPARE(s.completedMonths().size(), 0);
            QCOMPARE(s.todayExpenses().size(), 1);
        }
        reports->_showMonthlyExpensesDialog();
        QDialog* expenses = nullptr;
        QTRY_VERIFY((expenses = visibleDialog(reports, u"monthlyExpensesDialog"_s)));
        auto* removeExpense = expenses->findChild<QPushButton*>(u"expenseDelete_0"_s);
        QVERIFY(removeExpense && removeExpense->isVisible());
        QCOMPARE(removeExpense->isEnabled(), may);
        QVERIFY(expenses->findChild<QPushButton*>(u"expenseEdit_0"_s)->isEnabled());
        if (!may) {
            // Even asked directly, the cashier's delete does nothing.
            ConfirmDialog::setNextAnswer(true);
            reports->_deleteExpense(s.todayExpenses().first(), expenses);
            QCOMPARE(s.todayExpenses().size(), 1);
        }
        expenses->close();
        reports->_showMonthlyRevenueDialog();
        QDialog* revenues = nullptr;
        QTRY_VERIFY((revenues = visibleDialog(reports, u"monthlyRevenueDialog"_s)));
        QCOMPARE(revenues->findChild<QPushButton*>(u"revenueDelete_0"_s)->isEnabled(), may);
        revenues->close();
        c.stack->pop(reports);

        auto* debts = c.open(new DebtsScreen(c.f.ctx()));
        QTRY_VERIFY(debts->findChild<QPushButton*>(u"debtDelete_0"_s));
        auto* removeDebt = debts->findChild<QPushButton*>(u"debtDelete_0"_s);
        QVERIFY(removeDebt->isVisible());
        QCOMPARE(removeDebt->isEnabled(), may);
        // Taking a repayment is the counter's work.
        QVERIFY(debts->findChild<QPushButton*>(u"debtRepay_0"_s)->isEnabled());
        if (may) {
            ConfirmDialog::setNextAnswer(true);
            QTest::mouseClick(removeDebt, Qt::LeftButton);
            QTRY_COMPARE(s.debts().size(), 0);
        }
    }
};

QTEST_MAIN(TestStaffRoles)
#include "tst_staff_roles.moc"
