#include "core/storage/box/box_error.h"
#include "core/storage/box/box_frame_codec.h"

#include <QtTest>

#include <cmath>

using namespace Qt::StringLiterals;
using Kind = BoxValue::Kind;

Q_DECLARE_METATYPE(BoxValue)

namespace {

QByteArray encode(const BoxKey& key, const BoxValue* value) {
    BoxFrameCodec::Buffer buffer;
    BoxFrameCodec::encode(buffer, key, value);
    return QByteArray(buffer.data(), qsizetype(buffer.size()));
}

// A frame around the given key-and-value bytes, with a correct length and
// checksum, so that only the contents can be wrong.
QByteArray frame(const QByteArray& body) {
    QByteArray f(4, '\0');
    qToLittleEndian(quint32(body.size() + 8), f.data());
    f += body;
    QByteArray crc(4, '\0');
    qToLittleEndian(BoxFrameCodec::crc32(f.constData(), std::size_t(f.size())), crc.data());
    return f + crc;
}

QByteArray textKey(const QByteArray& key) {
    return QByteArray(1, '\1') + char(key.size()) + key;
}

QByteArray f64(double d) {
    QByteArray b(8, '\0');
    quint64 bits;
    std::memcpy(&bits, &d, 8);
    qToLittleEndian(bits, b.data());
    return b;
}

QByteArray u32(quint32 v) {
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

BoxValue decodeFrame(const QByteArray& f) {
    const auto scan = BoxFrameCodec::scan(f.constData(), f.size());
    if (scan.frames.size() != 1 || scan.frames[0].deleted)
        return BoxValue::fromText(u"<no value frame>"_s);
    const qint64 at = scan.frames[0].valueOffset;
    return BoxFrameCodec::decodeValue(f.constData() + at, f.size() - 4 - at);
}

} // namespace

// The bytes of single frames: every value kind there and back, the bytes of
// kinds the program never writes, and the damage that must fail an opening.
class TestBoxFrameCodec final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTrip_data() {
        QTest::addColumn<BoxValue>("value");
        using V = BoxValue;
        QTest::newRow("null") << V();
        QTest::newRow("int") << V::fromInt(-42);
        QTest::newRow("double") << V::fromDouble(1500.0);
        QTest::newRow("false") << V::fromBool(false);
        QTest::newRow("text") << V::fromText(u"{\"البيع المباشر\": 1} 🎮"_s);
        QTest::newRow("empty text") << V::fromText(QString());
        QTest::newRow("long mixed text") << V::fromText(
            QString(QString(37, u'a') + u"شاي"_s + QString(16, u'{') + u"🎮é"_s + QString(9, u'z')));
        QTest::newRow("bytes") << V::fromBytes(QByteArray("\x00\xff\x10", 3));
        QTest::newRow("ints") << V::fromIntList({1, -2, 1LL << 40});
        QTest::newRow("doubles") << V::fromDoubleList({0.5, -1e300});
        QTest::newRow("bools") << V::fromBoolList({true, false, true});
        QTest::newRow("texts") << V::fromTextList({u"a"_s, QString(), u"ب"_s});
        QTest::newRow("list") << V::fromList(
            {V::fromInt(1), V(), V::fromList({V::fromText(u"x"_s)})});
        QTest::newRow("map") << V::fromMap(
            {{V::fromText(u"k"_s), V::fromBool(true)}, {V::fromInt(7), V::fromMap({})}});
        QTest::newRow("date-time") << V::fromDateTime(1718000000123);
        QTest::newRow("big int") << V::fromBigInt(u"-123456789012345678901234567890"_s);
        QTest::newRow("utc date-time") << V::fromDateTimeZoned(-5, true);
        QTest::newRow("local date-time") << V::fromDateTimeZoned(1718000000123, false);
    }
    void roundTrip() {
        QFETCH(BoxValue, value);
        for (const BoxKey& key : {BoxKey(u"devicesData"_s), BoxKey(quint32(4294967295u))}) {
            const QByteArray f = encode(key, &value);
            QCOMPARE(qFromLittleEndian<quint32>(f.constData()), quint32(f.size()));
            const auto scan = BoxFrameCodec::scan(f.constData(), f.size());
            QCOMPARE(scan.frames.size(), 1u);
            QVERIFY(scan.frames[0].key == key);
            QCOMPARE(decodeFrame(f), value);
        }
    }

    void deletionFrameHasNoValue() {
        const QByteArray f = encode(BoxKey(u"k"_s), nullptr);
        QCOMPARE(f.size(), 11);
        const auto scan = BoxFrameCodec::scan(f.constData(), f.size());
        QCOMPARE(scan.frames.size(), 1u);
        QVERIFY(scan.frames[0].deleted);
        QCOMPARE(scan.end, 11);
    }

    // Bytes as another writer may have put them.
    void readsForeignForms_data() {
        QTest::addColumn<QByteArray>("valueBytes");
        QTest::addColumn<BoxValue>("expected");
        QTest::newRow("integer truncates toward zero")
            << QByteArray('\1' + f64(-2.9)) << BoxValue::fromInt(-2);
        QTest::newRow("huge integer saturates")
            << QByteArray('\1' + f64(1e300))
            << BoxValue::fromInt(std::numeric_limits<qint64>::max());
        QTest::newRow("nan integer")
            << QByteArray('\1' + f64(std::nan(""))) << BoxValue::fromInt(0);
        QTest::newRow("any non-zero byte is true")
            << QByteArray("\3\x7f", 2) << BoxValue::fromBool(true);
        QTest::newRow("bool list bytes") << QByteArray('\x08' + u32(2) + QByteArray("\x02\x00", 2))
                                         << BoxValue::fromBoolList({true, false});
        QTest::newRow("date-time truncates")
            << QByteArray('\x10' + f64(1.9)) << BoxValue::fromDateTime(1);
        QTest::newRow("zoned non-UTC")
            << QByteArray('\x12' + f64(10) + '\2') << BoxValue::fromDateTimeZoned(10, false);
        QTest::newRow("big int") << QByteArray("\x11\x03+12", 5) << BoxValue::fromBigInt(u"+12"_s);
    }
    void readsForeignForms() {
        QFETCH(QByteArray, valueBytes);
        QFETCH(BoxValue, expected);
        QCOMPARE(decodeFrame(frame(textKey("k") + valueBytes)), expected);
    }

    // Frames that pass their checksum but cannot be read fail with these texts.
    void damagedFrameFails_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        const QString unknown =
            u"Cannot read, unknown typeId: %1. Did you forget to register an adapter?"_s;
        for (int type : {12, 13, 15, 19, 255})
            QTest::addRow("type %d", type)
                << QByteArray(textKey("k") + char(type)) << unknown.arg(type);
        QTest::newRow("key kind 2")
            << QByteArray("\2\1k\3\1", 5) << u"Unsupported key type. Frame might be corrupted."_s;
        const QString short_ = u"Not enough bytes available."_s;
        QTest::newRow("text longer than frame")
            << QByteArray(textKey("k") + '\4' + u32(5) + "abc") << short_;
        QTest::newRow("key longer than frame") << QByteArray("\1\x09k", 3) << short_;
        QTest::newRow("integer key cut") << QByteArray("\0\1\2", 3) << short_;
        QTest::newRow("double cut") << QByteArray(textKey("k") + '\2' + "1234") << short_;
        QTest::newRow("huge list count")
            << QByteArray(textKey("k") + '\x0a' + u32(0xffffffffu)) << short_;
        QTest::newRow("list element cut")
            << QByteArray(textKey("k") + '\x0a' + u32(2) + '\0') << short_;
        const QString utf8 = u"Invalid UTF-8 in a key or text. Frame might be corrupted."_s;
        QTest::newRow("bad UTF-8 key") << QByteArray(textKey("\xc3(") + "\3\1") << utf8;
        QTest::newRow("surrogate in text")
            << QByteArray(textKey("k") + '\4' + u32(3) + "\xed\xa0\x80") << utf8;
        QTest::newRow("overlong in text")
            << QByteArray(textKey("k") + '\4' + u32(2) + "\xc0\xaf") << utf8;
        QTest::newRow("cut sequence in text list")
            << QByteArray(textKey("k") + '\x09' + u32(1) + u32(2) + "a\xe2") << utf8;
        QTest::newRow("bytes after value")
            << QByteArray(textKey("k") + QByteArray("\3\1\0", 3))
            << u"Unexpected bytes after the value. Frame might be corrupted."_s;
        QByteArray deep = textKey("k");
        for (int i = 0; i <= BoxFrameCodec::kMaxNesting + 1; ++i)
            deep += '\x0a' + u32(1);
        deep += '\0';
        QTest::newRow("too deep") << deep
                                  << u"Value nested too deeply. Frame might be corrupted."_s;
    }
    void damagedFrameFails() {
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        // A sound frame ahead must not hide the failure.
        const BoxValue ok = BoxValue::fromBool(true);
        const QByteArray log = encode(BoxKey(u"a"_s), &ok) + frame(body);
        try {
            BoxFrameCodec::scan(log.constData(), log.size());
            QFAIL("the frame was accepted");
        } catch (const BoxError& e) {
            QCOMPARE(e.kind(), BoxError::Kind::Corrupt);
            QCOMPARE(e.message(), message);
        }
    }

    void validUtf8Accepted() {
        const QByteArray samples[] = {"", "plain ascii longer than eight bytes",
                                      u"عربي 🎮 ä"_s.toUtf8(), "\xf4\x8f\xbf\xbf"};
        for (const QByteArray& s : samples)
            QVERIFY(BoxFrameCodec::isValidUtf8(s.constData(), std::size_t(s.size())));
        QVERIFY(!BoxFrameCodec::isValidUtf8("\xf4\x90\x80\x80", 4)); // above U+10FFFF
        QVERIFY(!BoxFrameCodec::isValidUtf8("abcdefgh\x80", 9));
    }

    // A text the writer cannot express (a lone surrogate) is written as U+FFFD,
    // so that what it writes always reads back.
    void loneSurrogateBecomesReplacement() {
        const QString broken = QString(12, u'x') + QChar(0xD800) + u"y"_s;
        const BoxValue v = BoxValue::fromText(broken);
        const QByteArray f = encode(BoxKey(u"k"_s), &v);
        QCOMPARE(decodeFrame(f).toText(), QString(QString(12, u'x') + QChar(0xFFFD) + u"y"_s));
    }

    // Text handed in as UTF-8 must give the very frame of the same text as a
    // QString, both through encode and in the pieces a put writes.
    void utf8TextGivesTheSameFrame_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("arabic with punctuation") << u"نرگيلة (تفاحتين)، شاي بالحليب!"_s;
        QTest::newRow("empty") << QString();
        QTest::newRow("json of a device")
            << u"{\"Pc 1\":{\"orders\":[{\"name\":\"شاي بالحليب\",\"price\":1000.0}]}}"_s;
        QTest::newRow("four-byte and nul") << QString(u"🎮"_s + QChar(0) + u"x ä"_s);
        QString large;
        for (int i = 0; large.size() < 200 * 1024; ++i)
            large += u"{\"name\":\"نرگيلة (تفاحتين) "_s + QString::number(i) + u"\",\"v\":1e9}"_s;
        QTest::newRow("200 KB") << large;
    }
    void utf8TextGivesTheSameFrame() {
        QFETCH(QString, text);
        const BoxValue fromQString = BoxValue::fromText(text);
        const BoxValue fromUtf8 = BoxValue::fromUtf8Text(text.toUtf8());
        QVERIFY(fromUtf8.isText());
        QVERIFY(fromUtf8.utf8Text());
        QCOMPARE(fromUtf8.toText(), text);
        QCOMPARE(fromUtf8, fromQString);
        for (const BoxKey& key : {BoxKey(u"devicesData"_s), BoxKey(quint32(7))}) {
            const QByteArray expected = encode(key, &fromQString);
            QCOMPARE(encode(key, &fromUtf8), expected);

            BoxFrameCodec::Buffer buffer;
            const quint32 length = BoxFrameCodec::encodeTextHead(buffer, key, fromUtf8);
            QCOMPARE(qsizetype(length), expected.size());
            const std::size_t head = buffer.size() - 4;
            const QByteArray pieces = QByteArray(buffer.data(), qsizetype(head)) +
                                      *fromUtf8.utf8Text() + QByteArray(buffer.data() + head, 4);
            QCOMPARE(pieces, expected);
            QCOMPARE(decodeFrame(pieces), fromUtf8);
        }
    }

    // The reader refuses a frame with bad UTF-8, so such text is refused
    // when it is handed in, before anything is written.
    void invalidUtf8TextRefused_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("stray continuation") << QByteArray("abc\x80");
        QTest::newRow("cut short at the end") << QByteArray("\xd8\xb4\xd8");
        QTest::newRow("overlong slash") << QByteArray("\xc0\xaf");
        QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80");
        QTest::newRow("above U+10FFFF") << QByteArray("\xf4\x90\x80\x80");
        QTest::newRow("0xff inside a long text")
            << QByteArray(QByteArray(5000, 'a') + "\xff" + QByteArray(70, 'b'));
    }
    void invalidUtf8TextRefused() {
        QFETCH(QByteArray, bytes);
        try {
            const BoxValue v = BoxValue::fromUtf8Text(bytes);
            QFAIL("the text was accepted");
        } catch (const BoxError& e) {
            QCOMPARE(e.kind(), BoxError::Kind::InvalidValue);
        }
    }

    void textFormsCompareByText() {
        const QString tea = u"شاي بالحليب"_s;
        QCOMPARE(BoxValue::fromUtf8Text(tea.toUtf8()), BoxValue::fromText(tea));
        QVERIFY(BoxValue::fromUtf8Text(tea.toUtf8()) != BoxValue::fromText(u"شاي"_s));
        QVERIFY(BoxValue::fromUtf8Text(QByteArray()) != BoxValue());
        QVERIFY(BoxValue::fromUtf8Text("1") != BoxValue::fromBigInt(u"1"_s));
        const BoxValue notText = BoxValue::fromInt(1);
        BoxFrameCodec::Buffer buffer;
        QVERIFY_THROWS_EXCEPTION(BoxError,
                                 BoxFrameCodec::encodeTextHead(buffer, BoxKey(u"k"_s), notText));
    }

    void keyLimits() {
        const BoxValue v = BoxValue::fromBool(true);
        QCOMPARE(encode(BoxKey(QString(255, u'k')), &v).size(), 8 + 2 + 255 + 2);
        QVERIFY_THROWS_EXCEPTION(BoxError, encode(BoxKey(QString(256, u'k')), &v));
        const BoxValue bad = BoxValue::fromBigInt(u"12a"_s);
        QVERIFY_THROWS_EXCEPTION(BoxError, encode(BoxKey(u"k"_s), &bad));
    }
};

QTEST_GUILESS_MAIN(TestBoxFrameCodec)
#include "tst_box_frame_codec.moc"
