#pragma once

#include <cstddef>
#include <string_view>

// JSON string escaping for text that is already valid UTF-8: quote, backslash
// and control characters are escaped (\" \\ \n \r \t \b \f, the rest as \u00xx
// in lower-case hex), every other byte is copied. The preferences file holds
// the whole-state document as one such string, so this runs over most of a
// megabyte on every save.
namespace jsonescape {

// The most bytes the escaped form of size bytes can take, quotes included.
constexpr std::size_t maxEscapedSize(std::size_t size) {
    return size * 6 + 2;
}

// Writes the quoted, escaped text at out (room for maxEscapedSize bytes plus
// 16 that may be overwritten) and returns how many bytes it takes.
std::size_t writeQuoted(std::string_view text, char* out);
// The same without the vector path; tests compare the two.
std::size_t writeQuotedPortable(std::string_view text, char* out);

} // namespace jsonescape
