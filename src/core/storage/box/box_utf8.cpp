#include "core/storage/box/box_utf8.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define BOXUTF8_X86 1
#include <immintrin.h>
#endif

namespace boxutf8 {

namespace {

// One unit, or a surrogate pair, at in[i]; returns the index after it.
inline std::size_t encodeOne(const char16_t* in, std::size_t n, std::size_t i, char*& o) {
    const char32_t c = in[i++];
    if (c < 0x80) {
        *o++ = static_cast<char>(c);
    } else if (c < 0x800) {
        *o++ = static_cast<char>(0xC0 | (c >> 6));
        *o++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c >= 0xD800 && c <= 0xDFFF) {
        if (c <= 0xDBFF && i < n && in[i] >= 0xDC00 && in[i] <= 0xDFFF) {
            const char32_t cp = 0x10000 + ((c - 0xD800) << 10) + (in[i++] - 0xDC00);
            *o++ = static_cast<char>(0xF0 | (cp >> 18));
            *o++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            *o++ = static_cast<char>(0xEF);
            *o++ = static_cast<char>(0xBF);
            *o++ = static_cast<char>(0xBD);
        }
    } else {
        *o++ = static_cast<char>(0xE0 | (c >> 12));
        *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *o++ = static_cast<char>(0x80 | (c & 0x3F));
    }
    return i;
}

#ifdef BOXUTF8_X86

// Eight units below U+0800 become one or two bytes each: every unit is made
// into its two-byte form (or left as the ASCII byte) in its 16-bit lane, and
// a byte shuffle picked by which lanes are ASCII squeezes out the unused
// bytes. Entry m keeps byte 2k of lane k, and byte 2k+1 too unless bit k of
// m says lane k is ASCII.
struct TwoByteShuffles {
    alignas(16) unsigned char shuffle[256][16];
    unsigned char length[256];
};

constexpr TwoByteShuffles makeTwoByteShuffles() {
    TwoByteShuffles t{};
    for (int m = 0; m < 256; ++m) {
        int at = 0;
        for (int lane = 0; lane < 8; ++lane) {
            t.shuffle[m][at++] = static_cast<unsigned char>(2 * lane);
            if (!((m >> lane) & 1))
                t.shuffle[m][at++] = static_cast<unsigned char>(2 * lane + 1);
        }
        t.length[m] = static_cast<unsigned char>(at);
        for (; at < 16; ++at)
            t.shuffle[m][at] = 0x80; // zero; written past the end and overwritten next
    }
    return t;
}

constexpr TwoByteShuffles kTwoByteShuffles = makeTwoByteShuffles();

__attribute__((target("avx2"))) inline char* twoByteUnits(__m128i u, char* o) {
    const __m128i lead = _mm_or_si128(_mm_srli_epi16(u, 6), _mm_set1_epi16(0xC0));
    const __m128i cont = _mm_or_si128(_mm_and_si128(u, _mm_set1_epi16(0x3F)), _mm_set1_epi16(0x80));
    const __m128i two = _mm_or_si128(lead, _mm_slli_epi16(cont, 8));
    const __m128i ascii = _mm_cmplt_epi16(u, _mm_set1_epi16(0x80));
    const __m128i words = _mm_blendv_epi8(two, u, ascii);
    const int m = _mm_movemask_epi8(_mm_packs_epi16(ascii, _mm_setzero_si128())) & 0xFF;
    const __m128i shuffle =
        _mm_load_si128(reinterpret_cast<const __m128i*>(kTwoByteShuffles.shuffle[m]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_shuffle_epi8(words, shuffle));
    return o + kTwoByteShuffles.length[m];
}

// Sixteen units at a time: ASCII is packed to bytes, units below U+0800 (the
// Arabic letters among them) go through the shuffles above, and a block with
// anything larger is done one unit at a time. Every store stays within the
// three bytes per unit the caller provides.
__attribute__((target("avx2"))) std::size_t fromUtf16Avx2(const char16_t* in, std::size_t n,
                                                          char* out) {
    char* o = out;
    std::size_t i = 0;
    const __m256i notAscii = _mm256_set1_epi16(static_cast<short>(0xFF80));
    const __m256i notTwoByte = _mm256_set1_epi16(static_cast<short>(0xF800));
    while (i + 16 <= n) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
        const __m128i lo = _mm256_castsi256_si128(v);
        const __m128i hi = _mm256_extracti128_si256(v, 1);
        if (_mm256_testz_si256(v, notAscii)) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(lo, hi));
            o += 16;
            i += 16;
        } else if (_mm256_testz_si256(v, notTwoByte)) {
            o = twoByteUnits(lo, o);
            o = twoByteUnits(hi, o);
            i += 16;
        } else {
            // A surrogate pair may straddle the block's end; it is taken whole.
            const std::size_t stop = i + 16;
            while (i < stop)
                i = encodeOne(in, n, i, o);
        }
    }
    while (i < n)
        i = encodeOne(in, n, i, o);
    return std::size_t(o - out);
}

// The validation of Keiser and Lemire ("Validating UTF-8 in less than one
// instruction per byte"): three nibble lookups over each byte and the one
// before it flag every malformed pair, and the bytes two and three back say
// where a continuation must stand.
enum : unsigned char {
    kTooShort = 1 << 0,     // a lead not followed by a continuation
    kTooLong = 1 << 1,      // a continuation after ASCII
    kOverlong3 = 1 << 2,    // E0 80..9F
    kTooLarge = 1 << 3,     // F4 90.. and above, F5..FF
    kSurrogate = 1 << 4,    // ED A0..BF
    kOverlong2 = 1 << 5,    // C0, C1
    kTooLarge1000 = 1 << 6, // F5..FF 80..8F
    kOverlong4 = 1 << 6,    // F0 80..8F
    kTwoConts = 1 << 7,     // two continuations: right only inside a 3- or 4-byte form
};
constexpr unsigned char kCarry = kTooShort | kTooLong | kTwoConts;

alignas(16) constexpr unsigned char kByte1High[16] = {
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTooLong,
    kTwoConts,
    kTwoConts,
    kTwoConts,
    kTwoConts,
    kTooShort | kOverlong2,
    kTooShort,
    kTooShort | kOverlong3 | kSurrogate,
    kTooShort | kTooLarge | kTooLarge1000 | kOverlong4,
};
alignas(16) constexpr unsigned char kByte1Low[16] = {
    kCarry | kOverlong3 | kOverlong2 | kOverlong4,
    kCarry | kOverlong2,
    kCarry,
    kCarry,
    kCarry | kTooLarge,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000 | kSurrogate,
    kCarry | kTooLarge | kTooLarge1000,
    kCarry | kTooLarge | kTooLarge1000,
};
alignas(16) constexpr unsigned char kByte2High[16] = {
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge1000 | kOverlong4,
    kTooLong | kOverlong2 | kTwoConts | kOverlong3 | kTooLarge,
    kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
    kTooLong | kOverlong2 | kTwoConts | kSurrogate | kTooLarge,
    kTooShort,
    kTooShort,
    kTooShort,
    kTooShort,
};
// A block that ends inside a sequence: its last byte is a lead of any
// length, the one before a lead of three or four, the one before that a
// lead of four.
alignas(32) constexpr unsigned char kIncompleteAfter[32] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,     0xFF,     0xFF,     0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,     0xFF,     0xFF,     0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0 - 1, 0xE0 - 1, 0xC0 - 1,
};

__attribute__((target("avx2"))) inline __m256i table16(const unsigned char* t) {
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(t)));
}

struct Utf8Check {
    __m256i byte1High, byte1Low, byte2High, incompleteAfter, nibble, third, fourth, high;
    __m256i prev;
    __m256i error;

    __attribute__((target("avx2"))) Utf8Check()
        : byte1High(table16(kByte1High)), byte1Low(table16(kByte1Low)),
          byte2High(table16(kByte2High)),
          incompleteAfter(_mm256_load_si256(reinterpret_cast<const __m256i*>(kIncompleteAfter))),
          nibble(_mm256_set1_epi8(0x0F)), third(_mm256_set1_epi8(static_cast<char>(0xE0 - 0x80))),
          fourth(_mm256_set1_epi8(static_cast<char>(0xF0 - 0x80))),
          high(_mm256_set1_epi8(static_cast<char>(0x80))), prev(_mm256_setzero_si256()),
          error(_mm256_setzero_si256()) {}

    __attribute__((target("avx2"))) void block(__m256i in) {
        if (_mm256_movemask_epi8(in) == 0) {
            // ASCII: wrong only when the block before ended inside a sequence.
            error = _mm256_or_si256(error, _mm256_subs_epu8(prev, incompleteAfter));
            prev = in;
            return;
        }
        const __m256i joined = _mm256_permute2x128_si256(prev, in, 0x21);
        const __m256i prev1 = _mm256_alignr_epi8(in, joined, 15);
        const __m256i prev2 = _mm256_alignr_epi8(in, joined, 14);
        const __m256i prev3 = _mm256_alignr_epi8(in, joined, 13);
        const __m256i special = _mm256_and_si256(
            _mm256_and_si256(_mm256_shuffle_epi8(
                                 byte1High, _mm256_and_si256(_mm256_srli_epi16(prev1, 4), nibble)),
                             _mm256_shuffle_epi8(byte1Low, _mm256_and_si256(prev1, nibble))),
            _mm256_shuffle_epi8(byte2High, _mm256_and_si256(_mm256_srli_epi16(in, 4), nibble)));
        const __m256i mustContinue = _mm256_and_si256(
            _mm256_or_si256(_mm256_subs_epu8(prev2, third), _mm256_subs_epu8(prev3, fourth)), high);
        error = _mm256_or_si256(error, _mm256_xor_si256(mustContinue, special));
        prev = in;
    }
};

__attribute__((target("avx2"))) bool isValidAvx2(const char* data, std::size_t size) {
    Utf8Check check;
    std::size_t i = 0;
    for (; i + 32 <= size; i += 32)
        check.block(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + i)));
    // The rest padded with ASCII zeros, which also shows a sequence cut short at the end.
    alignas(32) unsigned char tail[32] = {};
    if (size > i)
        std::memcpy(tail, data + i, size - i);
    check.block(_mm256_load_si256(reinterpret_cast<const __m256i*>(tail)));
    return _mm256_testz_si256(check.error, check.error) != 0;
}

bool detectVectorPath() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

#endif

} // namespace

bool hasVectorPath() {
#ifdef BOXUTF8_X86
    static const bool avx2 = detectVectorPath();
    return avx2;
#else
    return false;
#endif
}

std::size_t fromUtf16Portable(const char16_t* in, std::size_t n, char* out) {
    char* o = out;
    std::size_t i = 0;
    while (i < n) {
        // Most stored text is ASCII JSON: eight units at a time while it lasts.
        while (i + 8 <= n) {
            std::uint64_t a;
            std::uint64_t b;
            std::memcpy(&a, in + i, 8);
            std::memcpy(&b, in + i + 4, 8);
            if ((a | b) & 0xFF80FF80FF80FF80ull)
                break;
            for (int k = 0; k < 8; ++k)
                o[k] = static_cast<char>(in[i + std::size_t(k)]);
            o += 8;
            i += 8;
        }
        if (i >= n)
            break;
        i = encodeOne(in, n, i, o);
    }
    return std::size_t(o - out);
}

bool isValidPortable(const char* data, std::size_t size) {
    const auto* s = reinterpret_cast<const unsigned char*>(data);
    std::size_t i = 0;
    while (i < size) {
        while (i + 8 <= size) {
            std::uint64_t word;
            std::memcpy(&word, s + i, 8);
            if (word & 0x8080808080808080ull)
                break;
            i += 8;
        }
        if (i >= size)
            break;
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t n;
        unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            n = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 2;
            if (c == 0xE0)
                lo = 0xA0; // overlong
            else if (c == 0xED)
                hi = 0x9F; // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 3;
            if (c == 0xF0)
                lo = 0x90; // overlong
            else if (c == 0xF4)
                hi = 0x8F; // above U+10FFFF
        } else {
            return false;
        }
        if (size - i <= n)
            return false;
        if (s[i + 1] < lo || s[i + 1] > hi)
            return false;
        for (std::size_t k = 2; k <= n; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                return false;
        }
        i += n + 1;
    }
    return true;
}

std::size_t fromUtf16(const char16_t* in, std::size_t n, char* out) {
#ifdef BOXUTF8_X86
    if (hasVectorPath())
        return fromUtf16Avx2(in, n, out);
#endif
    return fromUtf16Portable(in, n, out);
}

bool isValid(const char* data, std::size_t size) {
#ifdef BOXUTF8_X86
    if (hasVectorPath())
        return isValidAvx2(data, size);
#endif
    return isValidPortable(data, size);
}

} // namespace boxutf8
