#pragma once

#include <cstddef>

// The text conversions of the box: every stored text goes through one of
// them on each put and each open. Both have a vector path for processors with
// AVX2 (chosen once at run time) and a portable one; the results are the same
// byte for byte.
namespace boxutf8 {

// UTF-16 to UTF-8 into out, which must have room for three bytes per unit;
// returns the byte count. A lone surrogate becomes U+FFFD.
std::size_t fromUtf16(const char16_t* in, std::size_t n, char* out);
// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF, no sequence cut short at the end).
bool isValid(const char* data, std::size_t size);

// The portable paths, always available; tests compare both paths on the same input.
std::size_t fromUtf16Portable(const char16_t* in, std::size_t n, char* out);
bool isValidPortable(const char* data, std::size_t size);
// Whether this processor takes the vector paths.
bool hasVectorPath();

} // namespace boxutf8
