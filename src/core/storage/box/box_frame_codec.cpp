/*
 * Turns keys and values into checksummed binary frames and back. A frame is a 4-byte little-endian
 * length counting the whole frame, a key, an optional value, and a CRC-32 of all that precedes it;
 * without a value it marks a deletion. Encoding appends to a caller's Buffer through Writer.
 * Scanning walks a log with a Reader that checks values without building them and notes where each
 * one lies, so that decodeValue can later build a single value from those bytes. Writer and Reader
 * must agree byte for byte, since frames already in a log are read by the same rules.
 */
#include "core/storage/box/box_frame_codec.h"

#include "core/storage/box/box_error.h"
#include "core/storage/box/box_utf8.h"

#include <QtEndian>

#if VELTRA_HAVE_ISAL
#include <isa-l/crc.h>
#else
#include <zlib.h>
#endif

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

using Kind = BoxValue::Kind;

[[noreturn]] void notEnoughBytes() {
    throw BoxError::corrupt(u"Not enough bytes available."_s);
}
[[noreturn]] void badUtf8() {
    throw BoxError::corrupt(u"Invalid UTF-8 in a key or text. Frame might be corrupted."_s);
}
// Raised while writing, hence InvalidValue: the caller's data does not fit the 4-byte counts. The
// two helpers above report bytes that were read and use Corrupt.
[[noreturn]] void tooLarge() {
    throw BoxError(BoxError::Kind::InvalidValue, u"Value is too large for one frame."_s);
}

// Numbers of the integer kinds are stored as doubles and read back by
// truncation; out-of-range doubles saturate instead of being undefined.
qint64 truncateToInt(double d) {
    if (std::isnan(d))
        return 0;
    // The bound is 2^63, the first double past the qint64 range. The largest qint64 rounds up to
    // exactly this when stored as a double, so saturating here brings it back unchanged. Inside
    // the bounds the fraction is dropped: -2.9 gives -2.
    if (d >= 9223372036854775808.0)
        return std::numeric_limits<qint64>::max();
    if (d <= -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(d);
}

// Accepts an optional sign followed by at least one ASCII digit: "-12" passes, while an empty text
// or a lone "-" does not. Reader and Writer share it, so what is written as a big integer also
// passes when read.
bool isBigIntText(const char* p, std::size_t n) {
    std::size_t i = 0;
    if (n > 0 && (p[0] == '-' || p[0] == '+'))
        i = 1;
    if (i == n)
        return false;
    for (; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return false;
    }
    return true;
}

// Reads a frame's bytes; every read checks the bounds first.
class Reader {
public:
    // With build false, value() still moves over the same bytes and makes the same checks, but
    // texts, byte arrays, lists and maps come back as null values. A scan can thus validate a log
    // without allocating its contents.
    Reader(const char* begin, const char* end, bool build)
        : m_p(begin), m_end(end), m_build(build) {}

    const char* pos() const { return m_p; }
    bool atEnd() const { return m_p == m_end; }

    // Must come before m_p moves. It keeps m_p at or before m_end, which is what makes the
    // unsigned cast of the difference valid here and in count().
    void need(std::size_t n) const {
        if (static_cast<std::size_t>(m_end - m_p) < n)
            notEnoughBytes();
    }
    quint8 u8() {
        need(1);
        return static_cast<quint8>(*m_p++);
    }
    quint32 u32() {
        need(4);
        const quint32 v = qFromLittleEndian<quint32>(m_p);
        m_p += 4;
        return v;
    }
    // Goes through a 64-bit integer so that the stored order is little-endian whatever the
    // machine's own, and memcpy moves the bits without breaking aliasing rules.
    double f64() {
        need(8);
        const quint64 bits = qFromLittleEndian<quint64>(m_p);
        m_p += 8;
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    // n bytes that must be UTF-8; gives the text only when building.
    QString utf8(std::size_t n, bool build) {
        need(n);
        const char* s = m_p;
        m_p += n;
        if (!BoxFrameCodec::isValidUtf8(s, n))
            badUtf8();
        return build ? QString::fromUtf8(s, static_cast<qsizetype>(n)) : QString();
    }
    // A list count, checked against the bytes left so that a damaged count
    // cannot make us reserve gigabytes.
    quint32 count(std::size_t minElementSize) {
        const quint32 n = u32();
        // Divides the bytes left instead of multiplying the count, which could overflow where
        // size_t is 32 bits wide. With 20 bytes left and 8-byte elements, 20 / 8 = 2, so a count
        // of 3 is refused before anything is allocated.
        if (minElementSize && static_cast<std::size_t>(m_end - m_p) / minElementSize < n)
            notEnoughBytes();
        return n;
    }

    BoxKey key() {
        switch (u8()) {
        case 0:
            return BoxKey(u32());
        case 1: {
            const quint8 n = u8();
            return BoxKey(utf8(n, true)); // keys are always needed
        }
        default:
            throw BoxError::corrupt(u"Unsupported key type. Frame might be corrupted."_s);
        }
    }

    // Reads one type byte and its payload, calling itself for the elements of lists and maps. The
    // case numbers are the values of BoxValue::Kind that Writer stores, so renumbering that enum
    // would make existing frames unreadable or misread.
    BoxValue value(int depth = 0) {
        // Bounds the recursion, so that deeply nested input ends in an error and not in an
        // exhausted stack. The outermost value has depth 0.
        if (depth > BoxFrameCodec::kMaxNesting)
            throw BoxError::corrupt(u"Value nested too deeply. Frame might be corrupted."_s);
        const quint8 type = u8();
        switch (type) {
        case 0:
            return {};
        case 1:
            return BoxValue::fromInt(truncateToInt(f64()));
        case 2:
            return BoxValue::fromDouble(f64());
        case 3:
            return BoxValue::fromBool(u8() != 0);
        case 4: {
            const quint32 n = u32();
            QString s = utf8(n, m_build);
            return m_build ? BoxValue::fromText(s) : BoxValue();
        }
        case 5: {
            const quint32 n = u32();
            need(n);
            const char* s = m_p;
            m_p += n;
            return m_build ? BoxValue::fromBytes(QByteArray(s, static_cast<qsizetype>(n)))
                           : BoxValue();
        }
        case 6: {
            const quint32 n = count(8);
            if (!m_build) {
                // Skipping is enough here: count() has shown that the elements fit, and any 8
                // bytes form a double, so there is nothing more to validate.
                m_p += std::size_t(n) * 8;
                return {};
            }
            std::vector<qint64> v(n);
            for (auto& x : v)
                x = truncateToInt(f64());
            return BoxValue::fromIntList(std::move(v));
        }
        case 7: {
            const quint32 n = count(8);
            if (!m_build) {
                m_p += std::size_t(n) * 8;
                return {};
            }
            std::vector<double> v(n);
            for (auto& x : v)
                x = f64();
            return BoxValue::fromDoubleList(std::move(v));
        }
        case 8: {
            const quint32 n = count(1);
            if (!m_build) {
                m_p += n;
                return {};
            }
            std::vector<bool> v(n);
            // Indexed because vector<bool> hands out proxies, which the auto& loops used for the
            // other lists cannot bind to.
            for (quint32 i = 0; i < n; ++i)
                v[i] = u8() != 0;
            return BoxValue::fromBoolList(std::move(v));
        }
        case 9: {
            // The minimum element size is the 4-byte length each text carries even when it is
            // empty. Lists below use 1, the type byte of a null, and maps use 2, one type byte
            // each for key and value.
            const quint32 n = count(4);
            QStringList v;
            if (m_build)
                v.reserve(n);
            // Runs without building too, since the texts vary in length and each must be checked
            // as UTF-8 to find the end of the list.
            for (quint32 i = 0; i < n; ++i) {
                const quint32 len = u32();
                QString s = utf8(len, m_build);
                if (m_build)
                    v.append(std::move(s));
            }
            return m_build ? BoxValue::fromTextList(v) : BoxValue();
        }
        case 10: {
            const quint32 n = count(1);
            BoxValue::List v;
            if (m_build)
                v.reserve(n);
            for (quint32 i = 0; i < n; ++i) {
                BoxValue e = value(depth + 1);
                if (m_build)
                    v.push_back(std::move(e));
            }
            return m_build ? BoxValue::fromList(std::move(v)) : BoxValue();
        }
        case 11: {
            const quint32 n = count(2);
            BoxValue::Map v;
            if (m_build)
                v.reserve(n);
            for (quint32 i = 0; i < n; ++i) {
                // Key and value are read in separate statements because the order in which
                // function arguments are evaluated is not fixed, and swapping the reads would swap
                // the pair.
                BoxValue k = value(depth + 1);
                BoxValue e = value(depth + 1);
                if (m_build)
                    v.emplace_back(std::move(k), std::move(e));
            }
            return m_build ? BoxValue::fromMap(std::move(v)) : BoxValue();
        }
        case 16:
            return BoxValue::fromDateTime(truncateToInt(f64()));
        case 17: {
            const quint8 n = u8();
            need(n);
            const char* s = m_p;
            m_p += n;
            // Checked even when nothing is built, so a scan already rejects a malformed number and
            // decodeValue does not meet it later.
            if (!isBigIntText(s, n))
                throw BoxError::corrupt(u"Invalid big integer. Frame might be corrupted."_s);
            return m_build ? BoxValue::fromBigInt(QString::fromLatin1(s, n)) : BoxValue();
        }
        case 18: {
            // Read into a variable first: as two arguments of one call, the time and the flag byte
            // could be read in either order.
            const qint64 ms = truncateToInt(f64());
            return BoxValue::fromDateTimeZoned(ms, u8() == 1);
        }
        default:
            throw BoxError::corrupt(QString(u"Cannot read, unknown typeId: "_s +
                                            QString::number(type) +
                                            u". Did you forget to register an adapter?"_s));
        }
    }

private:
    const char* m_p;
    // One past the last readable byte. For a whole frame this is where the CRC begins, so atEnd()
    // after the key means that the frame has no value.
    const char* m_end;
    bool m_build;
};

// Appends the pieces of a frame to the buffer in the layout Reader expects. Pointers from grow()
// are used at once, because the next grow() may move the storage.
class Writer {
public:
    explicit Writer(BoxFrameCodec::Buffer& out) : m_out(out) {}

    void u8(quint8 v) { *m_out.grow(1) = static_cast<char>(v); }
    void u32(quint32 v) { qToLittleEndian(v, m_out.grow(4)); }
    void f64(double d) {
        quint64 bits;
        std::memcpy(&bits, &d, sizeof bits);
        qToLittleEndian(bits, m_out.grow(8));
    }
    void bytes(const char* p, std::size_t n) {
        if (n)
            std::memcpy(m_out.grow(n), p, n);
    }
    void countOf(std::size_t n) {
        if (n > std::numeric_limits<quint32>::max())
            tooLarge();
        u32(static_cast<quint32>(n));
    }
    // A 4-byte byte count, then the text in UTF-8, encoded straight into the
    // buffer (at most three bytes per UTF-16 unit).
    void text(const QString& s) {
        const std::size_t countAt = m_out.size();
        // Reserves the worst case, encodes, then gives back the excess. A one-unit text such as
        // "é" grows the buffer by 4 + 3 = 7 bytes, encodes to 2, and leaves it 6 bytes longer. The
        // data pointer is taken after growing because growing may move it.
        m_out.grow(4 + std::size_t(s.size()) * 3);
        char* start = m_out.data() + countAt + 4;
        const std::size_t n = boxutf8::fromUtf16(reinterpret_cast<const char16_t*>(s.utf16()),
                                                 std::size_t(s.size()), start);
        if (n > std::numeric_limits<quint32>::max())
            tooLarge();
        qToLittleEndian(static_cast<quint32>(n), m_out.data() + countAt);
        m_out.setSize(countAt + 4 + n);
    }

    void key(const BoxKey& key) {
        if (key.isIndex()) {
            u8(0);
            u32(key.index());
            return;
        }
        const QByteArray utf8 = key.text().toUtf8();
        // The length is stored in one byte and counts UTF-8 bytes, not characters: 127 two-byte
        // letters make 254 and fit, 128 make 256 and are refused.
        if (utf8.size() > 255) {
            throw BoxError(BoxError::Kind::InvalidValue,
                           u"A text key may hold at most 255 UTF-8 bytes."_s);
        }
        u8(1);
        u8(static_cast<quint8>(utf8.size()));
        bytes(utf8.constData(), std::size_t(utf8.size()));
    }

    void value(const BoxValue& v) {
        // The enum's number is the type byte in the log. A new kind needs a case here and one with
        // the same number in Reader::value.
        u8(static_cast<quint8>(v.kind()));
        switch (v.kind()) {
        case Kind::Null:
            return;
        case Kind::Int:
            // Doubles hold integers exactly only up to 2^53 in magnitude; beyond that the nearest
            // double is stored, so 9007199254740993 reads back as 9007199254740992.
            f64(static_cast<double>(v.toInt()));
            return;
        case Kind::Double:
            f64(v.toDouble());
            return;
        case Kind::Bool:
            u8(v.toBool() ? 1 : 0);
            return;
        case Kind::Text:
            // A value that already holds its text as UTF-8 is copied without a conversion;
            // otherwise the UTF-16 text is encoded into the buffer. Both give a 4-byte byte count
            // and then the bytes.
            if (const QByteArray* utf8 = v.utf8Text()) {
                countOf(std::size_t(utf8->size()));
                bytes(utf8->constData(), std::size_t(utf8->size()));
            } else {
                text(v.toText());
            }
            return;
        case Kind::Bytes: {
            const QByteArray& b = v.bytesRef();
            countOf(std::size_t(b.size()));
            bytes(b.constData(), std::size_t(b.size()));
            return;
        }
        case Kind::IntList:
            countOf(v.intListRef().size());
            for (qint64 x : v.intListRef())
                f64(static_cast<double>(x));
            return;
        case Kind::DoubleList:
            countOf(v.doubleListRef().size());
            for (double x : v.doubleListRef())
                f64(x);
            return;
        case Kind::BoolList:
            countOf(v.boolListRef().size());
            for (bool x : v.boolListRef())
                u8(x ? 1 : 0);
            return;
        case Kind::TextList:
            countOf(std::size_t(v.textListRef().size()));
            for (const QString& s : v.textListRef())
                text(s);
            return;
        case Kind::List:
            countOf(v.listRef().size());
            for (const BoxValue& e : v.listRef())
                value(e);
            return;
        case Kind::Map:
            countOf(v.mapRef().size());
            for (const auto& [k, e] : v.mapRef()) {
                value(k);
                value(e);
            }
            return;
        case Kind::DateTime:
            f64(static_cast<double>(v.toDateTime().msecsSinceEpoch));
            return;
        case Kind::BigInt: {
            const QByteArray digits = v.toBigInt().toLatin1();
            // A sign counts towards the 255, as the length byte covers the whole text.
            if (digits.size() > 255 ||
                !isBigIntText(digits.constData(), std::size_t(digits.size())))
                throw BoxError(BoxError::Kind::InvalidValue,
                               u"A big integer must be at most 255 decimal digits."_s);
            u8(static_cast<quint8>(digits.size()));
            bytes(digits.constData(), std::size_t(digits.size()));
            return;
        }
        case Kind::DateTimeZoned:
            f64(static_cast<double>(v.toDateTime().msecsSinceEpoch));
            u8(v.toDateTime().isUtc ? 1 : 0);
            return;
        }
        throw BoxError(BoxError::Kind::InvalidValue,
                       QString(u"Cannot write, unknown type: "_s +
                               QString::number(static_cast<int>(v.kind())) +
                               u". Did you forget to register an adapter?"_s));
    }

private:
    BoxFrameCodec::Buffer& m_out;
};

} // namespace

// Only ever enlarges, and keeps the bytes written so far. Pointers into the old storage become
// invalid.
void BoxFrameCodec::Buffer::reserve(std::size_t capacity) {
    if (capacity <= m_capacity)
        return;
    auto bigger = std::make_unique_for_overwrite<char[]>(capacity);
    if (m_size)
        std::memcpy(bigger.get(), m_data.get(), m_size);
    m_data = std::move(bigger);
    m_capacity = capacity;
}

char* BoxFrameCodec::Buffer::grow(std::size_t n) {
    if (m_capacity - m_size < n)
        reserve(std::max(m_capacity * 2, m_size + n));
    char* at = m_data.get() + m_size;
    m_size += n;
    return at;
}

quint32 BoxFrameCodec::crc32(const char* data, std::size_t size, quint32 previous) {
    // ISA-L's reflected CRC-32 is zlib's crc32 (same polynomial, initial value
    // and final inversion), an order of magnitude faster; the CRC is what
    // bounds a put and an open.
#if VELTRA_HAVE_ISAL
    return ::crc32_gzip_refl(previous, reinterpret_cast<const unsigned char*>(data),
                             static_cast<std::uint64_t>(size));
#else
    return static_cast<quint32>(
        ::crc32_z(previous, reinterpret_cast<const Bytef*>(data), static_cast<z_size_t>(size)));
#endif
}

// Appends one complete frame and returns its length. A null pointer leaves the value out and so
// writes a deletion, whereas a value of kind Null writes its type byte and stays a live entry.
quint32 BoxFrameCodec::encode(Buffer& out, const BoxKey& key, const BoxValue* value) {
    const std::size_t start = out.size();
    Writer w(out);
    w.u32(0); // the length, filled in below
    w.key(key);
    if (value)
        w.value(*value);
    // The 4 is for the CRC, not yet written. An integer key with a bool gives 4 + 5 + 2 = 11 bytes
    // so far and a length of 15.
    const std::size_t length = out.size() - start + 4;
    if (length > std::numeric_limits<quint32>::max()) {
        out.setSize(start);
        tooLarge();
    }
    // The length must be in place before the CRC is taken, since the checksum covers it.
    qToLittleEndian(static_cast<quint32>(length), out.data() + start);
    const quint32 crc = crc32(out.data() + start, length - 4);
    w.u32(crc);
    return static_cast<quint32>(length);
}

// Builds the frame of a UTF-8 text without copying the text. The buffer receives the head and,
// right behind it, the 4-byte CRC; the text belongs between the two when the frame is written out.
// The returned length counts all three: for an integer key and "hi", the head is 14 bytes, the
// buffer grows by 18, and the result is 20.
quint32 BoxFrameCodec::encodeTextHead(Buffer& out, const BoxKey& key, const BoxValue& value) {
    const QByteArray* text = value.utf8Text();
    if (!text)
        throw BoxError(BoxError::Kind::InvalidValue, u"The value is not a UTF-8 text."_s);
    const QByteArray& utf8 = *text;
    const std::size_t start = out.size();
    Writer w(out);
    w.u32(0); // the length, filled in below
    w.key(key);
    // Type byte and count repeat by hand what Writer::value emits for a text, and must stay the
    // same as there for the frame to be readable.
    w.u8(static_cast<quint8>(Kind::Text));
    w.countOf(std::size_t(utf8.size()));
    const std::size_t headSize = out.size() - start;
    const std::size_t length = headSize + std::size_t(utf8.size()) + 4;
    if (length > std::numeric_limits<quint32>::max()) {
        out.setSize(start);
        tooLarge();
    }
    qToLittleEndian(static_cast<quint32>(length), out.data() + start);
    // CRC-32 continues across pieces as zlib's does: the head's CRC is the
    // starting value for the text's.
    const quint32 headCrc = crc32(out.data() + start, headSize);
    const quint32 crc = crc32(utf8.constData(), std::size_t(utf8.size()), headCrc);
    w.u32(crc);
    return static_cast<quint32>(length);
}

// The strict scan: it stops quietly at the first frame whose length or checksum is wrong and
// reports that position as the end, but throws when a frame with a good checksum cannot be parsed.
BoxFrameCodec::ScanResult BoxFrameCodec::scan(const char* data, qint64 size) {
    ScanResult result;
    qint64 p = 0;
    while (size - p >= 4) {
        const quint32 length = qFromLittleEndian<quint32>(data + p);
        // The minimum keeps length - 4 from wrapping below zero, and the second test keeps the
        // checksum read inside the data. Both must precede the CRC.
        if (length < kMinFrameLength || qint64(length) > size - p)
            break;
        const char* frame = data + p;
        if (qFromLittleEndian<quint32>(frame + length - 4) != crc32(frame, length - 4))
            break;
        Reader r(frame + 4, frame + length - 4, false);
        Frame f{r.key(), p, length, 0, false};
        if (r.atEnd()) {
            f.deleted = true;
        } else {
            // Relative to the start of data, not to the frame. The value ends where the CRC
            // begins: an integer key with a bool at offset 100 has length 15, so its value spans
            // 109 up to 111.
            f.valueOffset = r.pos() - data;
            r.value();
            if (!r.atEnd())
                throw BoxError::corrupt(
                    u"Unexpected bytes after the value. Frame might be corrupted."_s);
        }
        result.frames.push_back(std::move(f));
        p += length;
    }
    result.end = p;
    return result;
}

namespace {

enum class FrameCheck { Sound, Unreadable, Broken };

// One frame at p: sound, checksum-valid but unreadable, or not a frame.
FrameCheck checkFrame(const char* data, qint64 size, qint64 p,
                      std::optional<BoxFrameCodec::Frame>* out) {
    if (size - p < 4)
        return FrameCheck::Broken;
    const quint32 length = qFromLittleEndian<quint32>(data + p);
    if (length < BoxFrameCodec::kMinFrameLength || qint64(length) > size - p)
        return FrameCheck::Broken;
    const char* frame = data + p;
    if (qFromLittleEndian<quint32>(frame + length - 4) != BoxFrameCodec::crc32(frame, length - 4))
        return FrameCheck::Broken;
    try {
        Reader r(frame + 4, frame + length - 4, false);
        BoxFrameCodec::Frame f{r.key(), p, length, 0, false};
        if (r.atEnd()) {
            f.deleted = true;
        } else {
            f.valueOffset = r.pos() - data;
            r.value();
            if (!r.atEnd())
                return FrameCheck::Unreadable;
        }
        out->emplace(std::move(f));
        return FrameCheck::Sound;
    } catch (const BoxError&) {
        return FrameCheck::Unreadable;
    }
}

} // namespace

// Like scan(), but steps over damage and goes on. The reported end lies after the last sound
// frame, so unreadable frames at the tail fall beyond it. A broken tail with no sound frame after
// it does not set damaged; it shows only as an end below size.
BoxFrameCodec::ScanResult BoxFrameCodec::scanRecovering(const char* data, qint64 size) {
    ScanResult result;
    qint64 p = 0;
    qint64 end = 0;
    while (size - p >= 4) {
        std::optional<Frame> f;
        switch (checkFrame(data, size, p, &f)) {
        case FrameCheck::Sound:
            p += f->length;
            end = p;
            result.frames.push_back(std::move(*f));
            continue;
        case FrameCheck::Unreadable:
            result.damaged = true;
            // The checksum matched, so the length can be relied on to reach the next frame without
            // a search.
            p += qFromLittleEndian<quint32>(data + p);
            continue;
        case FrameCheck::Broken:
            // Leaves only the switch and falls into the search below; the other two cases continue
            // the outer loop.
            break;
        }
        // Look for the next sound frame; none means the rest is a torn tail.
        qint64 next = -1;
        // Tries every following byte as a frame start, because a broken frame's length cannot tell
        // where the next one begins. Only a Sound result counts, so a checksum match alone is not
        // enough to resume.
        for (qint64 q = p + 1; size - q >= qint64(kMinFrameLength); ++q) {
            std::optional<Frame> probe;
            if (checkFrame(data, size, q, &probe) == FrameCheck::Sound) {
                next = q;
                break;
            }
        }
        if (next < 0)
            break;
        result.damaged = true;
        // The probe's result is dropped; the outer loop checks this position again and records the
        // frame there.
        p = next;
    }
    result.end = end;
    return result;
}

// Expects exactly the value's bytes, from valueOffset up to the CRC. Leftover bytes are an error,
// and the checksum is not verified here.
BoxValue BoxFrameCodec::decodeValue(const char* data, qint64 size) {
    Reader r(data, data + size, true);
    BoxValue v = r.value();
    if (!r.atEnd())
        throw BoxError::corrupt(u"Unexpected bytes after the value. Frame might be corrupted."_s);
    return v;
}

bool BoxFrameCodec::isValidUtf8(const char* data, std::size_t size) {
    return boxutf8::isValid(data, size);
}
