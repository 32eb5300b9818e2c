#include "box/frame_order.h"

#include <algorithm>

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

std::uint64_t FrameOrder::textPrefix(std::string_view text)
{
    std::uint64_t prefix = kTextMarker;
    const std::size_t count = std::min<std::size_t>(text.size(), 7);
    for (std::size_t i = 0; i < count; ++i)
        prefix |= std::uint64_t{rank(static_cast<std::uint8_t>(text[i]))} << (48 - 8 * i);
    return prefix;
}

}  // namespace tarnel
