#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <stdexcept>
#include <string_view>

// Reading the program's stored JSON (state documents, their wrappers, the
// preferences file, box values, reservations) with bounds that no real
// lounge comes near, so that a damaged or planted file is refused as damaged
// instead of exhausting the stack or the memory of every start.
namespace storedjson {

// Deepest nesting of arrays and objects accepted. The deepest stored form
// (wrapper > document > devices > device > orders > order line) is six
// levels; copying or writing a value recurses once per level.
inline constexpr int maxNesting = 64;

// Largest stored document accepted, in bytes. A busy 40-device lounge's
// whole state (open orders on every device, a month of expenses, revenues
// and debts) is well under 2 MB; 32 MB leaves room for years of ledgers and
// still reads in a fraction of a second.
inline constexpr qint64 maxDocumentBytes = 32LL * 1024 * 1024;
// The preferences file holds a copy of the document and the reduced
// fallback copy beside it.
inline constexpr qint64 maxPreferencesBytes = 3 * maxDocumentBytes;

class RefusedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// True when no array or object in the text is nested deeper than limit
// (brackets inside strings do not count). Linear, no allocation.
bool nestingWithin(std::string_view text, int limit = maxNesting);

// Parses stored JSON text; throws RefusedError for text larger than
// maxBytes or nested too deeply, nlohmann's parse_error for bad JSON.
nlohmann::ordered_json parse(std::string_view text, qint64 maxBytes = maxDocumentBytes);
inline nlohmann::ordered_json parse(const QByteArray& bytes, qint64 maxBytes = maxDocumentBytes) {
    return parse(std::string_view(bytes.constData(), std::size_t(bytes.size())), maxBytes);
}
inline nlohmann::ordered_json parse(const QString& text, qint64 maxBytes = maxDocumentBytes) {
    return parse(text.toUtf8(), maxBytes);
}

} // namespace storedjson
