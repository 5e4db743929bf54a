// The box's text conversions: the vector paths give the same bytes and the
// same verdicts as the portable ones, and both agree with Qt's own UTF-8, on
// Arabic JSON, every kind of character at every position around the vector
// blocks' edges, and damaged bytes.
#include "core/storage/box/box_utf8.h"

#include <QRandomGenerator>
#include <QtTest>

#include <vector>

using namespace Qt::StringLiterals;

namespace {

QByteArray vectorUtf8(const QString& s) {
    QByteArray out(s.size() * 3, '\0');
    const std::size_t n = boxutf8::fromUtf16(reinterpret_cast<const char16_t*>(s.utf16()),
                                             std::size_t(s.size()), out.data());
    out.truncate(qsizetype(n));
    return out;
}

QByteArray portableUtf8(const QString& s) {
    QByteArray out(s.size() * 3, '\0');
    const std::size_t n = boxutf8::fromUtf16Portable(reinterpret_cast<const char16_t*>(s.utf16()),
                                                     std::size_t(s.size()), out.data());
    out.truncate(qsizetype(n));
    return out;
}

bool validVector(const QByteArray& b) {
    return boxutf8::isValid(b.constData(), std::size_t(b.size()));
}

bool validPortable(const QByteArray& b) {
    return boxutf8::isValidPortable(b.constData(), std::size_t(b.size()));
}

// One random piece of text of the kinds the box stores and the kinds it must survive.
QString randomText(QRandomGenerator& rng, int units) {
    static const QString pieces[] = {
        u"{\"name\":\"Pc 1\",\"price\":1500.0}"_s,
        u"شاي بالحليب"_s,
        u"نرگيلة (تفاحتين)"_s,
        u"ä"_s,
        u"€ ₹ 中文"_s,
        u"🎮"_s,
        QString(QChar(0xD800)), // lone high surrogate
        QString(QChar(0xDFFF)), // lone low surrogate
        u"\u07FF\u0800\uFFFF"_s,
        u"x"_s,
    };
    QString s;
    while (s.size() < units)
        s += pieces[rng.bounded(int(std::size(pieces)))];
    s.truncate(units); // may cut a surrogate pair in two
    return s;
}

} // namespace

class TestBoxUtf8 final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void encodesLikeQt_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("ascii json") << u"{\"devices\":{\"Pc 1\":{\"isRunning\":true}}}"_s;
        QTest::newRow("arabic names") << u"شاي بالحليب، نرگيلة (تفاحتين)"_s;
        QTest::newRow("three bytes") << u"€ 中文 \uFFFF \u0800"_s;
        QTest::newRow("pairs") << u"🎮🎮 a 🎮"_s;
        // Every kind of character at each place around a 16-unit block.
        for (int at = 0; at < 34; ++at) {
            for (const QString& c :
                 {u"ش"_s, u"€"_s, u"🎮"_s, u"\u007F"_s, u"\u0080"_s, u"\u07FF"_s}) {
                QString s(40, u'a');
                s.insert(at, c);
                QTest::addRow("U+%04X at %d", c.at(0).unicode(), at) << s;
            }
        }
    }
    void encodesLikeQt() {
        QFETCH(QString, text);
        QCOMPARE(vectorUtf8(text), text.toUtf8());
        QCOMPARE(portableUtf8(text), text.toUtf8());
    }

    // A lone surrogate has no UTF-8 form; both paths write U+FFFD, wherever
    // it stands, including the last unit of a block and the very end.
    void loneSurrogatesBecomeReplacement() {
        for (int at = 0; at < 34; ++at) {
            for (const int unit : {0xD800, 0xDBFF, 0xDC00, 0xDFFF}) {
                QString s(33, u'a');
                s.insert(at, QChar(unit));
                QString expected(33, u'a');
                expected.insert(at, QChar(0xFFFD));
                QCOMPARE(vectorUtf8(s), expected.toUtf8());
                QCOMPARE(portableUtf8(s), expected.toUtf8());
            }
        }
    }

    void randomTextSameOnBothPaths() {
        QRandomGenerator rng(16);
        for (int round = 0; round < 3000; ++round) {
            const QString s = randomText(rng, int(rng.bounded(200)));
            const QByteArray v = vectorUtf8(s);
            QCOMPARE(v, portableUtf8(s));
            QVERIFY(validVector(v));
            QVERIFY(validPortable(v));
        }
    }

    void validation_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("arabic") << u"شاي بالحليب"_s.toUtf8() << true;
        QTest::newRow("largest") << QByteArray("\xf4\x8f\xbf\xbf") << true;
        QTest::newRow("above U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << false;
        QTest::newRow("F5 lead") << QByteArray("\xf5\x80\x80\x80") << false;
        QTest::newRow("overlong 2") << QByteArray("\xc1\xbf") << false;
        QTest::newRow("overlong 3") << QByteArray("\xe0\x9f\xbf") << false;
        QTest::newRow("overlong 4") << QByteArray("\xf0\x8f\xbf\xbf") << false;
        QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << false;
        QTest::newRow("below surrogates") << QByteArray("\xed\x9f\xbf") << true;
        QTest::newRow("lone continuation") << QByteArray("abc\x80") << false;
        QTest::newRow("three continuations") << QByteArray("\xe2\x82\xac\x80") << false;
        QTest::newRow("cut at end") << QByteArray("abc\xe2\x82") << false;
        QTest::newRow("lead then ascii") << QByteArray("\xc3(") << false;
        QTest::newRow("FF") << QByteArray("\xff") << false;
        // A sequence cut short by the end of a 32-byte block, then ASCII.
        QTest::newRow("cut at block end")
            << QByteArray(QByteArray(31, 'a') + "\xe2" + QByteArray(40, 'b')) << false;
        QTest::newRow("cut at the very end of a block")
            << QByteArray(QByteArray(62, 'a') + "\xf0\x9f") << false;
        QTest::newRow("whole across block end")
            << QByteArray(QByteArray(30, 'a') + "\xf0\x9f\x8e\xae" + QByteArray(40, 'b')) << true;
    }
    void validation() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        QCOMPARE(validVector(bytes), valid);
        QCOMPARE(validPortable(bytes), valid);
    }

    // Every two-byte pair, and every lead with every second byte of the
    // longer forms, placed at each position around a block edge: both paths
    // give the same verdict.
    void everyPairAtEveryPlace() {
        for (int at : {0, 29, 30, 31, 32, 33, 61, 63}) {
            for (int a = 0x80; a < 0x100; ++a) {
                for (int b = 0; b < 0x100; ++b) {
                    QByteArray s(at, 'a');
                    s += char(a);
                    s += char(b);
                    if ((a & 0xF0) >= 0xE0)
                        s += '\x80';
                    if ((a & 0xF8) == 0xF0)
                        s += '\x80';
                    s += QByteArray(at % 5, 'z');
                    if (validVector(s) != validPortable(s))
                        QFAIL(
                            qPrintable(u"verdicts differ on "_s + QString::fromLatin1(s.toHex())));
                }
            }
        }
    }

    // Valid text damaged at random: every cut and every byte changed gives
    // the same verdict on both paths.
    void damagedTextSameVerdict() {
        QRandomGenerator rng(1616);
        for (int round = 0; round < 2000; ++round) {
            QByteArray b = vectorUtf8(randomText(rng, int(rng.bounded(1, 120))));
            const int damages = int(rng.bounded(1, 4));
            for (int d = 0; d < damages && !b.isEmpty(); ++d)
                b[rng.bounded(int(b.size()))] = char(rng.bounded(256));
            QCOMPARE(validVector(b), validPortable(b));
            const QByteArray cut = b.left(rng.bounded(int(b.size()) + 1));
            QCOMPARE(validVector(cut), validPortable(cut));
        }
    }
};

QTEST_GUILESS_MAIN(TestBoxUtf8)
#include "tst_box_utf8.moc"
