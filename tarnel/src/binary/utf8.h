#pragma once

#include <string>
#include <string_view>

namespace tarnel {

// The check of a text that is not short ASCII.
bool isValidUtf8Text(std::string_view bytes);
[[noreturn]] void throwInvalidUtf8();

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
inline bool isValidUtf8(std::string_view bytes)
{
    // Short texts, most of them ASCII ("a", "enabled", "mode"): one pass, no call.
    if (bytes.size() <= 16) {
        unsigned char any = 0;
        for (const char c : bytes)
            any |= static_cast<unsigned char>(c);
        if (any < 0x80)
            return true;
    }
    return isValidUtf8Text(bytes);
}

// Throws FormatError when the bytes are not strict UTF-8.
inline void checkUtf8(std::string_view bytes)
{
    if (!isValidUtf8(bytes)) [[unlikely]]
        throwInvalidUtf8();
}

}  // namespace tarnel
