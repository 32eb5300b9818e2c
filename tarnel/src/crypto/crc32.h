#pragma once

#include <cstddef>
#include <cstdint>

namespace tarnel {

// CRC-32 as zlib, gzip and PNG compute it (reflected, polynomial 0xEDB88320,
// register started at all ones, result inverted).
class Crc32 {
public:
    static std::uint32_t compute(const std::uint8_t* bytes, std::size_t offset, std::size_t length);
};

}  // namespace tarnel
