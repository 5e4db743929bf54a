#pragma once

#include "core/storage/box/box_key.h"
#include "core/storage/box/box_value.h"

#include <cstddef>
#include <memory>
#include <vector>

// The frame layout of a box log:
//   u32 length L (whole frame) | key kind (0 integer, 1 text) | key | [type byte, payload] | u32
//   CRC-32
// all little-endian; the CRC (CRC-32 as zlib's crc32 computes it) covers bytes 0..L-5. A frame
// without value bytes is a deletion.
class BoxFrameCodec {
public:
    static constexpr quint32 kMinFrameLength = 8;
    // Lists and maps deeper than this are refused rather than risking the stack.
    static constexpr int kMaxNesting = 512;

    // A growable output buffer that is reused between frames, so that a put
    // does not pay for zero-filling or freeing memory every time.
    class Buffer {
    public:
        Buffer() { reserve(4096); }
        const char* data() const { return m_data.get(); }
        char* data() { return m_data.get(); }
        std::size_t size() const { return m_size; }
        void clear() { m_size = 0; }
        void reserve(std::size_t capacity);
        char* grow(std::size_t n); // makes room for n more bytes, returns where they go
        void setSize(std::size_t size) { m_size = size; }

    private:
        std::unique_ptr<char[]> m_data;
        std::size_t m_capacity = 0;
        std::size_t m_size = 0;
    };

    struct Frame {
        BoxKey key;
        qint64 offset = 0;      // where the frame starts in the log
        quint32 length = 0;     // L
        qint64 valueOffset = 0; // where the type byte is; meaningless for a deletion
        bool deleted = false;
    };
    struct ScanResult {
        std::vector<Frame> frames; // in file order
        qint64 end = 0;            // where the last whole frame ends; the log is cut here
        // scanRecovering only: frames were skipped before end (damaged in
        // the middle, or readable by checksum but not by content).
        bool damaged = false;
    };

    // Appends one frame to out (a deletion when value is null) and returns its
    // length. Throws BoxError (InvalidValue) for a key or value that does not fit.
    static quint32 encode(Buffer& out, const BoxKey& key, const BoxValue* value);

    // The frame of a text kept as UTF-8 (BoxValue::fromUtf8Text), in pieces
    // for one gathered write that does not copy the text: appends the head
    // (length, key, type byte, byte count) and then the CRC-32 of the whole
    // frame to out, and returns the frame length. The frame is the head, the
    // text's bytes, the last four bytes appended. Throws BoxError
    // (InvalidValue) for a key or text that does not fit, or another value.
    static quint32 encodeTextHead(Buffer& out, const BoxKey& key, const BoxValue& value);

    // Walks the frames of a log. Stops silently at a frame that is cut short or
    // fails its checksum (the end to cut at is returned); throws BoxError
    // (Corrupt) for a frame that passes its checksum but cannot be read. Every
    // value is checked but none is built.
    static ScanResult scan(const char* data, qint64 size);

    // The same, but a damaged frame does not hide the frames behind it: a
    // frame whose checksum holds but whose content does not read is skipped
    // (its length is sound), and after a frame that fails its checksum or
    // length the next offset where a whole sound frame starts is looked for.
    // Never throws for damage; end is where the last sound frame ends.
    static ScanResult scanRecovering(const char* data, qint64 size);

    // Builds the value of a frame found by scan: the bytes from the type byte
    // up to the checksum.
    static BoxValue decodeValue(const char* data, qint64 size);

    // CRC-32 as zlib's crc32 computes it; previous is the CRC of the bytes
    // before these, so a frame in pieces gives the CRC of the whole.
    static quint32 crc32(const char* data, std::size_t size, quint32 previous = 0);
    static bool isValidUtf8(const char* data, std::size_t size);
};
