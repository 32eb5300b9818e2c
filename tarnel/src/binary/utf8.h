#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace tarnel {

// The check of a text that is not short ASCII.
bool isValidUtf8Text(std::string_view bytes);
[[noreturn]] void throwInvalidUtf8();

template <typename Word> Word loadWord(const char* at)
{
    Word word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// Whether the bytes are all ASCII: eight at a time, the last eight overlapping the
// ones before; shorter texts in one or two loads.
inline bool isAscii(const char* bytes, std::size_t size)
{
    if (size >= 8) {
        std::uint64_t any = loadWord<std::uint64_t>(bytes + size - 8);
        for (std::size_t at = 0; at + 8 < size; at += 8)
            any |= loadWord<std::uint64_t>(bytes + at);
        return (any & 0x8080808080808080u) == 0;
    }
    if (size >= 4)
        return ((loadWord<std::uint32_t>(bytes) | loadWord<std::uint32_t>(bytes + size - 4)) & 0x80808080u) == 0;
    if (size > 0)
        return ((bytes[0] | bytes[size / 2] | bytes[size - 1]) & 0x80) == 0;
    return true;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
inline bool isValidUtf8(std::string_view bytes)
{
    // Keys and map keys, most of them ASCII ("a", "enabled", "fs:2:Song.mp3"), pass
    // without a call.
    if (bytes.size() <= 64 && isAscii(bytes.data(), bytes.size()))
        return true;
    return isValidUtf8Text(bytes);
}

// Throws FormatError when the bytes are not strict UTF-8.
inline void checkUtf8(std::string_view bytes)
{
    if (!isValidUtf8(bytes)) [[unlikely]]
        throwInvalidUtf8();
}

}  // namespace tarnel
