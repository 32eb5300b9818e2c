#pragma once

#include "models/pass_gaps.h"

#include <cstdint>
#include <vector>

namespace orvanta {

// The audio heard between two passes of the loop, made on the spot: a rest of
// silence, then the clicks of a count-in, the first one accented. The clicks
// sit on a grid of beats counted from the start of the count-in, each rounded
// to the nearest frame; the count-in ends one beat after its last click, where
// the loop's audio begins.
//
// Not thread-safe: the decoder thread's.
class PassGapSource {
public:
    PassGapSource(int sampleRate, int channels);

    // Replaces whatever was left of the previous gap.
    void start(std::int64_t restFrames, int clicks, double beatFrames);
    void clear();

    bool active() const { return played_ < total(); }
    // What the next frame belongs to; none once the gap is over.
    PassGap current() const;
    // Up to `frames` frames, all of one part (rest or count-in); returns how
    // many. 0 once the gap is over.
    int fill(float* destination, int frames);

    // Where the count-in's click `index` starts, counted from its first frame.
    static std::int64_t clickStart(int index, double beatFrames);

private:
    std::int64_t total() const { return restFrames_ + countInFrames_; }
    float countInSample(std::int64_t frame) const;

    const int channels_;
    std::vector<float> click_;
    std::vector<float> accent_;
    std::int64_t restFrames_ = 0;
    std::int64_t countInFrames_ = 0;
    int clicks_ = 0;
    double beatFrames_ = 0;
    std::int64_t played_ = 0;
};

}  // namespace orvanta
