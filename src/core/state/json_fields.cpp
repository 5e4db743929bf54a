#include "core/state/json_fields.h"

#include <cmath>
#include <limits>

namespace jsonfields {

namespace {
[[noreturn]] void fail(const char* key, const char* expected) {
    throw JsonFormatError(std::string("\"") + key + "\": expected " + expected);
}
} // namespace

const Json& require(const Json& obj, const char* key) {
    if (!obj.is_object())
        throw JsonFormatError(std::string("expected an object holding \"") + key + "\"");
    auto it = obj.find(key);
    if (it == obj.end())
        throw JsonFormatError(std::string("missing key \"") + key + "\"");
    return *it;
}

const Json* optional(const Json& obj, const char* key) {
    if (!obj.is_object())
        throw JsonFormatError(std::string("expected an object holding \"") + key + "\"");
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null())
        return nullptr;
    return &*it;
}

void requireObject(const Json& value, const char* what) {
    if (!value.is_object())
        throw JsonFormatError(std::string(what) + ": expected an object");
}

QString asString(const Json& value, const char* key) {
    if (!value.is_string())
        fail(key, "a string");
    return toQString(value.get_ref<const std::string&>());
}

QString requireString(const Json& obj, const char* key) {
    return asString(require(obj, key), key);
}

double requireFloat(const Json& obj, const char* key) {
    const Json& v = require(obj, key);
    // A number too large for a double reads as infinity, which has no
    // stored form: the record is refused like any other wrong value.
    if (!v.is_number_float() || !std::isfinite(v.get<double>()))
        fail(key, "a finite floating-point number");
    return v.get<double>();
}

qint64 asInt(const Json& v, const char* key) {
    if (v.is_number_unsigned()) {
        if (v.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            fail(key, "a 64-bit integer");
        return static_cast<qint64>(v.get<std::uint64_t>());
    }
    if (!v.is_number_integer())
        fail(key, "an integer");
    return v.get<std::int64_t>();
}

qint64 requireInt(const Json& obj, const char* key) {
    return asInt(require(obj, key), key);
}

LocalDateTime requireDateTime(const Json& obj, const char* key) {
    const Json& v = require(obj, key);
    if (!v.is_string())
        fail(key, "a date-time string");
    auto parsed = LocalDateTime::parse(std::string_view(v.get_ref<const std::string&>()));
    if (!parsed)
        fail(key, "an ISO-8601 date-time");
    return *parsed;
}

} // namespace jsonfields
