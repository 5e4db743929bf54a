#pragma once

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

// The compact JSON text of the stored documents: what nlohmann's compact dump
// gives, except that floating-point numbers are written in the program's own
// shortest form (shortestNumberText: 1e15 as 1000000000000000.0, 1e-7 as
// 1e-7), the form the documents have always used for amounts.
//
// A number that is not finite has no JSON form (a dump would write null,
// which the readers refuse): the text is refused with NonFiniteNumberError
// instead, so no copy is replaced by a document that cannot be read back.
class NonFiniteNumberError : public std::runtime_error {
public:
    explicit NonFiniteNumberError(const std::string& where)
        : std::runtime_error("a number that is not finite cannot be stored: " + where) {}
};

namespace jsontext {

std::string dump(const nlohmann::ordered_json& value);
// Appends the text of value to out.
void dumpTo(const nlohmann::ordered_json& value, std::string& out);
// The text of one floating-point number; throws NonFiniteNumberError.
std::string number(double value, const char* where = "number");

} // namespace jsontext
