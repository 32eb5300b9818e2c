#pragma once

#include <string>
#include <string_view>

namespace tarnel {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view bytes);

// Throws FormatError when the bytes are not strict UTF-8.
void checkUtf8(std::string_view bytes);

}  // namespace tarnel
