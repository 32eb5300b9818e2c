#pragma once

#include "tarnel/key.h"
#include "tarnel/value.h"

#include <cstdint>
#include <string>

namespace tarnel {

// One record of a box file, and the entry of a key in a box's index.
struct Frame {
    Key key;
    Value value;
    bool deleted = false;
    bool lazy = false;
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
