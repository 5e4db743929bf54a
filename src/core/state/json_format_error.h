#pragma once

#include <stdexcept>
#include <string>

// A stored JSON record with a missing required key or a value of the wrong
// kind. Readers throw it and build nothing; the loader of the whole map that
// held the record decides which storage layer to try next.
class JsonFormatError : public std::runtime_error {
public:
    explicit JsonFormatError(const std::string& what) : std::runtime_error(what) {}
};
