#pragma once

// QCOMPARE of two JSON values prints their text. Without this, QtTest asks
// whether QDebug can print a JSON value, and on Windows that question reaches
// QtCore's printer for the incomplete MSG and does not compile. Found by
// argument-dependent lookup, so it sits in the JSON library's namespace.

#include <nlohmann/json.hpp>

#include <cstring>

NLOHMANN_JSON_NAMESPACE_BEGIN

inline char* jsonToNewText(const std::string& text) {
    char* out = new char[text.size() + 1];
    std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

inline char* toString(const json& value) {
    return jsonToNewText(value.dump());
}

inline char* toString(const ordered_json& value) {
    return jsonToNewText(value.dump());
}

NLOHMANN_JSON_NAMESPACE_END
