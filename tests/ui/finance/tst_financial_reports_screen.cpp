/*
 * Drives the financial reports screen the way a user would, by tapping cards, pressing buttons and
 * typing, and compares what is shown with the entries held in AppState. A test builds its own
 * page, fills the state before or after p.open(), and where it changes an entry checks the stored
 * ledger, the message bar and the figures. State is checked straight after a press, while redraws
 * and closing dialogs are waited for with the QTRY_ macros. Expected titles and dates depend on
 * the fixture's clock standing at 15 March 2025, 10:30:00.250.
 */
#include "finance_fixture.h"

#include "core/state/ledger_entry.h"
#include "ui/common/confirm_dialog.h"
#include "ui/common/icons.h"
#include "ui/common/theme.h"
#include "ui/finance/financial_reports_screen.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace testsupport;

// Widgets are found by object name. Names of list rows and their buttons end in the row's
// position, as in expenseEdit_0, so the same entry answers to another name once it moves or an
// earlier one is removed.
class TestFinancialReportsScreen final : public QObject {
    Q_OBJECT

    using Page = FinancePage<FinancialReportsScreen>;

    // Tones are compared as colour names, read from Theme at the time of the call so that they
    // match the look in force.
    static const QString green() { return Theme::success().name(); }
    static const QString red() { return Theme::danger().name(); }

    // The description comes last here so that it can be left out; LedgerEntry::expense takes it
    // before the date.
    static LedgerEntry expense(const QString& type, double amount, const LocalDateTime& date,
                               const QString& description = {}) {
        return LedgerEntry::expense(type, amount, description, date);
    }
    // The weekday is appended to the fixed wording, so the default gives "إيراد يوم الخميس". That
    // is the same form the revenue dialog stores.
    static LedgerEntry revenue(double amount, const LocalDateTime& date,
                               const QString& day = u"الخميس"_s) {
        return LedgerEntry::revenue(amount, u"إيراد يوم "_s + day, date);
    }

    // Taps a card and waits for its dialog. QTRY_VERIFY contains a plain return, which does not
    // compile in a function that returns a value, so it sits in a lambda. On failure only the
    // lambda is left and null is returned, which is why callers check the result.
    static QDialog* openMonthly(const Page& p, const QString& card, const QString& dialog) {
        tap(p.screen, card);
        QDialog* d = nullptr;
        [&] { QTRY_VERIFY((d = dialogNamed(p.screen, dialog))); }();
        return d;
    }

    // Gives null when the dialog has no line edit of that name.
    static QLineEdit* field(const QWidget* dialog, const QString& name) {
        return dialog->findChild<QLineEdit*>(name);
    }

private Q_SLOTS:
    // Runs before every test and every data row, so an answer preset by one test cannot settle a
    // confirmation in the next.
    void init() { ConfirmDialog::setNextAnswer(std::nullopt); }

    // With nothing recorded, a net of zero counts as a profit: the word is "ربح" and the tone is
    // green. Each list also shows its own empty text and a button for adding the first entry.
    void noEntriesShowZeroEverywhere() {
        Page p;
        p.open();
        QCOMPARE(textOf(p.screen, u"summaryTitle"_s), u"الملخص المالي - مارس 2025"_s);
        QCOMPARE(textOf(p.screen, u"summaryRevenue"_s), u"0.0 د.ع"_s);
        QCOMPARE(textOf(p.screen, u"summaryExpenses"_s), u"0.0 د.ع"_s);
        QCOMPARE(textOf(p.screen, u"summaryNet"_s), u"0.0 د.ع"_s);
        QCOMPARE(toneOf(p.screen, u"summaryNet"_s), green());
        QCOMPARE(textOf(p.screen, u"monthlyRevenueValue"_s), u"0.0 د.ع"_s);
        QCOMPARE(textOf(p.screen, u"monthlyExpensesValue"_s), u"0.0 د.ع"_s);
        QCOMPARE(textOf(p.screen, u"netProfitWord"_s), u"ربح"_s);
        QCOMPARE(toneOf(p.screen, u"netProfitWord"_s), green());
        QCOMPARE(textOf(p.screen, u"netProfitValue"_s), u"0.0 د.ع"_s);
        QCOMPARE(toneOf(p.screen, u"netProfitValue"_s), green());
        QCOMPARE(textOf(p.screen, u"netProfitBand"_s), u"الإيرادات: 0.0 - المصروفات: 0.0"_s);
        QCOMPARE(textOf(p.screen, u"completedMonthsCount"_s), u"لا توجد أشهر مكتملة بعد"_s);

        QDialog* expenses = openMonthly(p, u"monthlyExpensesCard"_s, u"monthlyExpensesDialog"_s);
        QVERIFY(expenses);
        QCOMPARE(textOf(expenses, u"monthlyTitle"_s), u"المصروفات الشهرية - مارس 2025"_s);
        QCOMPARE(textOf(expenses, u"monthlyEmptyText"_s), u"لا توجد مصروفات هذا الشهر"_s);
        QCOMPARE(expenses->findChild<QPushButton*>(u"monthlyEmptyAdd"_s)->text(), u"إضافة مصروف"_s);
        QCOMPARE(expenses->findChild<QPushButton*>(u"monthlyAdd"_s)->toolTip(), u"إضافة مصروف"_s);
        QCOMPARE(textOf(expenses, u"monthlyTotalCaption"_s), u"إجمالي المصروفات لشهر مارس 2025"_s);
        // The total in the dialog spells the currency out, while the cards and the summary use the
        // short form.
        QCOMPARE(textOf(expenses, u"monthlyTotal"_s), u"0.0 دينار عراقي"_s);
        press(expenses, u"monthlyClose"_s);
        // The dialog goes away on a later turn of the event loop, so its absence is waited for.
        QTRY_VERIFY(!dialogNamed(p.screen, u"monthlyExpensesDialog"_s));

        QDialog* revenues = openMonthly(p, u"monthlyRevenueCard"_s, u"monthlyRevenueDialog"_s);
        QVERIFY(revenues);
        QCOMPARE(textOf(revenues, u"monthlyTitle"_s), u"الإيرادات الشهرية - مارس 2025"_s);
        QCOMPARE(textOf(revenues, u"monthlyEmptyText"_s), u"لا توجد إيرادات هذا الشهر"_s);
        QCOMPARE(revenues->findChild<QPushButton*>(u"monthlyEmptyAdd"_s)->text(), u"إضافة إيراد"_s);
        QCOMPARE(textOf(revenues, u"monthlyTotalCaption"_s), u"إجمالي الإيرادات لشهر مارس 2025"_s);
        QCOMPARE(textOf(revenues, u"monthlyTotal"_s), u"0.0 دينار عراقي"_s);
        press(revenues, u"monthlyClose"_s);

        tap(p.screen, u"completedMonthsButton"_s);
        QDialog* months = nullptr;
        QTRY_VERIFY((months = dialogNamed(p.screen, u"completedMonthsDialog"_s)));
        QCOMPARE(textOf(months, u"completedMonthsEmptyText"_s), u"لا توجد أشهر مكتملة بعد"_s);
        QCOMPARE(textOf(months, u"completedMonthsEmptyHint"_s),
                 u"اضغط على \"إضافة شهر جديد\" لبدء أول شهر مكتمل"_s);
    }

    // The result is expected in two forms: `net` keeps its sign for the summary, while `absolute`
    // is the same figure without a sign for the profit card, where word, icon and colour tell a
    // loss from a profit.
    void figures_data() {
        QTest::addColumn<QList<double>>("revenues");
        QTest::addColumn<QList<double>>("expenses");
        QTest::addColumn<QString>("net");
        QTest::addColumn<bool>("profit");
        QTest::addColumn<QString>("absolute");
        QTest::addColumn<QString>("band");
        // 300 - (500 + 50) = -250, shown with the minus in the summary and as 250.0 on the card.
        QTest::newRow("loss") << QList<double>{300} << QList<double>{500, 50} << u"-250.0 د.ع"_s
                              << false << u"250.0 د.ع"_s
                              << u"الإيرادات: 300.0 - المصروفات: 550.0"_s;
        QTest::newRow("profit") << QList<double>{750, 250} << QList<double>{12.5} << u"987.5 د.ع"_s
                                << true << u"987.5 د.ع"_s
                                << u"الإيرادات: 1000.0 - المصروفات: 12.5"_s;
        // 400 - 400 = 0 falls on the profit side, as it does with no entries at all.
        QTest::newRow("break even")
            << QList<double>{400} << QList<double>{400} << u"0.0 د.ع"_s << true << u"0.0 د.ع"_s
            << u"الإيرادات: 400.0 - المصروفات: 400.0"_s;
        // Two revenues equal in amount, date and text both count, giving 3000 rather than 1500.
        QTest::newRow("same entry twice")
            << QList<double>{1500, 1500} << QList<double>{} << u"3000.0 د.ع"_s << true
            << u"3000.0 د.ع"_s << u"الإيرادات: 3000.0 - المصروفات: 0.0"_s;
        // An amount this size must be written out in full digits, not in exponent form.
        QTest::newRow("large") << QList<double>{} << QList<double>{2500000000000}
                               << u"-2500000000000.0 د.ع"_s << false << u"2500000000000.0 د.ع"_s
                               << u"الإيرادات: 0.0 - المصروفات: 2500000000000.0"_s;
    }
    void figures() {
        QFETCH(QList<double>, revenues);
        QFETCH(QList<double>, expenses);
        QFETCH(QString, net);
        QFETCH(bool, profit);
        QFETCH(QString, absolute);
        QFETCH(QString, band);
        Page p;
        AppState& s = p.state();
        for (double r : revenues)
            s.addRevenue(revenue(r, LocalDateTime(2025, 3, 2, 20)));
        // The last second of 31 March still belongs to the month. Together with the February and
        // April entries below, this pins down both ends of the range.
        for (double e : expenses)
            s.addExpense(expense(u"صيانة"_s, e, LocalDateTime(2025, 3, 31, 23, 59, 59)));
        // Other months count in no figure.
        s.addExpense(expense(u"إيجار"_s, 9000, LocalDateTime(2025, 2, 28, 23, 59, 59)));
        // The same month a year earlier, so comparing the month number alone would wrongly count
        // it.
        s.addRevenue(revenue(7000, LocalDateTime(2024, 3, 10)));
        // Midnight on 1 April is the first moment outside the month.
        s.addRevenue(revenue(7000, LocalDateTime(2025, 4, 1)));
        p.open();
        const QString color = profit ? green() : red();
        QCOMPARE(textOf(p.screen, u"summaryNet"_s), net);
        QCOMPARE(toneOf(p.screen, u"summaryNet"_s), color);
        // Shown left to right, the minus in front of the digits.
        const QString raw = p.screen->findChild<QLabel*>(u"summaryNet"_s)->text();
        // U+2066 is the left-to-right isolate, expected only in front of a negative figure. The
        // label's raw text is read because the strings compared through textOf do not contain the
        // mark.
        QCOMPARE(raw.startsWith(QChar(0x2066)), !profit);
        QCOMPARE(textOf(p.screen, u"netProfitWord"_s), profit ? u"ربح"_s : u"خسارة"_s);
        QCOMPARE(toneOf(p.screen, u"netProfitWord"_s), color);
        QCOMPARE(p.screen->findChild<QLabel*>(u"netProfitIcon"_s)->property("glyph").toInt(),
                 int(profit ? icons::TrendingUp : icons::TrendingDown));
        QCOMPARE(textOf(p.screen, u"netProfitValue"_s), absolute);
        QCOMPARE(toneOf(p.screen, u"netProfitValue"_s), color);
        QCOMPARE(textOf(p.screen, u"netProfitBand"_s), band);
    }

    // Follows one expense from the empty list through the entry dialog, using Return to move
    // between fields, and then checks the ledger, the message, the cards and the list that stayed
    // open underneath.
    void addExpenseThroughTheDialogs() {
        Page p;
        p.open();
        QDialog* monthly = openMonthly(p, u"monthlyExpensesCard"_s, u"monthlyExpensesDialog"_s);
        QVERIFY(monthly);
        press(monthly, u"monthlyEmptyAdd"_s);
        QDialog* d = nullptr;
        QTRY_VERIFY((d = dialogNamed(p.screen, u"expenseDialog"_s)));
        QCOMPARE(textOf(d, u"expenseDialogTitle"_s), u"إضافة مصروف جديد"_s);
        // The first focus arrives once the window is active, so it is waited for. Later moves
        // happen within the key press and are checked directly.
        QTRY_COMPARE(QApplication::focusWidget(), field(d, u"expenseType"_s));
        // The space after the type is typed on purpose: the stored type has none, whereas the
        // description further down keeps its spaces at both ends.
        type(u"كهرباء "_s);
        key(Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), field(d, u"expenseAmount"_s));
        type(u"750"_s);
        key(Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), field(d, u"expenseDescription"_s));
        type(u" فاتورة شهر آذار "_s);
        press(d, u"expenseSave"_s);
        QTRY_VERIFY(!dialogNamed(p.screen, u"expenseDialog"_s));

        const QList<LedgerEntry> ledger = p.state().todayExpenses();
        QCOMPARE(ledger.size(), 1);
        // ordered_json keeps keys in the order they were added, so comparing the dumps checks the
        // key order as well as the values. The date is exact to the millisecond, which works only
        // because the clock is fixed.
        QCOMPARE(ledger.first().json().dump(),
                 nlohmann::ordered_json({{"type", "كهرباء"},
                                         {"amount", 750.0},
                                         {"description", " فاتورة شهر آذار "},
                                         {"date", "2025-03-15T10:30:00.250"}})
                     .dump());
        MessageBar* bar = barIn(p.screen);
        QVERIFY(bar);
        QCOMPARE(bar->text(), u"تم إضافة مصروف كهرباء بمبلغ 750.0 د.ع"_s);
        QCOMPARE(bar->kind(), MessageBar::Kind::Success);
        // The card is waited for first; the summary is read directly afterwards because by then it
        // has been brought up to date too.
        QTRY_COMPARE(textOf(p.screen, u"monthlyExpensesValue"_s), u"750.0 د.ع"_s);
        QCOMPARE(textOf(p.screen, u"summaryNet"_s), u"-750.0 د.ع"_s);
        // The open dialog shows the new entry at once, no longer "none".
        QTRY_VERIFY(!monthly->findChild<QWidget*>(u"monthlyEmpty"_s));
        auto* item = monthly->findChild<QWidget*>(u"expenseItem_0"_s);
        QVERIFY(item);
        // A row added to a shown list is shown by the next turn of the loop.
        QTRY_VERIFY(item->isVisible());
        QCOMPARE(textOf(item, u"entryTitle"_s), u"كهرباء"_s);
        QCOMPARE(textOf(item, u"entrySubtitle"_s), u" فاتورة شهر آذار "_s);
        QCOMPARE(textOf(item, u"entryAmount"_s), u"750.0 د.ع"_s);
        QCOMPARE(item->findChild<QLabel*>(u"entryIcon"_s)->property("glyph").toInt(),
                 int(icons::FlashOn));
        QCOMPARE(textOf(monthly, u"monthlyTotal"_s), u"750.0 دينار عراقي"_s);
    }

    // The icon follows the whole type text. "كهرباء منزل" begins with a known type but still gets
    // the general receipt icon, like any text that is not in the list.
    void expenseIcon_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("glyph");
        QTest::newRow("electricity") << u"كهرباء"_s << int(icons::FlashOn);
        QTest::newRow("rent") << u"إيجار"_s << int(icons::Home);
        QTest::newRow("internet") << u"إنترنت"_s << int(icons::Wifi);
        QTest::newRow("repairs") << u"صيانة"_s << int(icons::Build);
        QTest::newRow("purchases") << u"مشتريات"_s << int(icons::ShoppingCart);
        QTest::newRow("wages") << u"رواتب"_s << int(icons::Group);
        QTest::newRow("more words") << u"كهرباء منزل"_s << int(icons::Receipt);
        QTest::newRow("other") << u"نرگيلة (تفاحتين)"_s << int(icons::Receipt);
    }
    void expenseIcon() {
        QFETCH(QString, type);
        QFETCH(int, glyph);
        Page p;
        p.state().addExpense(expense(type, 100, financeNow()));
        p.open();
        QDialog* monthly = openMonthly(p, u"monthlyExpensesCard"_s, u"monthlyExpensesDialog"_s);
        QVERIFY(monthly);
        auto* item = monthly->findChild<QWidget*>(u"expenseItem_0"_s);
        QVERIFY(item);
        QCOMPARE(textOf(item, u"entryTitle"_s), type);
        QCOMPARE(item->findChild<QLabel*>(u"entryIcon"_s)->property("glyph").toInt(), glyph);
        // No description, no line for it.
        QVERIFY(!item->findChild<QLabel*>(u"entrySubtitle"_s));
    }

    // `shownAmount` is what the field holds after typing, which differs from `amount` when
    // characters are dropped. The message tells which of the two checks refused the entry.
    void refusedExpense_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("shownAmount");
        QTest::addColumn<QString>("message");
        const QString badAmount = u"يرجى إدخال مبلغ صحيح"_s;
        const QString noType = u"يرجى إدخال نوع المصروف"_s;
        // Both fields are wrong here and the amount message is expected, which fixes the order:
        // the amount is checked before the type.
        QTest::newRow("both empty: amount first")
            << QString() << QString() << QString() << badAmount;
        QTest::newRow("no amount") << u"إيجار"_s << QString() << QString() << badAmount;
        QTest::newRow("zero") << u"إيجار"_s << u"0"_s << u"0"_s << badAmount;
        // The zeros stay in the field as typed, but their value is still zero and is refused.
        QTest::newRow("zeros") << u"إيجار"_s << u"000"_s << u"000"_s << badAmount;
        // No letter gets into the field, so this ends up as an empty amount.
        QTest::newRow("letters only") << u"إيجار"_s << u"abc"_s << QString() << badAmount;
        // "-7.5" loses its sign and point and becomes 75, a valid amount. The entry is therefore
        // refused for its type, which is only spaces.
        QTest::newRow("sign and point dropped") << u"   "_s << u"-7.5"_s << u"75"_s << noType;
        QTest::newRow("blank type") << u"  "_s << u"750"_s << u"750"_s << noType;
        // 400 nines lie far above the largest double, about 1.8e308. The digits all fit in the
        // field, so the refusal has to come from the conversion.
        QTest::newRow("too large")
            << u"إيجار"_s << QString(400, u'9') << QString(400, u'9') << badAmount;
    }
    void refusedExpense() {
        QFETCH(QString, typed);
        QFETCH(QString, amount);
        QFETCH(QString, shownAmount);
        QFETCH(QString, message);
        Page p;
        p.open();
        p.screen->_showAddExpenseDialog();
        QDialog* d = nullptr;
        QTRY_VERIFY((d = dialogNamed(p.screen, u"expenseDialog"_s)));
        QTRY_COMPARE(QApplication::focusWidget(), field(d, u"expenseType"_s));
        type(typed);
        key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), field(d, u"expenseAmount"_s));
        type(amount);
        press(d, u"expenseSave"_s);
        // A refusal leaves the dialog open with the typed values in place, stores nothing and puts
        // its message in the dialog itself.
        QVERIFY(d->isVisible());
        QVERIFY(p.state().todayExpenses().isEmpty());
        MessageBar* bar = barIn(d);
        QVERIFY(bar);
        QCOMPARE(bar->text(), message);
        QCOMPARE(bar->kind(), MessageBar::Kind::Error);
        QCOMPARE(field(d, u"expenseType"_s)->text(), typed);
        QCOMPARE(field(d, u"expenseAmount"_s)->text(), shownAmount);
        // The screen's own window shows nothing.
        QVERIFY(!barIn(p.screen));
    }

    // An edit takes the entry out of its place and puts it at the end of the ledger, keeping its
    // original date. The open list must follow that order, so the row numbers change: the rent
    // goes from 0 to 2.
    void editedExpenseKeepsItsDateAndMovesLast() {
        Page p;
        AppState& s = p.state();
        // The date has 5 milliseconds and 120 microseconds, expected back as ".005120". Setting
        // the date again from the clock, or cutting it to milliseconds, would show up here.
        const LedgerEntry rent =
            expense(u"إيجار"_s, 500, LocalDateTime(2025, 3, 1, 9, 15, 0, 5, 120), u"آذار"_s);
        s.addExpense(rent);
        s.addExpense(expense(u"صيانة"_s, 75, LocalDateTime(2025, 3, 2)));
        s.addExpense(expense(u"رواتب"_s, 900, LocalDateTime(2025, 3, 3)));
        p.open();
        QDialog* monthly = openMonthly(p, u"monthlyExpensesCard"_s, u"monthlyExpensesDialog"_s);
        QVERIFY(monthly);
        press(monthly, u"expenseEdit_0"_s);
        QDialog* d = nullptr;
        QTRY_VERIFY((d = dialogNamed(p.screen, u"expenseDialog"_s)));
        QCOMPARE(textOf(d, u"expenseDialogTitle"_s), u"تعديل المصروف"_s);
        QCOMPARE(field(d, u"expenseType"_s)->text(), u"إيجار"_s);
        // Digits only: a whole amount without ".0".
        QCOMPARE(field(d, u"expenseAmount"_s)->text(), u"500"_s);
        QCOMPARE(field(d, u"expenseDescription"_s)->text(), u"آذار"_s);
        QCOMPARE(d->findChild<QPushButton*>(u"expenseSave"_s)->text(), u"حفظ التعديل"_s);

        QTRY_COMPARE(QApplication::focusWidget(), field(d, u"expenseType"_s));
        key(Qt::Key_Tab);
        // Selecting everything first makes the typed digits replace 500 instead of being added to
        // it.
        key(Qt::Key_A, Qt::ControlModifier);
        type(u"650"_s);
        press(d, u"expenseSave"_s);
        QTRY_VERIFY(!dialogNamed(p.screen, u"expenseDialog"_s));

        const QList<LedgerEntry> ledger = s.todayExpenses();
        QCOMPARE(ledger.size(), 3);
        QCOMPARE(ledger.at(0).text("type"), u"صيانة"_s);
        QCOMPARE(ledger.at(1).text("type"), u"رواتب"_s);
        QCOMPARE(ledger.at(2).text("type"), u"إيجار"_s);
        QCOMPARE(ledger.at(2).amount(), 650.0);
        QCOMPARE(ledger.at(2).text("description"), u"آذار"_s);
        QCOMPARE(ledger.at(2).text("date"), u"2025-03-01T09:15:00.005120"_s);
        QCOMPARE(barIn(p.screen)->text(), u"تم تحديث المصروف إيجار إلى 650.0 د.ع"_s);
        QCOMPARE(barIn(p.screen)->kind(), MessageBar::Kind::Info);
        // 75 + 900 + 650 = 1625.
        QTRY_COMPARE(textOf(p.screen, u"monthlyExpensesValue"_s), u"1625.0 د.ع"_s);

        // The open dialog follows at once: the edited entry moved to the end
        // with its new amount, and the total with it.
        QTRY_COMPARE(textOf(monthly->findChild<QWidget*>(u"expenseItem_2"_s), u"entryTitle"_s),
                     u"إيجار"_s);
        QCOMPARE(textOf(monthly->findChild<QWidget*>(u"expenseItem_2"_s), u"entryAmount"_s),
                 u"650.0 د.ع"_s);
        QCOMPARE(textOf(monthly->findChild<QWidget*>(u"expenseItem_0"_s), u"entryTitle"_s),
                 u"صيانة"_s);
        QCOMPARE(textOf(monthly, u"monthlyTotal"_s), u"1625.0 دينار عراقي"_s);
        // The edit button of the moved row must be usable under its new number.
        QVERIFY(monthly->findChild<QPushButton*>(u"expenseEdit_2"_s)->isEnabled());
    }

    // Deleting the first digit of 750 leaves 50, and typing 8 in front gives 850; 7000 becomes
    // 8000 in the same way. This holds only if the field starts out with the bare whole number.
    void editedWholeAmountTakesDigitsInPlace_data() {
        QTest::addColumn<bool>("expenses");
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("saved");
        QTest::newRow("expense 750") << true << 750.0 << 850.0;
        QTest::newRow("revenue 750") << false << 750.0 << 850.0;
        QTest::newRow("expense 7000") << true << 7000.0 << 8000.0;
    }
    void editedWholeAmountTakesDigitsInPlace() {
        QFETCH(bool, expenses);
        QFETCH(double, amount);
        QFETCH(double, saved);
        Page p;
        if (expenses)
            p.state().addExpense(expense(u"كهرباء"_s, amount, financeNow()));
        else
            p.state().addRevenue(revenue(amount, financeNow()));
        p.open();
        // The expense and revenue dialogs name their widgets alike apart from this prefix, so one
        // test body serves both.
        const QString prefix = expenses ? u"expense"_s : u"revenue"_s;
        QDialog* monthly =
            expenses ? openMonthly(p, u"monthlyExpensesCard"_s, u"monthlyExpensesDialog"_s)
                     : openMonthly(p, u"monthlyRevenueCard"_s, u"monthlyRevenueDialog"_s);
        QVERIFY(monthly);
        press(monthly, prefix + u"Edit_0"_s);
        QDialog* d = nullptr;
        QTRY_VERIFY((d = dialogNamed(p.screen, prefix + u"Dialog"_s)));
        QLineEdit* amountField = field(d, prefix + u"Amount"_s);
        // The cashier clicks into the amount, goes to its start, deletes the
        // first digit and types another in its place.
        QTest::mouseClick(amountField, Qt::LeftButton);
        // The click has to take effect before the keys are sent, since they go to whichever widget
        // has the focus.
        QTRY_COMPARE(QApplication::focusWidget(), amountField);
        key(Qt::Key_Home);
        key(Qt::Key_Delete);
        type(u"8"_s);
        press(d, prefix + u"Save"_s);
        QTRY_VERIFY(!dialogNamed(p.screen, prefix + u"Dialog"_s));
        const QList<LedgerEntry> ledger =
            expenses ? p.state().todayExpenses() : p.state().manualRevenues();
        QCOMPARE(ledger.size(), 1);
        QCOMPARE(ledger.first().amount(), saved);
    }

    // Two revenues are added one after the other without closing the monthly dialog. The first
    // replaces the empty text and the second becomes row 1, bringing the total to 75000 + 5000 =
    // 80000.
    void addedRevenueShowsInTheOpenDialog() {
        Page p;
        p.open();
        QDialog* monthly = openMonthly(p, u"monthlyRevenueCard"_s, u"monthlyRevenueDialog"_s);
        QVERIFY(monthly);
        QCOMPARE(textOf(monthly, u"monthlyTotal"_s), u"0.0 دينار عراقي"_s);
        press(monthly, u"monthlyAdd"_s);
        QDialog* d = nullptr;
        QTRY_VERIFY((d = dialogNamed(p.screen, u"revenueDialog"_s)));
        QTRY_COMPARE(QApplication::focusWidget(), field(d, u"revenueAmount"_s));
        type(u"75000"_s);
        press(d, u"revenueSave"_s);
        QTRY_VERIFY(!dialogNamed(p.screen, u"revenueDialog"_s));
        QTRY_VERIFY(!monthly->findChild<QWidget*>(u"monthlyEmpty"_s));
        QCOMPARE(textOf(monthly->findChild<QWidget*>(u"revenueItem_0"_s), u"entryAmount"_s),
                 u"75000.0 د.ع"_s);
        QCOMPARE(textOf(monthly, u"monthlyTotal"_s), u"75000.0 دينار عراقي"_s);
        // A second one from the same dialog is added below the first.
        press(monthly, u"monthlyAdd"_s);
        // The pointer is reused for a new dialog. The lookup is sound because the test has already
        // waited for the first one to be gone.
        QTRY_VERIFY((d = dialogNamed(p.screen, u"revenueDialog"_s)));
        QTRY_COMPARE(QApplication::focusWidget(), field(d, u"revenueAmount"_s));
        type(u"5000"_s);
        press(d, u"revenueSave"_s);
        QTRY_VERIFY(monthly->findChild<QWidget*>(u"revenueItem_1"_s));
        QCOMPARE(textOf(monthly, u"monthlyTotal"_s), u"80000.0 دينار عراقي"_s);
    }

    void deleteExpenseRemovesThatVeryEntry() {
        Page p;
        AppState& s = p.state();
        const LedgerEntry first = expense(u"مشتريات"_s, 750, financeNow(), u"شاي بالحليب"_s);
        // Built from the first entry's JSON, so the two agree in every field. Comparing fields
        // could not tell which one was deleted, hence the isSameEntry check at the end.
        const LedgerEntry twin = LedgerEntry(first.json());
        s.addExpense(first);
        s.addExpense(twin);
        p.open();
        QDialog* monthly = openMonthly(p, u"monthlyExpensesCard"_s, u"monthlyExpensesDialog"_s);
        QVERIFY(monthly);

        // The preset answer stands in for the user, so no dialog has to be operated. A "no" must
        // leave both entries alone, and the question asked can still be read through
        // lastMessage().
        ConfirmDialog::setNextAnswer(false);
        press(monthly, u"expenseDelete_1"_s);
        QCOMPARE(s.todayExpenses().size(), 2);
        QCOMPARE(ConfirmDialog::lastMessage(),
                 u"هل أنت متأكد من حذف هذا المصروف؟\nالنوع: مشتريات\nالمبلغ: 750.0 د.ع"_s);

        ConfirmDialog::setNextAnswer(true);
        press(monthly, u"expenseDelete_1"_s);
        QCOMPARE(s.todayExpenses().size(), 1);
        // Row 1 was the twin, so the entry left over must be the first one.
        QVERIFY(s.todayExpenses().first().isSameEntry(first));
        QCOMPARE(barIn(p.screen)->text(), u"تم حذف المصروف بمبلغ 750.0 د.ع"_s);
        // A completed deletion is announced with the Error kind, while additions use Success and
        // edits use Info.
        QCOMPARE(barIn(p.screen)->kind(), MessageBar::Kind::Error);
        QTRY_COMPARE(textOf(p.screen, u"monthlyExpensesValue"_s), u"750.0 د.ع"_s);
    }

    // A new revenue stores no free text: its description is made from the weekday chosen in the
    // list, which starts on Saturday.
    void addRevenueWithAWeekday() {
        Page p;
        p.open();
        QDialog* monthly = openMonthly(p, u"monthlyRevenueCard"_s, u"monthlyRevenueDialog"_s);
        QVERIFY(monthly);
        press(monthly, u"monthlyAdd"_s);
        QDialog* d = nullptr;
        QTRY_VERIFY((d = dialogNamed(p.screen, u"revenueDialog"_s)));
        QCOMPARE(textOf(d, u"revenueDialogTitle"_s), u"إضافة إيراد يومي"_s);
        auto* weekday = d->findChild<QComboBox*>(u"revenueWeekday"_s);
        QCOMPARE(weekday->currentText(), u"السبت"_s);
        QCOMPARE(weekday->count(), 7);
        QTRY_COMPARE(QApplication::focusWidget(), field(d, u"revenueAmount"_s));
        // The letters are dropped as they are typed, so "30ab0" leaves 300.
        type(u"30ab0"_s);
        QCOMPARE(field(d, u"revenueAmount"_s)->text(), u"300"_s);
        key(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), weekday);
        // Five steps down from Saturday pass Sunday, Monday, Tuesday and Wednesday and end on
        // Thursday.
        for (int i = 0; i < 5; ++i)
            key(Qt::Key_Down);
        QCOMPARE(weekday->currentText(), u"الخميس"_s);
        press(d, u"revenueSave"_s);
        QTRY_VERIFY(!dialogNamed(p.screen, u"revenueDialog"_s));

        const QList<LedgerEntry> ledger = p.state().manualRevenues();
        QCOMPARE(ledger.size(), 1);
        // The date is the moment of saving. Choosing Thursday changes only the description and
        // does not move the entry to another day.
        QCOMPARE(ledger.first().json().dump(),
                 nlohmann::ordered_json({{"amount", 300.0},
                                         {"description", "إيراد يوم الخميس"},
                                         {"date", "2025-03-15T10:30:00.250"}})
                     .dump());
        QCOMPARE(barIn(p.screen)->text(), u"تم إضافة إيراد بمبلغ 300.0 د.ع"_s);
        QCOMPARE(barIn(p.screen)->kind(), MessageBar::Kind::Success);
        QTRY_COMPARE(textOf(p.screen, u"monthlyRevenueValue"_s), u"300.0 د.ع"_s);
    }

    // Return in the amount field submits this dialog, unlike the expense dialog, where it goes on
    // to the next field. "00" is zero and is refused, and the text stays for correction.
    void refusedRevenueKeepsTheDialog() {
        Page p;
        p.open();
        p.screen->_showAddRevenueDialog();
        QDialog* d = nullptr;
        QTRY_VERIFY((d = dialogNamed(p.screen, u"revenueDialog"_s)));
        QTRY_COMPARE(QApplication::focusWidget(), field(d, u"revenueAmount"_s));
        type(u"00"_s);
        key(Qt::Key_Return);
        QVERIFY(d->isVisible());
        QCOMPARE(barIn(d)->text(), u"يرجى إدخال مبلغ صحيح"_s);
        QCOMPARE(field(d, u"revenueAmount"_s)->text(), u"00"_s);
        QVERIFY(p.state().manualRevenues().isEmpty());
    }

    // `shown` is the title in the list and `weekday` is what the edit dialog selects after
    // searching the description. Saturday is the answer when no weekday is found.
    void revenueItemsAndWeekdayOnEdit_data() {
        QTest::addColumn<bool>("hasDescription");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("weekday");
        QTest::newRow("sunday") << true << u"إيراد يوم الأحد"_s << u"إيراد يوم الأحد"_s
                                << u"الأحد"_s;
        QTest::newRow("tuesday") << true << u"إيراد يوم الثلاثاء"_s << u"إيراد يوم الثلاثاء"_s
                                 << u"الثلاثاء"_s;
        // The text names Friday first, but Saturday is chosen: the search goes through the
        // weekdays in list order, not through the text from its start.
        QTest::newRow("first in week order")
            << true << u"الجمعة ثم السبت"_s << u"الجمعة ثم السبت"_s << u"السبت"_s;
        QTest::newRow("no weekday")
            << true << u"حفلة عيد ميلاد"_s << u"حفلة عيد ميلاد"_s << u"السبت"_s;
        // Without a description the list shows a general title, which is not itself stored in the
        // entry.
        QTest::newRow("no description") << false << QString() << u"إيراد يومي"_s << u"السبت"_s;
    }
    void revenueItemsAndWeekdayOnEdit() {
        QFETCH(bool, hasDescription);
        QFETCH(QString, description);
        QFETCH(QString, shown);
        QFETCH(QString, weekday);
        Page p;
        // The JSON is put together by hand so that the description key can be missing altogether
        // instead of being present but empty.
        nlohmann::ordered_json j{{"amount", 2500.0}};
        if (hasDescription)
            j["description"] = description.toStdString();
        j["date"] = "2025-03-07T21:00:00.000";
        const LedgerEntry entry(j);
        p.state().addRevenue(entry);
        // A second entry makes the move visible: after saving, the edited one is expected at index
        // 1.
        p.state().addRevenue(revenue(1000, LocalDateTime(2025, 3, 8)));
        p.open();
        QDialog* monthly = openMonthly(p, u"monthlyRevenueCard"_s, u"monthlyRevenueDialog"_s);
        QVERIFY(monthly);
        auto* item = monthly->findChild<QWidget*>(u"revenueItem_0"_s);
        QCOMPARE(textOf(item, u"entryTitle"_s), shown);
        // The subtitle is day then month without leading zeros, so 7 March reads "7/3".
        QCOMPARE(textOf(item, u"entrySubtitle"_s), u"7/3"_s);
        QCOMPARE(textOf(item, u"entryAmount"_s), u"2500.0 د.ع"_s);
        QCOMPARE(textOf(monthly, u"monthlyTotal"_s), u"3500.0 دينار عراقي"_s);

        press(monthly, u"revenueEdit_0"_s);
        QDialog* d = nullptr;
        QTRY_VERIFY((d = dialogNamed(p.screen, u"revenueDialog"_s)));
        QCOMPARE(textOf(d, u"revenueDialogTitle"_s), u"تعديل الإيراد"_s);
        QCOMPARE(field(d, u"revenueAmount"_s)->text(), u"2500"_s);
        QCOMPARE(d->findChild<QComboBox*>(u"revenueWeekday"_s)->currentText(), weekday);
        // Saved with nothing changed. The description is still rewritten from the selected
        // weekday, so "حفلة عيد ميلاد" turns into "إيراد يوم السبت", while amount and date stay as
        // they were.
        press(d, u"revenueSave"_s);
        QTRY_VERIFY(!dialogNamed(p.screen, u"revenueDialog"_s));
        const QList<LedgerEntry> ledger = p.state().manualRevenues();
        QCOMPARE(ledger.size(), 2);
        QCOMPARE(ledger.at(1).json().dump(),
                 nlohmann::ordered_json({{"amount", 2500.0},
                                         {"description", "إيراد يوم " + weekday.toStdString()},
                                         {"date", "2025-03-07T21:00:00.000"}})
                     .dump());
        QCOMPARE(barIn(p.screen)->text(), u"تم تحديث الإيراد إلى 2500.0 د.ع"_s);
        QCOMPARE(barIn(p.screen)->kind(), MessageBar::Kind::Info);
    }

    // The question for a revenue gives only the amount, since there is no type to name. Deleting
    // the last entry brings the empty text back into the open dialog.
    void deleteRevenueAsks() {
        Page p;
        p.state().addRevenue(revenue(300, financeNow()));
        p.open();
        QDialog* monthly = openMonthly(p, u"monthlyRevenueCard"_s, u"monthlyRevenueDialog"_s);
        ConfirmDialog::setNextAnswer(true);
        press(monthly, u"revenueDelete_0"_s);
        QCOMPARE(ConfirmDialog::lastMessage(),
                 u"هل أنت متأكد من حذف هذا الإيراد؟\nالمبلغ: 300.0 د.ع"_s);
        QVERIFY(p.state().manualRevenues().isEmpty());
        QCOMPARE(barIn(p.screen)->text(), u"تم حذف الإيراد بمبلغ 300.0 د.ع"_s);
        QCOMPARE(barIn(p.screen)->kind(), MessageBar::Kind::Error);
        QTRY_VERIFY(monthly->findChild<QWidget*>(u"monthlyEmpty"_s));
        // The old row may outlive the press by a turn of the loop, so its removal is waited for.
        QTRY_VERIFY(!monthly->findChild<QPushButton*>(u"revenueDelete_0"_s));
    }

    // Closing a month stores its key and empties both ledgers. Doing it again in the same month
    // must clear the new entries too, without adding a second 2025-03.
    void closingTwiceInAMonthLeavesOneKey() {
        Page p;
        AppState& s = p.state();
        s.addExpense(expense(u"إيجار"_s, 500, financeNow()));
        // A February entry left in the ledger is cleared along with the March ones; closing does
        // not pick entries by month.
        s.addExpense(expense(u"إيجار"_s, 400, LocalDateTime(2025, 2, 3)));
        s.addRevenue(revenue(300, financeNow()));
        s.addDebt(u"أبو علي"_s, 2500);
        s.addCompletedMonth(u"2025-01"_s);
        p.open();

        ConfirmDialog::setNextAnswer(true);
        press(p.screen, u"addMonthButton"_s);
        QVERIFY(s.todayExpenses().isEmpty());
        QVERIFY(s.manualRevenues().isEmpty());
        // One key was there before and closing adds 2025-03. The debt checked below is untouched,
        // since debts do not belong to a month.
        QCOMPARE(s.completedMonths().size(), 2);
        QVERIFY(s.completedMonths().contains(u"2025-03"_s));
        QCOMPARE(s.debts().size(), 1);
        QCOMPARE(barIn(p.screen)->text(), u"تم إنهاء شهر مارس وبدء شهر جديد"_s);
        QCOMPARE(barIn(p.screen)->kind(), MessageBar::Kind::Success);
        QCOMPARE(textOf(p.screen, u"completedMonthsCount"_s), u"2 شهر مكتمل"_s);
        QCOMPARE(textOf(p.screen, u"monthlyExpensesValue"_s), u"0.0 د.ع"_s);

        s.addExpense(expense(u"صيانة"_s, 50, financeNow()));
        // The answer is set again before each confirmation instead of counting on the earlier one
        // to last.
        ConfirmDialog::setNextAnswer(true);
        press(p.screen, u"addMonthButton"_s);
        QCOMPARE(s.completedMonths().size(), 2);
        QVERIFY(s.todayExpenses().isEmpty());
        QCOMPARE(textOf(p.screen, u"completedMonthsCount"_s), u"2 شهر مكتمل"_s);
    }

    // The month reported is fixed when the screen opens and does not follow the clock. It moves on
    // only when the user closes the month, even if that happens after midnight on the last day.
    void reportMonthMovesOnlyByClosing() {
        Page p;
        p.open();
        // Open past the month's end: still March.
        setNow(LocalDateTime(2025, 4, 1, 0, 5));
        // Dated 1 April, so it is left out of the March figure; only the 20 dated 31 March counts.
        p.state().addExpense(expense(u"صيانة"_s, 50, LocalDateTime::now()));
        p.state().addExpense(expense(u"صيانة"_s, 20, LocalDateTime(2025, 3, 31, 23)));
        QTRY_COMPARE(textOf(p.screen, u"monthlyExpensesValue"_s), u"20.0 د.ع"_s);
        QCOMPARE(textOf(p.screen, u"summaryTitle"_s), u"الملخص المالي - مارس 2025"_s);

        // A declined closing stores no key and keeps both entries, whichever month they are dated
        // in.
        ConfirmDialog::setNextAnswer(false);
        press(p.screen, u"addMonthButton"_s);
        QVERIFY(p.state().completedMonths().isEmpty());
        QCOMPARE(p.state().todayExpenses().size(), 2);

        ConfirmDialog::setNextAnswer(true);
        press(p.screen, u"addMonthButton"_s);
        QCOMPARE(p.state().completedMonths().size(), 1);
        // The key and the message name the month being reported, March, although the clock already
        // reads April.
        QVERIFY(p.state().completedMonths().contains(u"2025-03"_s));
        QCOMPARE(barIn(p.screen)->text(), u"تم إنهاء شهر مارس وبدء شهر جديد"_s);
        QTRY_COMPARE(textOf(p.screen, u"summaryTitle"_s), u"الملخص المالي - أبريل 2025"_s);
        // After closing, the report date is taken from the clock, which is how the title moves to
        // April.
        QCOMPARE(p.screen->reportDate(), LocalDateTime(2025, 4, 1, 0, 5));
    }

    // Here no answer is preset, so the real dialog opens and its texts can be read. It is
    // cancelled at the end, and the month must stay open.
    void closingConfirmationAsShown() {
        Page p;
        p.open();
        QString message;
        QString variant;
        // press() does not return while the dialog is up, so the timer is started first and fires
        // inside the dialog's loop. The texts are copied out there because the dialog is gone by
        // the time they are compared.
        QTimer::singleShot(50, p.screen, [&] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(d);
            message = textOf(d, u"confirmMessage"_s);
            auto* accept = d->findChild<QPushButton*>(u"confirmAccept"_s);
            QCOMPARE(accept->text(), u"إضافة شهر جديد"_s);
            variant = accept->property("variant").toString();
            QCOMPARE(textOf(d, u"confirmTitle"_s), u"إضافة شهر جديد"_s);
            // Cancelling ends the dialog's loop and lets the press below return.
            QTest::mouseClick(d->findChild<QPushButton*>(u"confirmCancel"_s), Qt::LeftButton);
        });
        press(p.screen, u"addMonthButton"_s);
        QCOMPARE(message, u"هل تريد إنهاء الشهر الحالي وبدء شهر جديد؟\n\n"
                          u"سيتم حفظ بيانات الشهر الحالي في الأشهر المكتملة وبدء شهر جديد فارغ."_s);
        // The accept button carries the success variant, as closing a month is presented as a step
        // forward and not as a deletion.
        QCOMPARE(variant, u"success"_s);
        QVERIFY(p.state().completedMonths().isEmpty());
        QCOMPARE(p.screen->findChild<QPushButton*>(u"addMonthButton"_s)->toolTip(),
                 u"إضافة شهر جديد"_s);
    }

    // The count on the screen must follow a deletion while the months dialog is still open.
    void deletedClosedMonthLowersTheCountAtOnce() {
        Page p;
        p.state().addCompletedMonth(u"2025-01"_s);
        p.state().addCompletedMonth(u"2025-02"_s);
        p.open();
        QCOMPARE(textOf(p.screen, u"completedMonthsCount"_s), u"2 شهر مكتمل"_s);
        tap(p.screen, u"completedMonthsButton"_s);
        QDialog* d = nullptr;
        QTRY_VERIFY((d = dialogNamed(p.screen, u"completedMonthsDialog"_s)));
        QCOMPARE(textOf(d->findChild<QWidget*>(u"monthCard_0"_s), u"monthKey"_s), u"2025-01"_s);
        QCOMPARE(textOf(d->findChild<QWidget*>(u"monthCard_1"_s), u"monthKey"_s), u"2025-02"_s);
        QCOMPARE(textOf(d->findChild<QWidget*>(u"monthCard_1"_s), u"monthCaption"_s),
                 u"شهر مكتمل"_s);
        // No answer is preset because a stored month is deleted without a confirmation; the state
        // has changed as soon as the press returns.
        press(d, u"monthDelete_0"_s);
        QCOMPARE(p.state().completedMonths().size(), 1);
        QVERIFY(p.state().completedMonths().contains(u"2025-02"_s));
        QTRY_COMPARE(textOf(p.screen, u"completedMonthsCount"_s), u"1 شهر مكتمل"_s);
        QVERIFY(d->findChild<QWidget*>(u"monthCard_0"_s)->isVisible());
        press(d, u"completedMonthsClose"_s);
        QTRY_VERIFY(!dialogNamed(p.screen, u"completedMonthsDialog"_s));
        // Opening the dialog again numbers the cards from the current state, so 2025-02 moves from
        // card 1 to card 0 and there is no card 1 any more.
        tap(p.screen, u"completedMonthsButton"_s);
        QTRY_VERIFY((d = dialogNamed(p.screen, u"completedMonthsDialog"_s)));
        QVERIFY(!d->findChild<QWidget*>(u"monthCard_1"_s));
        QCOMPARE(textOf(d->findChild<QWidget*>(u"monthCard_0"_s), u"monthKey"_s), u"2025-02"_s);
    }

    // Going back must bring up the page that lay beneath this screen in the stack.
    void backArrowClosesTheScreen() {
        Page p;
        p.open();
        press(p.screen, u"backButton"_s);
        QCOMPARE(p.stack.top(), p.below);
    }
};

QTEST_MAIN(TestFinancialReportsScreen)
#include "tst_financial_reports_screen.moc"
