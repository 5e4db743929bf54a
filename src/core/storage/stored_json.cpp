#include "core/storage/stored_json.h"

#include <string>

namespace storedjson {

bool nestingWithin(std::string_view text, int limit) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > limit)
                return false;
            break;
        case ']':
        case '}':
            --depth;
            break;
        default:
            break;
        }
    }
    return true;
}

nlohmann::ordered_json parse(std::string_view text, qint64 maxBytes) {
    if (qint64(text.size()) > maxBytes)
        throw RefusedError("stored text of " + std::to_string(text.size()) +
                           " bytes is larger than the " + std::to_string(maxBytes) +
                           " bytes accepted");
    if (!nestingWithin(text))
        throw RefusedError("stored text nested deeper than " + std::to_string(maxNesting) +
                           " levels");
    return nlohmann::ordered_json::parse(text.begin(), text.end());
}

} // namespace storedjson
