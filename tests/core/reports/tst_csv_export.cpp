/*
 * Drives sales through the application state, lets the recorders turn them into journal entries
 * and stock movements, then exports both as CSV and reads the bytes back with a small parser of
 * its own. A quoting or line ending mistake in the export thus shows up as a wrong cell or row
 * count. The parsed rows are compared with the journal entries and the stock figures they came
 * from. A table-driven test checks how export file names are built.
 */
#include "core/journal/journal.h"
#include "core/journal/journal_recorder.h"
#include "core/reports/csv_export.h"
#include "core/state/state_test_helpers.h"
#include "core/stock/stock_book.h"
#include "core/stock/stock_recorder.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// RFC 4180 as a spreadsheet reads it: quoted fields with doubled quotes,
// CR LF between records.
QList<QStringList> parse(const QByteArray& bytes) {
    // Walks the text once, with inQuotes deciding whether a comma or line break is data or a
    // separator. A record is added only at CR LF, so a last line without one would be missing and
    // change the row counts tested below.
    QString text = QString::fromUtf8(bytes);
    // A byte order mark left in place would become part of the first header cell and break the
    // header comparison.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool inQuotes = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (inQuotes) {
            // The doubled quote has to be tested before the closing one: inside a quoted field,
            // a""b gives a"b and the field stays open.
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                inQuotes = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            inQuotes = true;
        } else if (c == u',') {
            record.append(field);
            field.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
            record.append(field);
            field.clear();
            records.append(record);
            record.clear();
            ++i;
        } else {
            field += c;
        }
    }
    return records;
}

OrderItem line(const QString& name, double price, qint64 quantity) {
    const LocalDateTime now = LocalDateTime::now();
    return OrderItem{name, price, quantity, now, now, std::nullopt};
}

} // namespace

class TestCsvExport final : public QObject {
    Q_OBJECT

    QTemporaryDir m_tmp;

private Q_SLOTS:
    // A day's journal and stock exported and read back as a spreadsheet
    // would: Arabic headers, one row per line, numbers that add up to the
    // journal's own totals, and a name that looks like a formula kept text.
    void journalAndStockReadBack() {
        // The recorders are built before the first order, since the test writes no sale to the
        // journal itself and relies on them to follow the state.
        SystemClock clock;
        StateFixture state;
        AppState& s = *state;
        Journal journal(m_tmp.path());
        QVERIFY(journal.load());
        JournalRecorder recorder(s, journal);
        StockBook stock(journal, clock);
        StockRecorder stockRecorder(s, stock);
        // A leading equals sign, quotes and a comma in one name, so it needs both CSV quoting and
        // protection from being run as a formula.
        const QString formula = u"=HYPERLINK(\"http://x\",\"بيبسي\")"_s;
        s.addItemToCategory(u"مشروبات"_s, u"بيبسي"_s, 1000);
        s.addItemToCategory(u"مشروبات"_s, formula, 250);
        QVERIFY(stock.setCounted(u"بيبسي"_s, 10, std::nullopt, 600));
        QVERIFY(s.addOrders(AppState::directSaleName(),
                            {line(u"بيبسي"_s, 1000, 3), line(formula, 250, 2)}));
        QVERIFY(s.addOrders(u"Pc 1"_s, {line(u"بيبسي"_s, 1000, 2)}));
        QVERIFY(s.resetDevice(u"Pc 1"_s));
        QVERIFY(s.removeOrder(s.getOrders(AppState::directSaleName()).first()));

        const QList<JournalEntry> entries = journal.entriesAfter(0, 100);
        const QList<QStringList> sheet =
            parse(csvexport::table(csvexport::journalHeaders(), csvexport::journalRows(entries)));
        QCOMPARE(sheet.first(), csvexport::journalHeaders());
        // sale: two lines; session: one line; void: one line.
        QCOMPARE(sheet.size(), 1 + 4);
        double sum = 0;
        for (const QStringList& row : sheet.mid(1)) {
            bool ok = false;
            sum += row.at(8).toDouble(&ok);
            QVERIFY2(ok, qPrintable(row.at(8)));
            QVERIFY(QDateTime::fromString(row.at(1), u"yyyy-MM-dd HH:mm:ss"_s).isValid());
        }
        // Voids count as negative, as the exported amounts are expected to, so both sums run over
        // the same signs.
        double journalled = 0;
        for (const JournalEntry& e : entries)
            journalled += e.type == JournalEntry::Type::Void ? -e.total : e.total;
        QCOMPARE(sum, journalled);
        // Row 0 is the header and row 1 the first sale line, so row 2 is the formula item, now led
        // by an apostrophe.
        QCOMPARE(sheet.at(2).at(4), u"'"_s + formula);

        // The end lies an hour ahead so that sales made a moment ago fall inside the period.
        const QList<StockReportRow> report =
            stock.report(LocalDateTime(), LocalDateTime::now() + std::chrono::hours(1));
        const QList<QStringList> stockSheet =
            parse(csvexport::table(csvexport::stockHeaders(), csvexport::stockRows(report)));
        QCOMPARE(stockSheet.size(), 2);
        QCOMPARE(stockSheet.at(1).at(0), u"بيبسي"_s);
        QCOMPARE(stockSheet.at(1).at(2), u"2"_s);  // 3 sold, 3 back, 2 on Pc 1
        QCOMPARE(stockSheet.at(1).at(10), u"8"_s); // left
        // The 8 left at the counted cost of 600 each.
        QCOMPARE(stockSheet.at(1).at(11), u"4800"_s);
    }

    void fileNames_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("period");
        QTest::addColumn<QString>("name");
        QTest::newRow("month") << u"journal"_s << u"2027-01"_s << u"veltra-journal-2027-01.csv"_s;
        // Each of the six characters in ../../ becomes a hyphen, which with the separator makes
        // seven before etc.
        QTest::newRow("a path in the period")
            << u"stock"_s << u"../../etc"_s << u"veltra-stock-------etc.csv"_s;
    }
    void fileNames() {
        QFETCH(QString, what);
        QFETCH(QString, period);
        QFETCH(QString, name);
        QCOMPARE(csvexport::fileName(what, period, u"csv"_s), name);
    }
};

QTEST_GUILESS_MAIN(TestCsvExport)
#include "tst_csv_export.moc"
