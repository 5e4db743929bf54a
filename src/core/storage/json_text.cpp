#include "core/storage/json_text.h"

#include "core/common/number_text.h"

#include <cmath>

using nlohmann::ordered_json;

namespace jsontext {

std::string number(double value, const char* where) {
    if (!std::isfinite(value))
        throw NonFiniteNumberError(where);
    return shortestNumberText(value).toStdString();
}

void dumpTo(const ordered_json& value, std::string& out) {
    switch (value.type()) {
    case ordered_json::value_t::object: {
        out += '{';
        bool first = true;
        for (const auto& [key, item] : value.items()) {
            if (!first)
                out += ',';
            first = false;
            out += ordered_json(key).dump(-1, ' ', false, ordered_json::error_handler_t::replace);
            out += ':';
            if (item.is_number_float())
                out += number(item.get<double>(), key.c_str());
            else
                dumpTo(item, out);
        }
        out += '}';
        return;
    }
    case ordered_json::value_t::array: {
        out += '[';
        bool first = true;
        for (const auto& item : value) {
            if (!first)
                out += ',';
            first = false;
            dumpTo(item, out);
        }
        out += ']';
        return;
    }
    case ordered_json::value_t::number_float:
        out += number(value.get<double>());
        return;
    default:
        out += value.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
        return;
    }
}

std::string dump(const ordered_json& value) {
    std::string out;
    dumpTo(value, out);
    return out;
}

} // namespace jsontext
