#pragma once

#include "binary/frame.h"

#include <cstdint>
#include <string_view>

namespace tarnel {

// Orders the frames of a box index by key (see compareKeys), with a 64-bit prefix
// that settles most comparisons without reading a text key's bytes.
struct FrameOrder {
    using KeyType = Key;

    static const Key& keyOf(const Frame& frame) { return frame.key; }
    static int compare(const Key& a, const Key& b) { return compareKeys(a, b); }
    static std::string_view textOf(const Key& key) { return key.isText() ? key.asText() : std::string_view(); }
    static int compareTexts(std::string_view a, std::string_view b) { return compareUtf16Order(a, b); }
    // A frame leaving the index takes its own copy of a key text it borrowed from there.
    static void release(Frame& frame) { frame.key = Key(frame.key); }
    // The key of a frame in the index, reading its text from the index's copy
    // (`storedText`) when it has one.
    static Key storedKey(const Key& key, std::string_view storedText)
    {
        return key.isText() ? Key::borrowing(storedText) : key;
    }
    // Integers map to their value (capped), texts to a marker above every integer and
    // their first seven bytes, re-ranked so that byte order is UTF-16 order.
    static std::uint64_t prefix(const Key& key)
    {
        return key.isInt() ? integerPrefix(key.asInt()) : textPrefix(key.asText());
    }
    static std::uint64_t integerPrefix(std::int64_t value);
    static std::uint64_t textPrefix(std::string_view text);
    // Eight bytes of a text from `from` on, re-ranked like the prefix, zero-padded.
    static std::uint64_t textDigit(std::string_view text, std::size_t from);
};

}  // namespace tarnel
