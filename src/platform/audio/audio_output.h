#pragma once

#include "platform/audio/audio_format.h"

#include <cstdint>

namespace orvanta {

enum class Pacing {
    realTime,      // an audio device's callback: never wait, play silence when starved
    waitForAudio,  // an output that runs ahead of real time: wait until the audio is decoded
};

// What an output pulls frames from.
class AudioRenderer {
public:
    virtual ~AudioRenderer() = default;

    // Fills exactly `frames` interleaved frames and returns how many of them
    // are audio; the rest is silence (starved, or the track has ended).
    virtual int render(float* destination, int frames, Pacing pacing) noexcept = 0;
};

// Where the engine's audio goes: a sound device, or a capture for tests and
// for rendering to a file.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;

    // Starts pulling frames of `format` from the renderer, opening the device
    // when it is not open for that format yet. Throws AudioError with the
    // device's own text when that fails.
    virtual void start(AudioRenderer& renderer, const AudioFormat& format) = 0;
    // Stops pulling; when it returns, render() is no longer running.
    virtual void stop() = 0;
    // Stops and forgets the renderer, which is about to go away. The next
    // start() counts played frames from zero again.
    virtual void release() = 0;
    // How many frames pulled from the current renderer have been heard by now:
    // the frames handed over, less what the device still holds.
    virtual std::int64_t playedFrames() const = 0;
};

}  // namespace orvanta
