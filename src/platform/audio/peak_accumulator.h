#pragma once

#include "models/peak_span.h"

#include <cstdint>
#include <vector>

namespace orvanta {

// Folds decoded frames into the min/max columns of a PeakSpan, frame by frame in
// order: the mono mix of each frame (the mean of its channels) goes into the column
// that holds it, and a column is finished once its last frame has been added.
class PeakAccumulator {
public:
    // The span to fill: frames [startFrame, endFrame) in min(columns, frames) columns.
    PeakAccumulator(std::int64_t startFrame, std::int64_t endFrame, int sampleRate, int columns, int channels);

    // Takes interleaved frames that continue where the last call ended; frames past
    // the end of the span are ignored.
    void add(const float* frames, int count);
    // Closes the span when the stream ended early: the open column is finished with
    // what it holds, and the columns no frame reached stay silent.
    void finish();

    bool complete() const { return span_.complete(); }
    // The finished columns so far.
    const PeakSpan& span() const { return span_; }
    std::int64_t nextFrame() const { return next_; }

private:
    void closeColumn();

    PeakSpan span_;
    int channels_;
    std::int64_t next_;
    std::int64_t columnEnd_ = 0;
    Peak open_{};
    bool openHasFrames_ = false;
};

}  // namespace orvanta
