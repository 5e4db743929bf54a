// "سجل العمليات": a day of two accounts' work, filtered by account, kind and
// day through the screen's own controls, an entry opened, and the rows shown
// exported as CSV.
#include "core/auth/auth_service.h"
#include "core/auth/staff_guard.h"
#include "core/journal/operations_record.h"
#include "support/file_bytes.h"
#include "support/page_fixture.h"
#include "ui/journal/journal_fixture.h"
#include "ui/journal/operations_record_screen.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// A journal fixture whose entries are signed from the login state. The author callback reads the
// current user and approver when it is called, so a later login changes the name on later entries
// without setting the source again. It captures this, so a Day must stay where it was built.
struct Day : testsupport::JournalFixture {
    Day() {
        journal->setAuthorSource([this] {
            return JournalAuthor{auth().currentUser(), auth().approver()};
        });
    }
    AuthService& auth() const { return *session.ui.auth; }
    // Initialised after the base, which provides state() and session, and before the constructor
    // body sets the author source.
    StaffGuard guard{state(), *session.ui.auth};
};

OrderItem line(const QString& name, double price, qint64 quantity) {
    return {name, price, quantity, LocalDateTime::now(), LocalDateTime::now(), std::nullopt};
}

// Reads one column top to bottom as shown text, so a whole column is compared in one check, order
// included. The cells must have items, because item() returns null for a cell that was never
// filled.
QStringList column(const QTableWidget* table, int c) {
    QStringList out;
    for (int r = 0; r < table->rowCount(); ++r)
        out << table->item(r, c)->text();
    return out;
}

// Changing the index emits the combo's change signal, which is what makes the screen filter again.
// A failed check returns from this helper alone; the calling test runs on.
void choose(QComboBox* box, const QString& text) {
    const int i = box->findText(text);
    QVERIFY2(i >= 0, qPrintable(text));
    box->setCurrentIndex(i);
}

} // namespace

class TestOperationsRecord final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void filteredOpenedAndExported() {
        Day f;
        const QString walkIn = AppState::directSaleName();
        f.auth().login(u"ali"_s);
        QVERIFY(f.state().addOrders(walkIn, {line(u"قهوة"_s, 2500, 2)}));
        f.auth().login(u"نور"_s);
        // A name a spreadsheet would run as a formula.
        QVERIFY(f.state().addOrders(
            walkIn, {line(u"=HYPERLINK(\"x\")"_s, 1000, 1), line(u"شاي"_s, 750, 3)}));
        {
            // The block ends the approval right after the removal, so that entry alone carries an
            // approver. The account logged in stays the second one.
            ApprovalScope approved(f.auth(), u"ali"_s);
            QVERIFY(f.state().removeOrder(f.state().getOrders(walkIn).last()));
        }
        // One entry per call, not per item: the second sale has two lines but counts once, so 1 +
        // 1 + 1 = 3.
        QCOMPARE(f.journal->count(), 3);
        // Taken from the entry itself, so the date filter below is set to the day the journal
        // really holds.
        const QDate day = f.journal->entriesAfter(0, 1).first().time.date();

        f.auth().login(u"ali"_s);
        testsupport::PageWindow<> window;
        auto* screen = window.open(new OperationsRecordScreen(f.ctx()));
        auto* date = screen->findChild<QDateEdit*>(u"recordDay"_s);
        auto* account = screen->findChild<QComboBox*>(u"recordAccount"_s);
        auto* kind = screen->findChild<QComboBox*>(u"recordKind"_s);
        auto* table = screen->findChild<QTableWidget*>(u"recordTable"_s);
        date->setDate(day);
        QCOMPARE(table->rowCount(), 3);
        // Rows stand in the order the work was done. Column 1 is the kind, 2 the account, 3 the
        // approver and 4 the summary; the approver is empty for both sales.
        QCOMPARE(column(table, 2), (QStringList{u"ali"_s, u"نور"_s, u"نور"_s}));
        QCOMPARE(column(table, 3), (QStringList{QString(), QString(), u"ali"_s}));
        QCOMPARE(column(table, 1), (QStringList{u"بيع مباشر"_s, u"بيع مباشر"_s, u"حذف طلب"_s}));
        QVERIFY(column(table, 4).at(2).contains(u"شاي × 3"_s));

        // The filters add up: the second account has a sale and a removal, 2 rows, and the kind
        // then leaves 1.
        choose(account, u"نور"_s);
        QCOMPARE(table->rowCount(), 2);
        choose(kind, u"حذف طلب"_s);
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(table->item(0, 3)->text(), u"ali"_s);

        // Opened by a double click on the row: the whole entry with both names.
        QTRY_VERIFY(table->isVisible() && table->visualItemRect(table->item(0, 4)).isValid());
        // visualItemRect answers in viewport coordinates, so the clicks go to the viewport and not
        // to the table.
        const QRect cell = table->visualItemRect(table->item(0, 4));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
        QDialog* opened = nullptr;
        QTRY_VERIFY((opened = screen->findChild<QDialog*>(u"recordEntryDialog"_s)));
        const QString text =
            opened->findChild<QPlainTextEdit*>(u"recordEntryText"_s)->toPlainText();
        QVERIFY(text.contains(u"\"approvedBy\": \"ali\""_s));
        QVERIFY(text.contains(u"\"by\": \"نور\""_s));
        opened->close();

        // Another day: nothing, and it says so.
        date->setDate(day.addDays(-1));
        QCOMPARE(table->rowCount(), 0);
        QVERIFY(screen->findChild<QLabel*>(u"recordEmpty"_s)->isVisible());

        // Every kind of that cashier's day, exported.
        date->setDate(day);
        // The account filter is still on the second account, so its 2 rows come back and not the
        // day's 3.
        choose(kind, u"كل الأنواع"_s);
        QCOMPARE(table->rowCount(), 2);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"سجل.csv"_s);
        QCOMPARE(screen->_exportTo(path), QString());
        const QByteArray bytes = testsupport::bytesOf(path);
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF\"الرقم\""));
        // mid(3) drops the three bytes of the byte order mark, and SkipEmptyParts the empty piece
        // after a closing line break. What stays is the header and two entries.
        const QStringList rows =
            QString::fromUtf8(bytes.mid(3)).split(u"\r\n"_s, Qt::SkipEmptyParts);
        QCOMPARE(rows.size(), 3);
        // The number is the entry's own in the journal, not its place in the export: the first
        // exported row is number 2.
        QVERIFY(rows.at(1).startsWith(u"\"2\","_s));
        QVERIFY(rows.at(1).contains(u",\"نور\",\"\","_s));
        QVERIFY(rows.at(2).contains(u",\"نور\",\"ali\","_s));
        // The summary cell of the sale leads with the item: led by an
        // apostrophe, no formula runs.
        QVERIFY2(!rows.at(1).contains(u",\"=HYPERLINK"_s), qPrintable(rows.at(1)));
        // The quotes inside the cell are doubled for CSV, and the apostrophe stands inside the
        // outer quotes, before the equals sign.
        QVERIFY2(rows.at(1).contains(u",\"'=HYPERLINK(\"\"x\"\") × 1 · شاي × 3"_s),
                 qPrintable(rows.at(1)));
    }

    // A cell a spreadsheet would take for a formula is led by an apostrophe.
    void cellsStartingAsFormulasAreDefused() {
        JournalEntry e;
        e.number = 1;
        e.type = JournalEntry::Type::Change;
        e.by = u"=cmd|' /C calc'!A0"_s;
        e.area = u"prices"_s;
        e.subject = u"+Pc 1"_s;
        // Calls the CSV writer directly on a hand-made entry, so the account name is put to the
        // test without a screen or a login.
        const QString csv = QString::fromUtf8(operationsrecord::csv({e}));
        QVERIFY(csv.contains(u",\"'=cmd|' /C calc'!A0\","_s));
        QVERIFY(!csv.contains(u",\"=cmd"_s));
    }
};

QTEST_MAIN(TestOperationsRecord)
#include "tst_operations_record.moc"
