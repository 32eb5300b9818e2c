#pragma once

#include <cstddef>
#include <cstdint>

namespace tarnel {

// CRC-32 as zlib, gzip and PNG compute it (reflected, polynomial 0xEDB88320,
// register started at all ones, result inverted).
class Crc32 {
public:
    // By carry-less multiplication where the processor has it, else by tables.
    static std::uint32_t compute(const std::uint8_t* bytes, std::size_t offset, std::size_t length);
    // The same by tables alone, on every processor.
    static std::uint32_t computeWithTables(const std::uint8_t* bytes, std::size_t offset, std::size_t length);
};

}  // namespace tarnel
