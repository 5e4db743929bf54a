#include "core/state/note_pricing.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// The note's price on the bill: the sum of its "a * b" products.
class TestNotePricing final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void noteTotal_data() {
        QTest::addColumn<QString>("note");
        QTest::addColumn<double>("total");
        QTest::newRow("the bill's example") << u"2 * 1000"_s << 2000.0;
        QTest::newRow("two products among words") << u"2*500 pepsi, 1 * 750 cake"_s << 1750.0;
        QTest::newRow("arabic words around") << u"2 * 1000 بيبسي و 3*250 شاي بالحليب"_s << 2750.0;
        QTest::newRow("chained takes the first pair") << u"3*4*5"_s << 12.0;
        QTest::newRow("two chains") << u"3*4*5*6"_s << 42.0;
        QTest::newRow("words only") << u"زبون دائم (نرگيلة)"_s << 0.0;
        QTest::newRow("empty") << QString() << 0.0;
        QTest::newRow("blanks and a line break") << u"2 *\n1000"_s << 2000.0;
        QTest::newRow("tabs") << u"2\t*\t5"_s << 10.0;
        QTest::newRow("arabic-indic digits do not count") << u"٢*٥٠٠ و 1*100"_s << 100.0;
        QTest::newRow("decimals count by their digit runs") << u"2.5*2"_s << 10.0;
        QTest::newRow("zero") << u"0 * 5000"_s << 0.0;
        QTest::newRow("leading zeros") << u"007*2"_s << 14.0;
        QTest::newRow("same product twice") << u"2*1000 2*1000"_s << 4000.0;
        QTest::newRow("lone asterisk") << u"* 5 و 5 *"_s << 0.0;
        QTest::newRow("plus is not a product") << u"2+1000"_s << 0.0;
        QTest::newRow("past 64 bits in the product")
            << u"9223372036854775807*2"_s << 2.0 * 9223372036854775807.0;
    }
    void noteTotal() {
        QFETCH(QString, note);
        QFETCH(double, total);
        QCOMPARE(NotePricing::calculateNoteTotal(note), total);
    }

    // A run of digits too long for 64 bits is skipped with its log line; the
    // scan goes on after it.
    void unparsableProductIsSkipped_data() {
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<double>("total");
        QTest::newRow("left too long") << u"99999999999999999999*2 ثم 3*3"_s
                                       << u"خطأ في تحليل العملية: 99999999999999999999*2"_s << 9.0;
        QTest::newRow("right too long")
            << u"1*1 و 2 * 99999999999999999999"_s
            << u"خطأ في تحليل العملية: 2 * 99999999999999999999"_s << 1.0;
    }
    void unparsableProductIsSkipped() {
        QFETCH(QString, note);
        QFETCH(QString, logged);
        QFETCH(double, total);
        QTest::ignoreMessage(QtWarningMsg, logged.toUtf8().constData());
        QCOMPARE(NotePricing::calculateNoteTotal(note), total);
    }
};

QTEST_GUILESS_MAIN(TestNotePricing)
#include "tst_note_pricing.moc"
