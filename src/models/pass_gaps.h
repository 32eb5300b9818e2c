#pragma once

namespace orvanta {

// What the engine plays between passes of the loop: clicks that count the
// player in before A, and silence at each turn from B back to A. All off by
// default.
//
// A plain value, compared by its numbers: the engine takes it across threads.
struct PassGaps {
    static constexpr int kMaxCountInClicks = 8;
    static constexpr double kMinCountInBpm = 20.0;
    static constexpr double kMaxCountInBpm = 400.0;
    static constexpr double kMaxRestSeconds = 10.0;

    int countInClicks = 0;          // 0 = no count-in; 1..8
    double countInBpm = 120.0;      // beats per minute of the recording; at 75 % speed the clicks come at 75 % of it
    bool countInEveryPass = false;  // also before every further pass (after the rest, if any)
    double restSeconds = 0.0;       // 0..10 s of silence at each wrap

    // Inside the ranges: a value out of range counts as the nearest end, one
    // that is not a number as its default.
    PassGaps normalized() const;

    bool operator==(const PassGaps&) const = default;
};

// What is heard now; none = the track's audio.
enum class PassGap { none, countIn, rest };

}  // namespace orvanta
