#pragma once

#include "platform/audio/loop_region.h"

#include <cstdint>

namespace orvanta {

class AudioDecoder;

// The decoder as the chain reads it: in track time, with the loop wrap. Reaching
// the end of the region, the next read continues at A, so every pass holds A..B
// exactly and whatever follows the reader (a stage, the ring) sees the wrap as
// a jump in the track positions. A file that breaks off inside the region loops
// from where it broke off.
//
// Not thread-safe: the decoder thread's.
class LoopingReader {
public:
    explicit LoopingReader(AudioDecoder& decoder);

    // Takes effect at the next read; the position stays. Returns whether the
    // region loops (A before B and before the end of the track).
    bool setRegion(const LoopRegion& region);
    bool loops() const { return end_ >= 0; }
    std::int64_t regionStart() const { return a_; }
    // The end of the region while it loops.
    std::int64_t regionEnd() const { return end_; }

    std::int64_t position() const;
    // Throws AudioError when the file fails.
    void seek(std::int64_t frame);
    // Moves to `frame` and gives the (up to) `frames` frames that lead to it.
    int seekWithLeadIn(std::int64_t frame, float* destination, int frames);

    // Up to maxFrames frames of one pass, never across the region's end; 0 at
    // the end of the track. `wrapped` tells that the frames start a new pass.
    // Standing beyond B (a seek put it there), it plays on to the end.
    int read(float* destination, int maxFrames, bool& wrapped);
    // Whether the next read starts a new pass.
    bool atWrap() const;

private:
    AudioDecoder& decoder_;
    std::int64_t a_ = 0;
    std::int64_t end_ = -1;  // -1: no loop
};

}  // namespace orvanta
