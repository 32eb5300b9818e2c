#pragma once

#include "tarnel/key.h"
#include "tarnel/value.h"

#include <cstdint>
#include <span>
#include <string>

namespace tarnel {

// One record of a box file, and the entry of a key in a box's index.
struct Frame {
    Key key;
    // Null while the value is still only `encoded`.
    Value value;
    // The value's bytes as the box file holds them, for a frame loaded from the file
    // whose value nobody has read yet: an open decodes nothing it keeps, and the bytes
    // take a fraction of the memory of the value built from them. The keystore owns
    // the bytes and decodes them (Keystore::valueOf).
    std::span<const std::uint8_t> encoded;
    bool deleted = false;
    // Size in the file, set when the frame is written or read.
    std::uint32_t length = 0;
    // Byte offset in the box file; -1 until written.
    std::int64_t offset = -1;

    static Frame put(Key key, Value value) { return Frame{std::move(key), std::move(value)}; }
    static Frame deletion(Key key)
    {
        Frame frame{std::move(key)};
        frame.deleted = true;
        return frame;
    }

    std::string toString() const;
};

}  // namespace tarnel
