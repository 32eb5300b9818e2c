#pragma once

#include <cstdint>

namespace tarnel {

// The file's numbers are little-endian whatever the processor; compilers make one load
// of these where the processor is little-endian too.
inline std::uint32_t loadLittleEndian32(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

inline std::uint64_t loadLittleEndian64(const std::uint8_t* p)
{
    return std::uint64_t{loadLittleEndian32(p)} | std::uint64_t{loadLittleEndian32(p + 4)} << 32;
}

}  // namespace tarnel
