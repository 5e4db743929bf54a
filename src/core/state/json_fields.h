#pragma once

#include "core/common/local_date_time.h"
#include "core/state/json_format_error.h"

#include <QString>
#include <nlohmann/json.hpp>

#include <optional>

// Strict field readers shared by the record readers: a missing key or a value
// of another JSON kind is a JsonFormatError, never a silent default.
namespace jsonfields {

using Json = nlohmann::ordered_json;

inline QString toQString(const std::string& s) {
    return QString::fromStdString(s);
}
inline std::string toStd(const QString& s) {
    return s.toStdString();
}

const Json& require(const Json& obj, const char* key);
// Missing and null give nullopt.
const Json* optional(const Json& obj, const char* key);

void requireObject(const Json& value, const char* what);
QString requireString(const Json& obj, const char* key);
// Only a JSON number with a fraction or exponent form: 2000.0 reads, 2000 does not.
double requireFloat(const Json& obj, const char* key);
qint64 requireInt(const Json& obj, const char* key);
qint64 asInt(const Json& value, const char* key);
QString asString(const Json& value, const char* key);
LocalDateTime requireDateTime(const Json& obj, const char* key);

} // namespace jsonfields
