#pragma once

#include "models/pass_gaps.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace orvanta {

// Which stretch of the track went out at which output frame, written by the
// thread that renders and read by the one that reports positions. One entry
// per discontinuity (a seek, a loop wrap, a change of tempo, the start of
// silence, the end), so a play cursor counted in output frames maps back to the
// track at any speed.
class PlayHistory {
public:
    // parked: a pass ended at B and the output waits at A to be paused.
    enum class Kind : std::uint8_t { audio, silence, end, parked };

    struct Entry {
        std::int64_t outputFrame = 0;  // the first output frame of the stretch
        double position = 0;           // where in the track it starts (for silence and end: stands)
        double step = 1;               // track frames per output frame (the speed)
        std::uint32_t serial = 0;      // the seek it belongs to
        Kind kind = Kind::audio;
        std::uint64_t wraps = 0;       // loop wraps rendered before the stretch
        PassGap gap = PassGap::none;   // a count-in or rest while the track stands still
    };

    // Writer side; never blocks or allocates.
    void append(const Entry& entry) noexcept;

    // The stretch the given output frame belongs to; none before the first
    // entry, or when that stretch has already been overwritten.
    std::optional<Entry> at(std::int64_t outputFrame) const noexcept;
    // The stretches that start after output frame `after`, up to and with
    // `upTo`, oldest first; those already overwritten are missing.
    std::vector<Entry> between(std::int64_t after, std::int64_t upTo) const;

private:
    struct Slot {
        std::atomic<std::uint64_t> sequence{0};  // odd while written, else 2 * (index + 1)
        std::atomic<std::int64_t> outputFrame{0};
        std::atomic<double> position{0};
        std::atomic<double> step{1};
        std::atomic<std::uint64_t> serialGapAndKind{0};
        std::atomic<std::uint64_t> wraps{0};
    };

    std::optional<Entry> read(std::uint64_t index) const noexcept;

    static constexpr std::size_t kCapacity = 512;
    std::array<Slot, kCapacity> slots_;
    std::atomic<std::uint64_t> count_{0};
};

}  // namespace orvanta
