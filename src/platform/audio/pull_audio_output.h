#pragma once

#include "platform/audio/audio_output.h"

#include <cstdint>
#include <span>

namespace orvanta {

// An output without a device: whoever holds it pulls frames on demand, as fast
// as the decoder delivers them, and every pulled frame counts as heard at
// once. Tests play through it; the render command bounces tracks with it.
class PullAudioOutput final : public AudioOutput {
public:
    void start(AudioRenderer& renderer, const AudioFormat& format) override;
    void stop() override;
    void release() override;
    std::int64_t playedFrames() const override { return pulled_; }

    // The format of the renderer it was last started with.
    const AudioFormat& format() const { return format_; }

    // While started, fills the destination with whole frames (format().channels
    // samples each) and returns how many are audio; the rest is silence. When
    // stopped nothing is pulled and it returns 0.
    int pull(std::span<float> destination);

private:
    AudioRenderer* renderer_ = nullptr;
    AudioFormat format_;
    bool running_ = false;
    std::int64_t pulled_ = 0;
};

}  // namespace orvanta
