#include "finance_fixture.h"
#include "support/screen_checks.h"

#include "ui/common/confirm_dialog.h"
#include "ui/finance/debts_screen.h"

#include <QLineEdit>

using namespace Qt::StringLiterals;
using namespace testsupport;

class TestDebtsScreen final : public QObject {
    Q_OBJECT

    using Page = FinancePage<DebtsScreen>;

    static QLineEdit* field(const QWidget* dialog, const QString& name) {
        return dialog->findChild<QLineEdit*>(name);
    }
    static QWidget* card(const Page& p, int i) {
        return p.screen->findChild<QWidget*>(u"debtCard_"_s + QString::number(i));
    }
    static QDialog* openAdd(const Page& p) {
        press(p.screen, u"addDebtButton"_s);
        QDialog* d = nullptr;
        [&] { QTRY_VERIFY((d = dialogNamed(p.screen, u"debtDialog"_s))); }();
        return d;
    }

private Q_SLOTS:
    void init() { ConfirmDialog::setNextAnswer(std::nullopt); }

    void noDebtsShowsOnlyTheEmptyState() {
        Page p;
        p.open();
        auto* empty = p.screen->findChild<QWidget*>(u"debtsEmpty"_s);
        QVERIFY(empty && empty->isVisible());
        QCOMPARE(textOf(p.screen, u"debtsEmptyText"_s), u"لا توجد ديون مسجلة"_s);
        QCOMPARE(textOf(p.screen, u"debtsEmptyHint"_s), u"اضغط على زر \"إضافة\" لإضافة دين جديد"_s);
        QVERIFY(!p.screen->findChild<QWidget*>(u"debtsSummary"_s));
        QCOMPARE(textOf(p.screen, u"screenTitle"_s), u"إدارة الديون"_s);
    }

    void addedNameIsTrimmed() {
        Page p;
        p.open();
        QDialog* d = openAdd(p);
        QVERIFY(d);
        QCOMPARE(textOf(d, u"debtDialogTitle"_s), u"إضافة دين جديد"_s);
        QTRY_COMPARE(QApplication::focusWidget(), field(d, u"debtName"_s));
        type(u"  أبو علي (الطاولة 3)  "_s);
        key(Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), field(d, u"debtAmount"_s));
        type(u"12.5"_s);
        key(Qt::Key_Return);
        QTRY_VERIFY(!dialogNamed(p.screen, u"debtDialog"_s));

        const QList<LedgerEntry> debts = p.state().debts();
        QCOMPARE(debts.size(), 1);
        QCOMPARE(debts.first().text("name"), u"أبو علي (الطاولة 3)"_s);
        QCOMPARE(debts.first().amount(), 12.5);
        QCOMPARE(debts.first().text("date"), u"2025-03-15T10:30:00.250"_s);
        QCOMPARE(barIn(p.screen)->text(), u"تم إضافة دين \"أبو علي (الطاولة 3)\" بنجاح"_s);
        QCOMPARE(barIn(p.screen)->kind(), MessageBar::Kind::Success);
        QTRY_VERIFY(card(p, 0));
        QCOMPARE(textOf(card(p, 0), u"debtCardName"_s), u"أبو علي (الطاولة 3)"_s);
        QCOMPARE(textOf(card(p, 0), u"debtCardAmount"_s), u"13 دينار عراقي"_s);
        QCOMPARE(textOf(p.screen, u"debtsCount"_s), u"1"_s);
        QCOMPARE(textOf(p.screen, u"debtsTotal"_s), u"13 د.ع"_s);
        QCOMPARE(p.state().getTotalDebts(), 12.5);
        QVERIFY(!p.screen->findChild<QWidget*>(u"debtsEmpty"_s));
    }

    // "تسديد" takes what the debtor pays now: part of it leaves the rest in
    // the debt's place with its date, all of it removes the debt; more than
    // is owed, or nothing, is refused.
    void repayInPartThenInFull() {
        Page p;
        p.state().addDebt(u"حسين (طاولة ٢)"_s, 25000.0);
        p.state().addDebt(u"مصطفى"_s, 4000.0);
        p.open();
        const QString date = p.state().debts().first().text("date");
        press(card(p, 0), u"debtRepay_0"_s);
        QDialog* d = nullptr;
        QTRY_VERIFY((d = dialogNamed(p.screen, u"debtRepayDialog"_s)));
        QCOMPARE(textOf(d, u"debtRepayOwed"_s), u"المبلغ المستحق: 25000 دينار عراقي"_s);
        QTRY_COMPARE(QApplication::focusWidget(), field(d, u"debtRepayAmount"_s));
        QCOMPARE(field(d, u"debtRepayAmount"_s)->text(), u"25000.0"_s);
        // More than is owed: refused, the dialog stays.
        key(Qt::Key_A, Qt::ControlModifier);
        type(u"٣٠٠٠٠"_s);
        key(Qt::Key_Return);
        QCOMPARE(barIn(d)->text(), u"المبلغ المسدد أكبر من الدين"_s);
        QCOMPARE(p.state().debts().first().amount(), 25000.0);
        // Zero: refused.
        key(Qt::Key_A, Qt::ControlModifier);
        type(u"0"_s);
        key(Qt::Key_Return);
        QCOMPARE(barIn(d)->text(), u"يرجى إدخال مبلغ صحيح"_s);
        // Part of it, typed with an Iraqi keyboard's digits.
        key(Qt::Key_A, Qt::ControlModifier);
        type(u"١٠٠٠٠"_s);
        key(Qt::Key_Return);
        QTRY_VERIFY(!dialogNamed(p.screen, u"debtRepayDialog"_s));
        QCOMPARE(p.state().debts().size(), 2);
        QCOMPARE(p.state().debts().first().amount(), 15000.0);
        QCOMPARE(p.state().debts().first().text("date"), date);
        QTRY_COMPARE(barIn(p.screen)->text(),
                     u"تم تسديد 10000 د.ع من دين \"حسين (طاولة ٢)\"، المتبقي 15000 د.ع"_s);
        QTRY_COMPARE(textOf(card(p, 0), u"debtCardAmount"_s), u"15000 دينار عراقي"_s);

        // The rest, as offered: the debt goes, the next moves up.
        press(card(p, 0), u"debtRepay_0"_s);
        QTRY_VERIFY((d = dialogNamed(p.screen, u"debtRepayDialog"_s)));
        press(d, u"debtRepayConfirm"_s);
        QTRY_VERIFY(!dialogNamed(p.screen, u"debtRepayDialog"_s));
        QCOMPARE(p.state().debts().size(), 1);
        QCOMPARE(p.state().debts().first().text("name"), u"مصطفى"_s);
        QTRY_COMPARE(barIn(p.screen)->text(), u"تم تسديد دين \"حسين (طاولة ٢)\" بالكامل"_s);
    }

    // A phone number is optional, shown on the card, kept through an edit of
    // the name, and stored beside the ledger (the debt's own form unchanged).
    void phoneIsKeptBesideTheDebt() {
        Page p;
        p.open();
        QDialog* d = openAdd(p);
        QVERIFY(d);
        QTRY_COMPARE(QApplication::focusWidget(), field(d, u"debtName"_s));
        type(u"أبو زينب"_s);
        key(Qt::Key_Return);
        type(u"7500"_s);
        QTest::mouseClick(field(d, u"debtPhone"_s), Qt::LeftButton);
        QTRY_COMPARE(QApplication::focusWidget(), field(d, u"debtPhone"_s));
        type(u"0770 123 4567"_s);
        key(Qt::Key_Return);
        QTRY_VERIFY(!dialogNamed(p.screen, u"debtDialog"_s));
        const LedgerEntry debt = p.state().debts().first();
        QCOMPARE(debt.json().size(), std::size_t(3)); // name, amount and date only
        QTRY_VERIFY(card(p, 0));
        QCOMPARE(textOf(card(p, 0), u"debtCardPhone"_s), u"📞 0770 123 4567"_s);

        press(card(p, 0), u"debtEdit_0"_s);
        QTRY_VERIFY((d = dialogNamed(p.screen, u"debtDialog"_s)));
        QCOMPARE(field(d, u"debtPhone"_s)->text(), u"0770 123 4567"_s);
        QTRY_COMPARE(QApplication::focusWidget(), field(d, u"debtName"_s));
        key(Qt::Key_A, Qt::ControlModifier);
        type(u"أم زينب"_s);
        press(d, u"debtConfirm"_s);
        QTRY_VERIFY(!dialogNamed(p.screen, u"debtDialog"_s));
        QTRY_COMPARE(textOf(card(p, 0), u"debtCardName"_s), u"أم زينب"_s);
        QCOMPARE(textOf(card(p, 0), u"debtCardPhone"_s), u"📞 0770 123 4567"_s);
        p.stack.resize(1366, 768);
        QVERIFY(saveScreen(p.stack, u"finance-debt-phone-repay-1366"_s));
    }

    void rounding_data() {
        QTest::addColumn<QList<double>>("amounts");
        QTest::addColumn<QStringList>("cards");
        QTest::addColumn<QString>("total");
        QTest::newRow("one 12.5") << QList<double>{12.5} << QStringList{u"13"_s} << u"13"_s;
        QTest::newRow("two of 2.5")
            << QList<double>{2.5, 2.5} << QStringList{u"3"_s, u"3"_s} << u"5"_s;
        QTest::newRow("small parts add up")
            << QList<double>{0.4, 0.4} << QStringList{u"0"_s, u"0"_s} << u"1"_s;
        QTest::newRow("just under a half")
            << QList<double>{0.49999999999999994} << QStringList{u"0"_s} << u"0"_s;
        QTest::newRow("whole amounts")
            << QList<double>{1500, 250000} << QStringList{u"1500"_s, u"250000"_s} << u"251500"_s;
        QTest::newRow("same debt twice")
            << QList<double>{7000, 7000} << QStringList{u"7000"_s, u"7000"_s} << u"14000"_s;
        QTest::newRow("large") << QList<double>{9007199254740992.0}
                               << QStringList{u"9007199254740992"_s} << u"9007199254740992"_s;
    }
    void rounding() {
        QFETCH(QList<double>, amounts);
        QFETCH(QStringList, cards);
        QFETCH(QString, total);
        Page p;
        for (double a : amounts)
            p.state().addDebt(u"محمد جاسم"_s, a);
        p.open();
        for (int i = 0; i < cards.size(); ++i)
            QCOMPARE(textOf(card(p, i), u"debtCardAmount"_s), cards.at(i) + u" دينار عراقي"_s);
        QCOMPARE(textOf(p.screen, u"debtsCount"_s), QString::number(amounts.size()));
        QCOMPARE(textOf(p.screen, u"debtsTotal"_s), total + u" د.ع"_s);
    }

    void refused_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letters") << u"أحمد"_s << u"abc"_s << QString();
        QTest::newRow("zero") << u"أحمد"_s << u"0"_s << u"0"_s;
        QTest::newRow("negative") << u"أحمد"_s << u"-5"_s << u"-5"_s;
        QTest::newRow("two points") << u"أحمد"_s << u"1.2.3"_s << u"1.2.3"_s;
        QTest::newRow("point only") << u"أحمد"_s << u"."_s << u"."_s;
        QTest::newRow("no amount") << u"أحمد"_s << QString() << QString();
        QTest::newRow("blank name") << u"   "_s << u"50"_s << u"50"_s;
        QTest::newRow("too large") << u"أحمد"_s << QString(400, u'9') << QString(400, u'9');
    }
    void refused() {
        QFETCH(QString, name);
        QFETCH(QString, amount);
        QFETCH(QString, shown);
        Page p;
        p.open();
        QDialog* d = openAdd(p);
        QVERIFY(d);
        QTRY_COMPARE(QApplication::focusWidget(), field(d, u"debtName"_s));
        type(name);
        key(Qt::Key_Return);
        type(amount);
        press(d, u"debtConfirm"_s);
        QVERIFY(d->isVisible());
        QVERIFY(p.state().debts().isEmpty());
        QCOMPARE(barIn(d)->text(), u"يرجى إدخال اسم ومبلغ صحيح"_s);
        QCOMPARE(barIn(d)->kind(), MessageBar::Kind::Error);
        QCOMPARE(field(d, u"debtName"_s)->text(), name);
        QCOMPARE(field(d, u"debtAmount"_s)->text(), shown);
        press(d, u"debtCancel"_s);
        QTRY_VERIFY(!dialogNamed(p.screen, u"debtDialog"_s));
        QVERIFY(p.state().debts().isEmpty());
    }

    void editKeepsPlaceAndDate() {
        Page p;
        AppState& s = p.state();
        s.addDebt(u"أبو علي"_s, 1000);
        setNow(LocalDateTime(2025, 3, 16, 18, 45, 12, 7));
        s.addDebt(u"محمد جاسم"_s, 2500);
        setNow(LocalDateTime(2025, 3, 17));
        s.addDebt(u"سيف"_s, 300);
        setNow(LocalDateTime(2025, 3, 20));
        p.open();

        press(p.screen, u"debtEdit_1"_s);
        QDialog* d = nullptr;
        QTRY_VERIFY((d = dialogNamed(p.screen, u"debtDialog"_s)));
        QCOMPARE(textOf(d, u"debtDialogTitle"_s), u"تعديل الدين"_s);
        QCOMPARE(d->findChild<QPushButton*>(u"debtConfirm"_s)->text(), u"تعديل"_s);
        QCOMPARE(field(d, u"debtName"_s)->text(), u"محمد جاسم"_s);
        QCOMPARE(field(d, u"debtAmount"_s)->text(), u"2500.0"_s);
        QTRY_COMPARE(QApplication::focusWidget(), field(d, u"debtName"_s));
        key(Qt::Key_End);
        type(u" الحداد "_s);
        key(Qt::Key_Return);
        key(Qt::Key_A, Qt::ControlModifier);
        type(u"3000.75"_s);
        press(d, u"debtConfirm"_s);
        QTRY_VERIFY(!dialogNamed(p.screen, u"debtDialog"_s));

        const QList<LedgerEntry> debts = s.debts();
        QCOMPARE(debts.size(), 3);
        QCOMPARE(debts.at(0).text("name"), u"أبو علي"_s);
        QCOMPARE(debts.at(1).text("name"), u"محمد جاسم الحداد"_s);
        QCOMPARE(debts.at(1).amount(), 3000.75);
        QCOMPARE(debts.at(1).text("date"), u"2025-03-16T18:45:12.007"_s);
        QCOMPARE(debts.at(2).text("name"), u"سيف"_s);
        QCOMPARE(barIn(p.screen)->text(), u"تم تعديل دين \"محمد جاسم الحداد\" بنجاح"_s);
        QCOMPARE(barIn(p.screen)->kind(), MessageBar::Kind::Info);
        QTRY_COMPARE(textOf(card(p, 1), u"debtCardAmount"_s), u"3001 دينار عراقي"_s);
        QCOMPARE(textOf(p.screen, u"debtsTotal"_s), u"4301 د.ع"_s);
    }

    // Edits the debt at i through its dialog without changing anything, or
    // with a new amount typed over the old one.
    static void editDebt(const Page& p, int i, const QString& amount = {}) {
        press(p.screen, u"debtEdit_"_s + QString::number(i));
        QDialog* d = nullptr;
        QTRY_VERIFY((d = dialogNamed(p.screen, u"debtDialog"_s)));
        if (!amount.isEmpty()) {
            QTRY_COMPARE(QApplication::focusWidget(), field(d, u"debtName"_s));
            key(Qt::Key_Return);
            key(Qt::Key_A, Qt::ControlModifier);
            type(amount);
        }
        press(d, u"debtConfirm"_s);
        QTRY_VERIFY(!dialogNamed(p.screen, u"debtDialog"_s));
    }

    void afterAnEditThatChangesNothingTheDebtStillWorks() {
        Page p;
        AppState& s = p.state();
        s.addDebt(u"أبو علي"_s, 250);
        s.addDebt(u"محمد جاسم"_s, 2500);
        p.open();
        editDebt(p, 0);
        QCOMPARE(s.debts().size(), 2);
        QCOMPARE(barIn(p.screen)->text(), u"تم تعديل دين \"أبو علي\" بنجاح"_s);
        // A later edit to 400 takes.
        editDebt(p, 0, u"400"_s);
        QCOMPARE(s.debts().at(0).amount(), 400.0);
        QTRY_COMPARE(textOf(card(p, 0), u"debtCardAmount"_s), u"400 دينار عراقي"_s);
        // So does deleting it, after another edit that changes nothing.
        editDebt(p, 0);
        ConfirmDialog::setNextAnswer(true);
        press(p.screen, u"debtDelete_0"_s);
        QCOMPARE(s.debts().size(), 1);
        QCOMPARE(s.debts().at(0).text("name"), u"محمد جاسم"_s);
        QCOMPARE(barIn(p.screen)->text(), u"تم حذف دين \"أبو علي\" بنجاح"_s);
    }

    void editWithoutAmountShowsZero() {
        Page p;
        // As an edited file may hold it: a debt without an amount.
        p.state().dataForStore().debts.append(
            LedgerEntry(nlohmann::ordered_json{{"name", "زبون قديم"}}));
        p.open();
        QCOMPARE(textOf(card(p, 0), u"debtCardAmount"_s), u"0 دينار عراقي"_s);
        press(p.screen, u"debtEdit_0"_s);
        QDialog* d = nullptr;
        QTRY_VERIFY((d = dialogNamed(p.screen, u"debtDialog"_s)));
        QCOMPARE(field(d, u"debtAmount"_s)->text(), u"0"_s);
        press(d, u"debtConfirm"_s);
        QCOMPARE(barIn(d)->text(), u"يرجى إدخال اسم ومبلغ صحيح"_s);
    }

    void deletingTheFirstMovesTheRestUp() {
        Page p;
        AppState& s = p.state();
        s.addDebt(u"أبو علي"_s, 12.5);
        s.addDebt(u"محمد جاسم"_s, 2500);
        s.addDebt(u"سيف"_s, 300);
        p.open();

        ConfirmDialog::setNextAnswer(false);
        press(p.screen, u"debtDelete_0"_s);
        QCOMPARE(s.debts().size(), 3);
        QCOMPARE(ConfirmDialog::lastMessage(),
                 u"هل أنت متأكد من حذف دين \"أبو علي\" بمبلغ 13 دينار؟"_s);

        ConfirmDialog::setNextAnswer(true);
        press(p.screen, u"debtDelete_0"_s);
        QCOMPARE(s.debts().size(), 2);
        QCOMPARE(barIn(p.screen)->text(), u"تم حذف دين \"أبو علي\" بنجاح"_s);
        QCOMPARE(barIn(p.screen)->kind(), MessageBar::Kind::Warning);
        QTRY_COMPARE(textOf(card(p, 0), u"debtCardName"_s), u"محمد جاسم"_s);
        QCOMPARE(textOf(card(p, 1), u"debtCardName"_s), u"سيف"_s);
        QVERIFY(!card(p, 2));
        QCOMPARE(textOf(p.screen, u"debtsCount"_s), u"2"_s);
        QCOMPARE(textOf(p.screen, u"debtsTotal"_s), u"2800 د.ع"_s);

        // The last one goes: the empty state is back and the summary gone.
        ConfirmDialog::setNextAnswer(true);
        press(p.screen, u"debtDelete_1"_s);
        ConfirmDialog::setNextAnswer(true);
        press(p.screen, u"debtDelete_0"_s);
        QTRY_VERIFY(p.screen->findChild<QWidget*>(u"debtsEmpty"_s));
        QVERIFY(!p.screen->findChild<QWidget*>(u"debtsSummary"_s));
    }

    void cancelStoresNothing() {
        Page p;
        p.open();
        QDialog* d = openAdd(p);
        QTRY_COMPARE(QApplication::focusWidget(), field(d, u"debtName"_s));
        type(u"سيف"_s);
        key(Qt::Key_Return);
        type(u"500"_s);
        press(d, u"debtCancel"_s);
        QTRY_VERIFY(!dialogNamed(p.screen, u"debtDialog"_s));
        QVERIFY(p.state().debts().isEmpty());
        QVERIFY(!barIn(p.screen));
    }

    void toolTipsAndBack() {
        Page p;
        p.state().addDebt(u"سيف"_s, 500);
        p.open();
        QCOMPARE(p.screen->findChild<QPushButton*>(u"debtEdit_0"_s)->toolTip(), u"تعديل"_s);
        QCOMPARE(p.screen->findChild<QPushButton*>(u"debtDelete_0"_s)->toolTip(), u"حذف"_s);
        press(p.screen, u"backButton"_s);
        QCOMPARE(p.stack.top(), p.below);
    }
};

QTEST_MAIN(TestDebtsScreen)
#include "tst_debts_screen.moc"
