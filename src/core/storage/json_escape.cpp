#include "core/storage/json_escape.h"

#include "core/storage/box/box_utf8.h"

#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define JSONESCAPE_X86 1
#include <immintrin.h>
#endif

namespace jsonescape {

namespace {

inline bool needsEscape(unsigned char c) {
    return c < 0x20 || c == '"' || c == '\\';
}

inline char* escapeByte(unsigned char c, char* o) {
    static constexpr char hex[] = "0123456789abcdef";
    *o++ = '\\';
    switch (c) {
    case '"':
        *o++ = '"';
        break;
    case '\\':
        *o++ = '\\';
        break;
    case '\n':
        *o++ = 'n';
        break;
    case '\r':
        *o++ = 'r';
        break;
    case '\t':
        *o++ = 't';
        break;
    case '\b':
        *o++ = 'b';
        break;
    case '\f':
        *o++ = 'f';
        break;
    default:
        *o++ = 'u';
        *o++ = '0';
        *o++ = '0';
        *o++ = hex[c >> 4];
        *o++ = hex[c & 0xf];
    }
    return o;
}

inline char* escapeBytes(const unsigned char* p, const unsigned char* end, char* o) {
    for (; p != end; ++p) {
        if (needsEscape(*p))
            o = escapeByte(*p, o);
        else
            *o++ = static_cast<char>(*p);
    }
    return o;
}

#ifdef JSONESCAPE_X86

// Eight bytes whose only escapes are quotes and backslashes: a shuffle picked
// by which bytes those are spreads the eight over up to sixteen places, and
// a backslash goes into each place left open in front of one.
struct Expansions {
    alignas(16) unsigned char shuffle[256][16];
    alignas(16) unsigned char backslashes[256][16];
    unsigned char length[256];
};

constexpr Expansions makeExpansions() {
    Expansions t{};
    for (int m = 0; m < 256; ++m) {
        int at = 0;
        for (int k = 0; k < 8; ++k) {
            if ((m >> k) & 1) {
                t.shuffle[m][at] = 0x80; // zero, then the backslash
                t.backslashes[m][at] = '\\';
                ++at;
            }
            t.shuffle[m][at++] = static_cast<unsigned char>(k);
        }
        t.length[m] = static_cast<unsigned char>(at);
        for (; at < 16; ++at)
            t.shuffle[m][at] = 0x80;
    }
    return t;
}

constexpr Expansions kExpansions = makeExpansions();

__attribute__((target("avx2"))) std::size_t writeQuotedAvx2(std::string_view text, char* out) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = p + text.size();
    char* o = out;
    *o++ = '"';
    const __m256i quote32 = _mm256_set1_epi8('"');
    const __m256i backslash32 = _mm256_set1_epi8('\\');
    const __m256i lastControl32 = _mm256_set1_epi8(0x1F);
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i lastControl = _mm_set1_epi8(0x1F);
    while (end - p >= 32) {
        // Runs with nothing to escape are copied 32 bytes at a time.
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i special = _mm256_or_si256(
            _mm256_or_si256(_mm256_cmpeq_epi8(v, quote32), _mm256_cmpeq_epi8(v, backslash32)),
            _mm256_cmpeq_epi8(_mm256_min_epu8(v, lastControl32), v));
        if (_mm256_testz_si256(special, special)) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), v);
            p += 32;
            o += 32;
            continue;
        }
        for (int half = 0; half < 4; ++half, p += 8) {
            const __m128i b = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
            const int control =
                _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(b, lastControl), b)) & 0xFF;
            if (control) {
                o = escapeBytes(p, p + 8, o);
                continue;
            }
            const int m = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(b, quote),
                                                         _mm_cmpeq_epi8(b, backslash))) &
                          0xFF;
            const __m128i spread = _mm_shuffle_epi8(
                b, _mm_load_si128(reinterpret_cast<const __m128i*>(kExpansions.shuffle[m])));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o),
                             _mm_or_si128(spread, _mm_load_si128(reinterpret_cast<const __m128i*>(
                                                      kExpansions.backslashes[m]))));
            o += kExpansions.length[m];
        }
    }
    o = escapeBytes(p, end, o);
    *o++ = '"';
    return std::size_t(o - out);
}

#endif

} // namespace

std::size_t writeQuotedPortable(std::string_view text, char* out) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    char* o = out;
    *o++ = '"';
    o = escapeBytes(p, p + text.size(), o);
    *o++ = '"';
    return std::size_t(o - out);
}

std::size_t writeQuoted(std::string_view text, char* out) {
#ifdef JSONESCAPE_X86
    if (boxutf8::hasVectorPath())
        return writeQuotedAvx2(text, out);
#endif
    return writeQuotedPortable(text, out);
}

} // namespace jsonescape
