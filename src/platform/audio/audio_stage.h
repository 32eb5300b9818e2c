#pragma once

#include <cstdint>

namespace orvanta {

// Where a stretch of audio stands in the track: its first frame at `start`
// (in track frames, fractional once the tempo changed), each further frame
// `step` track frames later: 1 as decoded, the speed when stretched, 0 where
// the track stands still.
struct TrackSpan {
    double start = 0.0;
    double step = 1.0;

    // Where the frame `frames` after the first one stands.
    double at(std::int64_t frames) const { return start + static_cast<double>(frames) * step; }
    bool operator==(const TrackSpan&) const = default;
};

// One step of the chain between the decoder (with the loop wrap, in track time)
// and the ring of blocks: takes interleaved frames with their place in the
// track and gives interleaved frames with theirs. A stage that leaves audio
// untouched says so, and the chain passes it by.
//
// Every call comes from the one thread that runs the chain.
class AudioStage {
public:
    virtual ~AudioStage() = default;

    virtual bool bypassed() const = 0;

    // Forgets all audio taken. The stage sounds best when it hears the audio
    // right before the next frame pushed: up to leadInFrames() of it, ending
    // there (fewer at the start of the track).
    virtual int leadInFrames() const = 0;
    virtual void restart(const float* leadIn, int frames) = 0;

    // Takes frames that follow each other in the track from `where` on. A
    // place that does not continue the frames pushed before is a jump (a loop
    // wrap); output never runs across it.
    virtual void push(const float* frames, int count, const TrackSpan& where) = 0;
    // No more input follows until the next restart: everything held comes out.
    virtual void finish() = 0;

    // Frames that can be pulled now without crossing a jump, and where the
    // first of them stands.
    virtual int available() const = 0;
    virtual TrackSpan next() const = 0;
    // Takes up to `frames` of the available ones; returns how many.
    virtual int pull(float* destination, int frames) = 0;
    // After finish(): everything has been pulled.
    virtual bool drained() const = 0;
};

}  // namespace orvanta
