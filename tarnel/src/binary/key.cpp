/*
 * Decides which keys can be stored and how keys sort and hash. checkEncodable applies the limits
 * of isEncodable but throws with the reason. compareKeys puts integers before texts and leaves two
 * texts to compareUtf16Order, which works on the UTF-8 bytes directly; its result matches UTF-16
 * order only for valid UTF-8.
 */
#include "tarnel/key.h"

#include "binary/utf8.h"
#include "tarnel/tarnel_error.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>

namespace tarnel {

bool Key::isEncodable(std::string_view text) { return text.size() <= kMaxTextBytes && isValidUtf8(text); }

bool Key::isEncodable() const { return isInt() ? isEncodable(asInt()) : isEncodable(asText()); }

void Key::checkEncodable() const
{
    if (isInt()) {
        if (!isEncodable(asInt()))
            throw TarnelError("Integer keys must be between 0 and 4294967295, got " + toString() + ".");
        return;
    }
    // The limit counts bytes, not characters: 128 two-byte letters take 256 bytes and are refused.
    if (asText().size() > kMaxTextBytes)
        throw TarnelError("Text keys may take at most 255 bytes in UTF-8, this one takes " +
                          std::to_string(asText().size()) + ".");
    if (!isValidUtf8(asText()))
        throw TarnelError("Text keys must be valid UTF-8.");
}

std::string Key::toString() const { return isInt() ? std::to_string(asInt()) : std::string(asText()); }

namespace {

// UTF-8 byte order is code-point order. UTF-16 differs only where a character beyond
// U+FFFF (lead byte F0..F4, a surrogate pair in UTF-16) meets one in U+E000..U+FFFF
// (lead byte EE or EF): the surrogate pair orders first. Those lead bytes appear
// nowhere else in UTF-8, so comparing the first differing byte suffices.
int compareDifferingBytes(unsigned char a, unsigned char b)
{
    const bool aBeyondBmp = a >= 0xF0;
    const bool bBeyondBmp = b >= 0xF0;
    // U+1F600 starts with F0 and U+FF01 with EF, so plain byte order would put U+FF01 first; in
    // UTF-16 the surrogate D83D is below FF01, hence -1.
    if (aBeyondBmp != bBeyondBmp && (a == 0xEE || a == 0xEF || b == 0xEE || b == 0xEF))
        return aBeyondBmp ? -1 : 1;
    return a < b ? -1 : 1;
}

}  // namespace

int compareUtf16Order(std::string_view a, std::string_view b)
{
    const std::size_t common = std::min(a.size(), b.size());
    const auto* pa = reinterpret_cast<const unsigned char*>(a.data());
    const auto* pb = reinterpret_cast<const unsigned char*>(b.data());
    std::size_t i = 0;
    while (i + 8 <= common) {
        std::uint64_t wa;
        std::uint64_t wb;
        std::memcpy(&wa, pa + i, 8);
        std::memcpy(&wb, pb + i, 8);
        if (wa != wb) {
            const std::uint64_t differing = wa ^ wb;
            // The byte at the lowest address is the least significant on a little-endian machine
            // and the most significant on a big-endian one, so zero bits are counted from that
            // end. With 19 zero bits, the first difference is in byte 19 / 8 = 2 of the word.
            const int bit = std::endian::native == std::endian::little ? std::countr_zero(differing)
                                                                       : std::countl_zero(differing);
            i += static_cast<std::size_t>(bit) / 8;
            return compareDifferingBytes(pa[i], pb[i]);
        }
        i += 8;
    }
    for (; i < common; ++i) {
        if (pa[i] != pb[i])
            return compareDifferingBytes(pa[i], pb[i]);
    }
    // The shared part is equal, so the shorter text goes first: "ab" before "abc".
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

int compareKeys(const Key& a, const Key& b)
{
    if (a.isInt()) {
        if (!b.isInt())
            return -1;
        return a.asInt() < b.asInt() ? -1 : a.asInt() > b.asInt() ? 1 : 0;
    }
    if (b.isInt())
        return 1;
    return compareUtf16Order(a.asText(), b.asText());
}

std::size_t KeyHash::operator()(const Key& key) const
{
    return key.isInt() ? std::hash<std::int64_t>()(key.asInt()) : std::hash<std::string_view>()(key.asText());
}

}  // namespace tarnel
