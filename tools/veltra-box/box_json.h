#pragma once

#include "core/storage/box/box_value.h"

#include <nlohmann/json.hpp>

// The JSON form of a box value for the inspection tool: texts as strings,
// truth values as booleans, numbers as numbers, lists and maps as arrays and
// objects, byte lists as arrays of numbers, date-times as ISO text.
class BoxJson {
public:
    static nlohmann::ordered_json toJson(const BoxValue& value);
};
