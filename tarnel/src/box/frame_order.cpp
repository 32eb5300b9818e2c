#include "box/frame_order.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tarnel {

namespace {

constexpr std::uint64_t kTextMarker = std::uint64_t{1} << 56;
constexpr std::int64_t kIntegerCap = (std::int64_t{1} << 56) - 1;

// Characters beyond U+FFFF (lead bytes F0..F4) order before U+E000..U+FFFF (lead bytes
// EE, EF) in UTF-16; these bytes occur only as lead bytes, so re-ranking them makes
// plain byte order equal UTF-16 order.
constexpr std::uint8_t rank(std::uint8_t byte)
{
    if (byte >= 0xF0 && byte <= 0xF4)
        return static_cast<std::uint8_t>(byte - 2);
    if (byte == 0xEE || byte == 0xEF)
        return static_cast<std::uint8_t>(byte + 5);
    return byte;
}

}  // namespace

std::uint64_t FrameOrder::integerPrefix(std::int64_t value)
{
    return static_cast<std::uint64_t>(std::clamp<std::int64_t>(value, 0, kIntegerCap));
}

namespace {

// Up to eight bytes from `at` as a big-endian number, zero-padded, re-ranked.
std::uint64_t rankedBytes(const char* at, std::size_t count)
{
    std::uint64_t word = 0;
    if (count == 8) {
        std::memcpy(&word, at, 8);
        if constexpr (std::endian::native == std::endian::little)
            word = __builtin_bswap64(word);
    } else {
        for (std::size_t i = 0; i < count; ++i)
            word |= std::uint64_t{static_cast<std::uint8_t>(at[i])} << (56 - 8 * i);
    }
    // Only bytes from EE upwards are re-ranked; most texts have none.
    if ((word & 0x8080808080808080ULL) == 0)
        return word;
    std::uint64_t ranked = 0;
    for (int shift = 56; shift >= 0; shift -= 8)
        ranked |= std::uint64_t{rank(static_cast<std::uint8_t>(word >> shift))} << shift;
    return ranked;
}

}  // namespace

std::uint64_t FrameOrder::textPrefix(std::string_view text)
{
    return kTextMarker | rankedBytes(text.data(), std::min<std::size_t>(text.size(), 7)) >> 8;
}

std::uint64_t FrameOrder::textDigit(std::string_view text, std::size_t from)
{
    return from < text.size() ? rankedBytes(text.data() + from, std::min<std::size_t>(text.size() - from, 8)) : 0;
}

}  // namespace tarnel
