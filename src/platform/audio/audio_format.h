#pragma once

namespace orvanta {

// What the engine hands to an output: interleaved 32-bit float frames.
struct AudioFormat {
    int sampleRate = 0;
    int channels = 0;

    bool operator==(const AudioFormat&) const = default;
};

}  // namespace orvanta
