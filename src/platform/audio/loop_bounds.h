#pragma once

#include <optional>

namespace orvanta {

// A loop region as the player's loop gives it, in seconds of the track:
// playback that reaches B goes on at A. The component converts them to its
// own frames, the nearest ones.
struct LoopBounds {
    double a = 0.0;
    std::optional<double> b;  // none: the end of the track

    bool operator==(const LoopBounds&) const = default;
};

}  // namespace orvanta
