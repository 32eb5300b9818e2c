#pragma once

#include <stdexcept>
#include <string>

namespace tarnel {

// A field of a checksum-valid frame runs past the frame's key-and-value area.
class RangeError : public std::range_error {
public:
    RangeError() : std::range_error("Not enough bytes available.") {}
};

// Bytes that do not form a value of their kind: text that is not valid UTF-8, a big
// integer that is not decimal, a date-time beyond the range of the date-time type.
class FormatError : public std::runtime_error {
public:
    explicit FormatError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace tarnel
