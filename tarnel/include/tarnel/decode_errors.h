#pragma once

#include <stdexcept>
#include <string>

namespace tarnel {

// A field of a checksum-valid frame runs past the frame's key-and-value area.
class RangeError : public std::range_error {
public:
    RangeError() : std::range_error("Not enough bytes available.") {}
};

// Bytes that should be UTF-8 text are not valid UTF-8.
class FormatError : public std::runtime_error {
public:
    explicit FormatError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace tarnel
