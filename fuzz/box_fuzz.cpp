// Feeds arbitrary bytes to the box log parser the way an opening does: walk the
// frames, then build the value of every frame. A damaged frame may only end in
// BoxError; anything else (a crash, a sanitizer report, a value that does not
// survive being written and read again) is a finding.

#include "core/storage/box/box_error.h"
#include "core/storage/box/box_frame_codec.h"

#include <QtEndian>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

QByteArray encode(const BoxKey& key, const BoxValue& value) {
    BoxFrameCodec::Buffer buffer;
    BoxFrameCodec::encode(buffer, key, &value);
    return QByteArray(buffer.data(), qsizetype(buffer.size()));
}

// Decodes the one frame in bytes.
BoxValue decodeOnly(const QByteArray& bytes, BoxKey* key) {
    const auto scan = BoxFrameCodec::scan(bytes.constData(), bytes.size());
    if (scan.frames.size() != 1 || scan.frames[0].deleted || scan.end != bytes.size())
        std::abort();
    const auto& f = scan.frames[0];
    *key = f.key;
    return BoxFrameCodec::decodeValue(bytes.constData() + f.valueOffset,
                                      bytes.size() - 4 - f.valueOffset);
}

// Random bytes rarely pass a checksum, so that the decoder would hardly ever
// be reached. In this form the input is a list of frame bodies (u16 length,
// bytes) that get their length and checksum filled in; what is left over is
// appended as a tail.
QByteArray withChecksums(const char* data, size_t size) {
    QByteArray log;
    size_t p = 0;
    while (size - p >= 2) {
        const size_t n = std::min<size_t>(size - p - 2, quint8(data[p]) | quint8(data[p + 1]) << 8);
        p += 2;
        QByteArray f(4, '\0');
        qToLittleEndian(quint32(n + 8), f.data());
        f.append(data + p, qsizetype(n));
        QByteArray crc(4, '\0');
        qToLittleEndian(BoxFrameCodec::crc32(f.constData(), size_t(f.size())), crc.data());
        log += f + crc;
        p += n;
    }
    log.append(data + p, qsizetype(size - p));
    return log;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    // The first byte picks the form: raw log bytes, or bodies to be framed.
    const QByteArray input =
        (data[0] & 1) ? withChecksums(reinterpret_cast<const char*>(data) + 1, size - 1)
                      : QByteArray(reinterpret_cast<const char*>(data) + 1, qsizetype(size - 1));
    const char* bytes = input.constData();
    size = size_t(input.size());
    BoxFrameCodec::ScanResult scan;
    try {
        scan = BoxFrameCodec::scan(bytes, qint64(size));
    } catch (const BoxError&) {
        return 0;
    }
    if (scan.end < 0 || scan.end > qint64(size))
        std::abort();
    for (const auto& f : scan.frames) {
        if (f.deleted)
            continue;
        // scan checked every value, so building it must not fail.
        const BoxValue value = BoxFrameCodec::decodeValue(bytes + f.valueOffset,
                                                          f.offset + f.length - 4 - f.valueOffset);
        try {
            // After one trip through the writer the bytes must be stable.
            const QByteArray once = encode(f.key, value);
            BoxKey key(0u);
            const BoxValue again = decodeOnly(once, &key);
            const QByteArray twice = encode(key, again);
            if (once != twice || !(key == f.key))
                std::abort();
        } catch (const BoxError& e) {
            // Only a value the writer refuses may fail here (none can be read).
            if (e.kind() != BoxError::Kind::InvalidValue)
                std::abort();
        }
    }
    return 0;
}
