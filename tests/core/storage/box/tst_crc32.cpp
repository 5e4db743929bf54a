// The box frames' CRC-32 against zlib's crc32, the reference: random bytes of
// many lengths at every alignment, the standard check value and the worked
// example frame.
#include "core/storage/box/box_frame_codec.h"

#include <QRandomGenerator>
#include <QtTest>

#include <zlib.h>

namespace {

quint32 zlibCrc(const char* data, std::size_t size) {
    return static_cast<quint32>(
        ::crc32_z(0, reinterpret_cast<const Bytef*>(data), static_cast<z_size_t>(size)));
}

} // namespace

class TestCrc32 final : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void matchesZlibOnRandomBytes_data() {
        QTest::addColumn<qsizetype>("length");
        for (qsizetype n : {0,
                            1,
                            2,
                            3,
                            4,
                            7,
                            8,
                            15,
                            16,
                            17,
                            31,
                            32,
                            33,
                            63,
                            64,
                            65,
                            127,
                            128,
                            129,
                            255,
                            256,
                            257,
                            1000,
                            1023,
                            1024,
                            1025,
                            4095,
                            4096,
                            4097,
                            65535,
                            65536,
                            65537,
                            200 * 1024 + 13,
                            (1 << 22) + 5})
            QTest::addRow("%lld", static_cast<long long>(n)) << n;
    }
    void matchesZlibOnRandomBytes() {
        QFETCH(qsizetype, length);
        QRandomGenerator rng(static_cast<quint32>(length) * 2654435761u + 1);
        // Room to start the same bytes at every offset of a 16-byte line.
        QByteArray bytes(length + 16, Qt::Uninitialized);
        for (char& c : bytes)
            c = static_cast<char>(rng.bounded(256));
        for (int offset = 0; offset < 16; ++offset) {
            const char* p = bytes.constData() + offset;
            const auto n = static_cast<std::size_t>(length);
            QCOMPARE(BoxFrameCodec::crc32(p, n), zlibCrc(p, n));
        }
    }

    // A frame written in pieces (head, text, CRC) chains the CRC across them;
    // the result must be the CRC of the whole, wherever the cut falls, as
    // zlib's crc32 chains.
    void chainsAcrossPieces() {
        QRandomGenerator rng(20240305);
        QByteArray bytes(200 * 1024 + 29, Qt::Uninitialized);
        for (char& c : bytes)
            c = static_cast<char>(rng.bounded(256));
        const auto total = static_cast<std::size_t>(bytes.size());
        const quint32 whole = zlibCrc(bytes.constData(), total);
        for (const std::size_t cut :
             {std::size_t(0), std::size_t(1), std::size_t(7), std::size_t(22), std::size_t(64),
              std::size_t(4097), total - 4, total}) {
            const quint32 head = BoxFrameCodec::crc32(bytes.constData(), cut);
            QCOMPARE(BoxFrameCodec::crc32(bytes.constData() + cut, total - cut, head), whole);
            // zlib agrees on the chaining itself.
            QCOMPARE(static_cast<quint32>(
                         ::crc32_z(head, reinterpret_cast<const Bytef*>(bytes.constData() + cut),
                                   static_cast<z_size_t>(total - cut))),
                     whole);
        }
        // Three pieces, as a put writes them.
        const quint32 a = BoxFrameCodec::crc32(bytes.constData(), 22);
        const quint32 b = BoxFrameCodec::crc32(bytes.constData() + 22, 1000, a);
        QCOMPARE(BoxFrameCodec::crc32(bytes.constData() + 1022, total - 1022, b), whole);
    }

    void matchesZlibOnRuns() {
        // All zeros and all ones, where a table or a fold mistake shows.
        for (const char c : {'\0', '\xff', 'a'}) {
            const QByteArray run(70000, c);
            for (const qsizetype n : {qsizetype(1), qsizetype(33), run.size()}) {
                const auto size = static_cast<std::size_t>(n);
                QCOMPARE(BoxFrameCodec::crc32(run.constData(), size),
                         zlibCrc(run.constData(), size));
            }
        }
    }

    void knownValues() {
        QCOMPARE(BoxFrameCodec::crc32("123456789", 9), 0xCBF43926u);
        QCOMPARE(BoxFrameCodec::crc32("", 0), 0u);
        // The worked example frame: isDarkMode = true, CRC over all but its
        // last four bytes, stored little-endian.
        const QByteArray frame =
            QByteArray::fromHex("16000000010A69734461726B4D6F64650301C085F487");
        const auto body = static_cast<std::size_t>(frame.size() - 4);
        const quint32 stored = qFromLittleEndian<quint32>(frame.constData() + body);
        QCOMPARE(BoxFrameCodec::crc32(frame.constData(), body), stored);
        QCOMPARE(zlibCrc(frame.constData(), body), stored);
    }
};

QTEST_MAIN(TestCrc32)
#include "tst_crc32.moc"
