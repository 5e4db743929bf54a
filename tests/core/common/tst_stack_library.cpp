#include "core/common/log.h"
#include "core/common/stack_library.h"
#include "core/printing/printing_stack.h"
#include "core/sound/sound_stack.h"

#include <QThreadPool>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestStackLibrary final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The two libraries the program ships, by the names the program opens them by.
    void opensTheProgramsLibraries() {
        StackLibrary printing(u"veltra-printing"_s, PrintingStack::kEntry, lcPrinting);
        const auto printingEntry = reinterpret_cast<PrintingStack::EntryFunction>(printing.entry());
        QVERIFY2(printingEntry, qPrintable(printing.error()));
        QCOMPARE(printingEntry()->version, PrintingStack::kVersion);

        StackLibrary sound(u"veltra-sound"_s, SoundStack::kEntry, lcSound);
        const auto soundEntry = reinterpret_cast<SoundStack::EntryFunction>(sound.entry());
        QVERIFY2(soundEntry, qPrintable(sound.error()));
        QCOMPARE(soundEntry()->version, SoundStack::kVersion);
    }

    void aMissingLibraryOrEntryIsAnErrorNotACrash_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("entry");
        QTest::newRow("no such library") << u"veltra-nothing"_s << QByteArray("veltra_nothing");
        QTest::newRow("no such entry") << u"veltra-printing"_s << QByteArray("veltra_nothing");
    }
    void aMissingLibraryOrEntryIsAnErrorNotACrash() {
        QFETCH(QString, name);
        QFETCH(QByteArray, entry);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"not opened"_s));
        StackLibrary library(name, entry.constData(), lcPrinting);
        QVERIFY(!library.entry());
        QVERIFY(!library.error().isEmpty());
        // Asked again, the same answer without a second attempt (or a second log line).
        QVERIFY(!library.entry());
    }

    // The background opening and a use on the UI thread meet: one opening, one answer.
    void preloadAndUseMeet() {
        StackLibrary library(u"veltra-printing"_s, PrintingStack::kEntry, lcPrinting);
        library.preload();
        const QFunctionPointer now = library.entry();
        QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
        QVERIFY(now);
        QVERIFY(library.entry() == now);
    }

    // The receipt drawn through the library is a PDF.
    void receiptThroughTheLibrary() {
        ReceiptLayout::Content content;
        content.lines.append(ReceiptLine{u"شاي بالحليب"_s, 1500.0, 2, QString()});
        content.title = u"فاتورة"_s;
        content.now = QDateTime(QDate(2026, 12, 15), QTime(18, 30));
        const QByteArray pdf = PrintingStack::receiptPdf(content);
        QVERIFY(pdf.startsWith("%PDF-"));
    }
};

QTEST_MAIN(TestStackLibrary)
#include "tst_stack_library.moc"
