// The Windows build's first checks: the program starts and holds its data
// folder, a receipt is drawn with the packaged fonts, the sales journal opens
// and keeps a sale.
#include "core/journal/journal.h"
#include "core/journal/journal_entry.h"
#include "core/printing/printing_stack.h"
#include "core/printing/receipt_layout.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestWindowsSmoke : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void receiptIsDrawn() {
        ReceiptLayout::Content content;
        content.title = u"فاتورة"_s;
        content.deviceName = u"بلايستيشن ٣"_s;
        content.lines = {{u"شاي"_s, 1000, 2, std::nullopt}, {u"نركيلة"_s, 5000, 1, std::nullopt}};
        content.showTotal = true;
        content.now = QDateTime(QDate(2027, 1, 3), QTime(21, 30));
        // Through the printing library, opened from beside the program as
        // the cashier opens it.
        const QByteArray pdf = PrintingStack::receiptPdf(content);
        QVERIFY(pdf.startsWith("%PDF-"));
        // The three weights are embedded: the fonts reached Pango on Windows.
        QVERIFY(pdf.contains("NotoNaskhArabic"));

        const QImage picture = PrintingStack::receiptRaster(content, 576);
        QCOMPARE(picture.width(), 576);
        QVERIFY(picture.height() > 100);
        qsizetype black = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                black += picture.pixelIndex(x, y) == 1;
        QVERIFY2(black > 2000, qPrintable(QString::number(black)));
        const QString artifacts = QStringLiteral(VELTRA_ARTIFACTS_DIR);
        QDir().mkpath(artifacts);
        QVERIFY(picture.save(artifacts + u"/windows-receipt.png"_s));
    }

    void journalOpensAndKeepsASale() {
        QTemporaryDir dir(QDir::tempPath() + u"/veltra سجل XXXXXX"_s);
        QVERIFY(dir.isValid());
        {
            Journal journal(dir.path());
            QVERIFY2(journal.load(), qPrintable(journal.openError()));
            JournalEntry sale;
            sale.type = JournalEntry::Type::Sale;
            sale.lines = {{u"شاي"_s, u"مشروبات"_s, 1000, 3, std::nullopt}};
            sale.total = sale.linesAmount();
            const AppendResult stored = journal.append(sale);
            QVERIFY2(stored, qPrintable(stored.error()));
        }
        Journal again(dir.path());
        QVERIFY(again.load());
        const QList<JournalEntry> day = again.openDay();
        QCOMPARE(day.size(), 1);
        QCOMPARE(day.constFirst().total, 3000.0);
        QVERIFY(QFile::exists(QDir(dir.path()).filePath(Journal::fileName)));
    }

    void programStartsAndHoldsItsFolder() {
        const QString program = QStringLiteral(VELTRA_BINARY_DIR) + u"/src/veltra-cashier.exe"_s;
        QVERIFY2(QFile::exists(program), qPrintable(program));
        QTemporaryDir dir(QDir::tempPath() + u"/veltra بيانات XXXXXX"_s);
        QVERIFY(dir.isValid());
        QProcess cashier;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        cashier.setProcessEnvironment(env);
        cashier.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        cashier.start(program, {u"--data-dir"_s, dir.path()});
        QVERIFY2(cashier.waitForStarted(30000), qPrintable(cashier.errorString()));
        // Running, it holds the folder's lock and has made its data folder.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QDir(dir.path()).filePath(u"veltra-cashier.lock"_s)),
                                 120000);
        QCOMPARE(cashier.state(), QProcess::Running);
        cashier.kill();
        QVERIFY(cashier.waitForFinished(30000));
    }
};

QTEST_GUILESS_MAIN(TestWindowsSmoke)
#include "tst_windows_smoke.moc"
