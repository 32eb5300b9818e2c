#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace orvanta {

// Which stretch of the track went out at which output frame, written by the
// thread that renders and read by the one that reports positions. One entry
// per discontinuity (a seek, a loop wrap, a change of tempo, the start of
// silence, the end), so a play cursor counted in output frames maps back to the
// track at any speed.
class PlayHistory {
public:
    enum class Kind : std::uint8_t { audio, silence, end };

    struct Entry {
        std::int64_t outputFrame = 0;  // the first output frame of the stretch
        double position = 0;           // where in the track it starts (for silence and end: stands)
        double step = 1;               // track frames per output frame (the speed)
        std::uint32_t serial = 0;      // the seek it belongs to
        Kind kind = Kind::audio;
        std::uint64_t wraps = 0;       // loop wraps rendered before the stretch
    };

    // Writer side; never blocks or allocates.
    void append(const Entry& entry) noexcept;

    // The stretch the given output frame belongs to; none before the first
    // entry, or when that stretch has already been overwritten.
    std::optional<Entry> at(std::int64_t outputFrame) const noexcept;

private:
    struct Slot {
        std::atomic<std::uint64_t> sequence{0};  // odd while written, else 2 * (index + 1)
        std::atomic<std::int64_t> outputFrame{0};
        std::atomic<double> position{0};
        std::atomic<double> step{1};
        std::atomic<std::uint64_t> serialAndKind{0};
        std::atomic<std::uint64_t> wraps{0};
    };

    static constexpr std::size_t kCapacity = 512;
    std::array<Slot, kCapacity> slots_;
    std::atomic<std::uint64_t> count_{0};
};

}  // namespace orvanta
