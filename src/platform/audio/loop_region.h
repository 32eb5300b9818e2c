#pragma once

#include <cstdint>

namespace orvanta {

// The stretch of the track that playback repeats without a gap: reaching B
// continues at A. In frames of the track; B past the end means the end.
struct LoopRegion {
    std::int64_t a = 0;
    std::int64_t b = 0;
    bool enabled = false;

    bool operator==(const LoopRegion&) const = default;
};

}  // namespace orvanta
