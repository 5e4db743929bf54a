/*
 * Plays the owner and the cashier with real key presses and clicks, then checks the stock book,
 * the ledger, the report table and the saved file against each other. Both tests build a fresh
 * StockFixture, whose journal in a temporary folder lies under the stock book and both recorders,
 * and give the widgets a context that points at them. Widgets are found by an object name that
 * ends in the item's name, so these names are part of what is tested. The steps of a test build on
 * one another: each count expected is the last one changed by the action just made.
 */
#include "core/journal/journal.h"
#include "core/journal/journal_recorder.h"
#include "core/stock/stock_book.h"
#include "core/stock/stock_recorder.h"
#include "support/typing.h"
#include "ui/common/message_bar.h"
#include "ui/common/page_stack.h"
#include "ui/sessions/direct_sale_tab.h"
#include "ui/sessions/session_fixture.h"
#include "ui/stock/stock_screen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include <memory>

using namespace Qt::StringLiterals;
using testsupport::clickIn;
using testsupport::typeKeys;

namespace {

const QString tea = u"شاي"_s;
const QString coffee = u"قهوة"_s;

// The session screens' fixture with a journal and the café's stock, wired as
// the program wires them.
struct StockFixture {
    // Members are destroyed in reverse order, so the folder, declared first, outlives the journal
    // that was given its path.
    QTemporaryDir dir;
    testsupport::SessionFixture f;
    Journal journal{dir.path()};
    std::unique_ptr<JournalRecorder> recorder;
    std::unique_ptr<StockBook> stock;
    std::unique_ptr<StockRecorder> stockRecorder;

    // The journal is loaded before anything is built on it, and the stock recorder comes last
    // because it needs the finished book. The pointers let these be made here, after load(),
    // instead of in the member list.
    StockFixture() {
        journal.load();
        recorder = std::make_unique<JournalRecorder>(f.state(), journal);
        stock = std::make_unique<StockBook>(journal, f.ui.clock);
        stockRecorder = std::make_unique<StockRecorder>(f.state(), *stock);
    }
    AppContext ctx() const {
        AppContext c = f.ctx();
        // ctx() is const but the context wants a journal it can write to. The context only borrows
        // these objects, so in the tests the fixture is declared before the windows and outlives
        // them.
        c.journal = const_cast<Journal*>(&journal);
        c.stock = stock.get();
        return c;
    }
};

// Clears and types with key events, so the field goes through the same input path as under a
// user's hands. A QVERIFY that fails here leaves only this helper; the test that called it runs
// on.
void replaceText(QLineEdit* field, const QString& text) {
    QVERIFY(field);
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    typeKeys(field, text);
}

// Returns null for a missing widget, after a warning with its name: a caller that uses the pointer
// at once would otherwise crash with no hint of which name was wrong.
template <typename T> T* child(const QWidget* root, const QString& name) {
    T* w = root->findChild<T*>(name);
    if (!w)
        qWarning("missing %s", qPrintable(name));
    return w;
}

// Empty when no bar is showing. Hidden bars are passed over, and the failure messages below use
// this text to tell why the program refused.
QString barText(const QWidget* window) {
    for (MessageBar* bar : window->findChildren<MessageBar*>())
        if (bar->isVisible())
            return bar->text();
    return {};
}

} // namespace

class TestStockScreen final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The owner marks tea counted with an opening count typed in Eastern
    // Arabic digits, receives a carton, counts the shelf; the report adds it
    // up and the purchases expense is in the ledger.
    void ownerCountsReceivesAndTakesStock() {
        StockFixture s;
        PageStack stack;
        stack.push(new QWidget);
        auto* screen = new StockScreen(s.ctx());
        stack.push(screen);
        stack.resize(1280, 800);
        stack.show();
        // The clicks and the isVisible() checks that follow need a window that is really on the
        // screen.
        QVERIFY(QTest::qWaitForWindowExposed(&stack));

        auto* counted = child<QCheckBox>(screen, u"stockCounted_"_s + tea);
        counted->setFocus();
        QTest::keyClick(counted, Qt::Key_Space);
        replaceText(child<QLineEdit>(screen, u"stockOpening_"_s + tea), u"٢٤"_s);
        replaceText(child<QLineEdit>(screen, u"stockLowMark_"_s + tea), u"5"_s);
        replaceText(child<QLineEdit>(screen, u"stockCost_"_s + tea), u"500"_s);
        // Looked up by name again, so the check is on the checkbox the screen holds now, not on
        // the earlier pointer.
        QVERIFY(child<QCheckBox>(screen, u"stockCounted_"_s + tea)->isChecked());
        clickIn(screen, u"stockSave_"_s + tea);
        // Checked before it is dereferenced below; if the save was refused, the bar's text is
        // printed as the reason.
        QVERIFY2(s.stock->counted(tea), qPrintable(barText(&stack)));
        QCOMPARE(s.stock->counted(tea)->count, 24);
        // Compared as an optional, so a mark that was never set fails as well as a wrong one.
        QCOMPARE(s.stock->counted(tea)->lowMark, std::optional<qint64>(5));
        QTRY_VERIFY(child<QLabel>(screen, u"stockLeft_"_s + tea));
        QCOMPARE(child<QLabel>(screen, u"stockLeft_"_s + tea)->text(), u"المتبقي: 24"_s);
        QVERIFY(!s.stock->item(coffee));

        clickIn(screen, u"stockReceive"_s);
        auto* receive = screen->findChild<StockReceiveDialog*>();
        QTRY_VERIFY(receive && receive->isVisible());
        replaceText(child<QLineEdit>(receive, u"receiveQuantity_"_s + tea), u"12"_s);
        replaceText(child<QLineEdit>(receive, u"receivePaid_"_s + tea), u"٩٠٠٠"_s);
        clickIn(receive, u"receiveSave"_s);
        // 24 on the shelf and 12 received make 36. The 9000 is the price of the whole carton, and
        // goes into the day's expenses as one sum.
        QCOMPARE(s.stock->counted(tea)->count, 36);
        QCOMPARE(s.f.state().todayExpenses().size(), 1);
        QCOMPARE(s.f.state().todayExpenses().first().amount(), 9000.0);

        clickIn(screen, u"stockCount"_s);
        StockCountDialog* count = nullptr;
        // The assignment is inside the condition, so the dialog is searched for again on every try
        // until it exists and is visible.
        QTRY_VERIFY((count = screen->findChild<StockCountDialog*>()) && count->isVisible());
        auto* shelf = child<QLineEdit>(count, u"countShelf_"_s + tea);
        // The field opens with the book's count; typing 30 over it says that 36 − 30 = 6 are gone.
        QCOMPARE(shelf->text(), u"36"_s);
        replaceText(shelf, u"30"_s);
        clickIn(count, u"countSave"_s);
        QCOMPARE(s.stock->counted(tea)->count, 30);
        // Six lost at the carton's cost: 9000 for 12.
        QVERIFY2(barText(&stack).contains(u"4,500"_s), qPrintable(barText(&stack)));

        auto* report = child<QTableWidget>(screen, u"stockReport"_s);
        // There are two rows although tea is the only item marked as counted; the checks below
        // read tea's row, the first.
        QTRY_COMPARE(report->rowCount(), 2);
        QCOMPARE(report->item(0, 0)->text(), tea);
        QCOMPARE(report->item(0, 4)->text(), u"12"_s);
        QCOMPARE(report->item(0, 5)->text(), u"9,000 د.ع"_s);
        QCOMPARE(report->item(0, 6)->text(), u"6"_s);
        // The carton gives 9000 / 12 = 750 each, and 6 × 750 = 4,500. The 500 typed at the start
        // would have given 3,000.
        QCOMPARE(report->item(0, 7)->text(), u"4,500 د.ع"_s);

        // The same report saved for the accountant, under the name offered.
        QTemporaryDir out;
        clickIn(screen, u"stockExport"_s);
        QFileDialog* save = nullptr;
        QTRY_VERIFY((save = screen->findChild<QFileDialog*>(u"stockExportDialog"_s)) &&
                    save->isVisible());
        // The month is taken from the fixture's clock, as the name offered must follow the
        // program's clock and not the machine's.
        const QString offered = u"veltra-stock-"_s +
                                s.f.ui.clock.now().toQDateTime().toString(u"yyyy-MM"_s) + u".csv"_s;
        // This is the name Qt's own file dialog gives its name field. A native dialog has no such
        // child, so the program must open Qt's.
        auto* name = save->findChild<QLineEdit*>(u"fileNameEdit"_s);
        QVERIFY(name);
        QCOMPARE(name->text(), offered);
        // Only the folder is changed; the offered name stays in the field and is the name looked
        // for on the disk.
        save->setDirectory(out.path());
        auto* buttons = save->findChild<QDialogButtonBox*>();
        QVERIFY(buttons);
        QTest::mouseClick(buttons->button(QDialogButtonBox::Save), Qt::LeftButton);
        QTRY_VERIFY(QFile::exists(QDir(out.path()).filePath(offered)));
        QFile file(QDir(out.path()).filePath(offered));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u"\r\n"_s);
        QVERIFY(lines.first().contains(u"الصنف"_s));
        // Sums are written bare, 9000 and not 9,000, so splitting at commas keeps each in one
        // piece. The row adds up: 24 + 12 − 6 = 30 left, and 30 × 750 = 22500.
        QCOMPARE(lines.at(1).split(u','),
                 (QStringList{tea, u"24"_s, u"0"_s, u"0"_s, u"12"_s, u"9000"_s, u"6"_s, u"4500"_s,
                              u"0"_s, u"0"_s, u"30"_s, u"22500"_s}));
    }

    // On the walk-in page the order dialog shows what is left of a counted
    // item, marks it at its low mark, warns below zero and lets the sale
    // through by default; once the owner refuses, the plus does nothing.
    void walkInShowsWhatIsLeft() {
        StockFixture s;
        // Two left with the low mark at 1: the label must be plain at 2 and marked at 1.
        QVERIFY(s.stock->setCounted(tea, 2, 1, 500));
        QWidget window;
        window.resize(1100, 760);
        auto* tab = new DirectSaleTab(s.ctx(), &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        clickIn(tab, u"directSaleTile"_s);
        OrderDialog* d = nullptr;
        QTRY_VERIFY((d = testsupport::openedDialog(tab)));
        QLabel* left = child<QLabel>(d, u"itemStock_"_s + tea);
        QVERIFY(left);
        QCOMPARE(left->text(), u"المتبقي في المخزون: 2"_s);
        QVERIFY(!left->property("stockLow").toBool());
        QVERIFY(!d->findChild<QLabel*>(u"itemStock_"_s + coffee));
        clickIn(d, u"itemPlus_"_s + tea);
        // Fetched anew after each press, so the test holds even if the dialog replaces its labels.
        left = child<QLabel>(d, u"itemStock_"_s + tea);
        QCOMPARE(left->text(), u"المتبقي في المخزون: 1"_s);
        QVERIFY(left->property("stockLow").toBool());
        clickIn(d, u"itemPlus_"_s + tea);
        clickIn(d, u"itemPlus_"_s + tea);
        // The second and third presses go from 1 to 0 and then to -1; the bar warns, yet the label
        // shows that the third unit was taken.
        QVERIFY2(barText(d).contains(u"بالسالب"_s), qPrintable(barText(d)));
        QCOMPARE(child<QLabel>(d, u"itemStock_"_s + tea)->text(), u"المتبقي في المخزون: -1"_s);
        clickIn(d, u"orderSave"_s);
        QTRY_VERIFY(!testsupport::openedDialog(tab));
        // Three presses and one save: 2 − 3 = -1 in the book, but a single entry in the journal.
        QCOMPARE(s.stock->counted(tea)->count, -1);
        QCOMPARE(s.journal.count(), 1);

        QVERIFY(s.stock->setRefusesBelowZero(true));
        clickIn(tab, u"directSaleTile"_s);
        QTRY_VERIFY((d = testsupport::openedDialog(tab)));
        clickIn(d, u"itemPlus_"_s + tea);
        // The count is already below zero, so the first press is refused and no quantity appears.
        // The message says 0 are available, not -1.
        QVERIFY(!d->findChild<QLabel*>(u"itemQuantity_"_s + tea));
        QVERIFY2(barText(d).contains(u"إلا 0"_s), qPrintable(barText(d)));
        QTest::keyClick(d, Qt::Key_Escape);
        QTRY_VERIFY(!testsupport::openedDialog(tab));
        QCOMPARE(s.stock->counted(tea)->count, -1);
    }
};

QTEST_MAIN(TestStockScreen)
#include "tst_stock_screen.moc"
