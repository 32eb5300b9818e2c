/*
 * Checks text for strict UTF-8 in one forward pass. ASCII is skipped eight bytes at a time where
 * possible, and sequenceLength judges each multi-byte sequence and tells the loop how far to
 * advance. Text that ends inside a sequence is invalid.
 */
#include "binary/utf8.h"

#include "tarnel/decode_errors.h"

#include <cstdint>
#include <cstring>

namespace tarnel {

namespace {

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length of the valid sequence starting at `at`, or 0 when it is invalid.
std::size_t sequenceLength(const unsigned char* at, std::size_t available)
{
    const unsigned char lead = at[0];
    // 80..BF only continue a sequence, C0 and C1 could only begin overlong forms, and F5 upwards
    // would exceed U+10FFFF.
    if (lead < 0xC2 || lead > 0xF4)
        return 0;
    const std::size_t length = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (available < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if (!isContinuation(at[i]))
            return 0;
    }
    // The second byte's range rules out overlong forms, surrogates and code points above U+10FFFF.
    const unsigned char second = at[1];
    if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
        (lead == 0xF4 && second > 0x8F))
        return 0;
    return length;
}

}  // namespace

bool isValidUtf8Text(std::string_view bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::size_t i = 0;
    while (i < size) {
        if (i + 8 <= size) {
            std::uint64_t word;
            std::memcpy(&word, data + i, 8);
            // No high bit set means eight ASCII bytes. Otherwise the loop advances by one
            // character and tries a whole word again from there.
            if ((word & 0x8080808080808080ULL) == 0) {
                i += 8;
                continue;
            }
        }
        if (data[i] < 0x80) {
            ++i;
            continue;
        }
        const std::size_t length = sequenceLength(data + i, size - i);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

void throwInvalidUtf8() { throw FormatError("Invalid UTF-8 text."); }

}  // namespace tarnel
