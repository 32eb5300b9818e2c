#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace orvanta::bench {

// A stretch of a capture that plays the track on without a break.
struct HeardRun {
    std::int64_t heardFrom = 0;  // its first frame in the capture
    std::int64_t heardTo = 0;    // one past its last
    std::int64_t trackFrom = 0;  // the track's frame heard at heardFrom

    std::int64_t trackTo() const { return trackFrom + (heardTo - heardFrom); }
};

// Finds where each stretch of a capture comes from in the track, both as one
// channel's samples. A window of the capture is located by normalised
// cross-correlation over the whole track; from there the run is followed
// frame by frame in both directions: a heard frame belongs to the run while it
// differs from the track's frame by at most the tolerance (lossy codecs decode
// a little differently after a seek) and is silent only where the track is.
// Where two runs meet, each frame goes to the run it differs less from. Needs
// a signal whose every stretch is unlike every other, such as noise.
class HeardRunFinder {
public:
    HeardRunFinder(std::span<const float> track, float tolerance);

    // The runs of the capture in order. The frames between them are silence,
    // or audio that is no stretch of the track (a decoder warming up).
    std::vector<HeardRun> find(std::span<const float> heard) const;

    // Energy of the difference between the runs and the track, relative to the
    // track's, in dB; minus infinity when they are equal sample for sample.
    double differenceDb(std::span<const float> heard, const std::vector<HeardRun>& runs) const;

    static bool silent(float sample);
    static constexpr int kWindow = 512;
    static constexpr double kMinCorrelation = 0.9;

private:
    struct Match {
        std::int64_t trackFrame = -1;
        double correlation = 0;
    };

    Match locate(std::span<const float> window) const;
    float difference(std::span<const float> heard, std::int64_t frame, std::int64_t offset) const;
    bool matches(std::span<const float> heard, std::int64_t frame, std::int64_t offset) const;
    std::int64_t missesInBlock(std::span<const float> heard, std::int64_t first, std::int64_t offset) const;
    std::int64_t runEnd(std::span<const float> heard, std::int64_t from, std::int64_t offset) const;
    std::int64_t runStart(std::span<const float> heard, std::int64_t from, std::int64_t offset,
                          std::int64_t earliest) const;
    std::int64_t split(std::span<const float> heard, const HeardRun& before, std::int64_t afterEnd,
                       std::int64_t afterOffset) const;

    std::span<const float> track_;
    float tolerance_;
    std::vector<double> energy_;  // energy_[i]: sum of squares of the track's first i frames
};

}  // namespace orvanta::bench
