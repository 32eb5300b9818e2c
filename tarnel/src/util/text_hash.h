#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tarnel {

// A hash of a short text for the store's own tables, eight bytes per multiplication:
// keys are 20 to 60 bytes, where a general-purpose byte hash costs several times as
// much. Not for untrusted input meant to collide: the tables only get slower then.
inline std::uint64_t hashText(std::string_view text)
{
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ULL;
    const char* bytes = text.data();
    const std::size_t size = text.size();
    std::uint64_t hash = (size + 1) * kMultiplier;
    std::size_t at = 0;
    for (; at + 8 <= size; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + at, 8);
        hash = std::rotl((hash ^ word) * kMultiplier, 29);
    }
    std::uint64_t tail = 0;
    if (at < size)
        std::memcpy(&tail, bytes + at, size - at);
    hash = (hash ^ tail) * kMultiplier;
    return hash ^ (hash >> 32);
}

}  // namespace tarnel
