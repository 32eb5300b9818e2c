#pragma once

#include "platform/audio/audio_output.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace orvanta {

// Pulls at real-time pace on a thread of its own, the way a sound device's
// callback does (never waiting for the decoder, silence when starved), and
// keeps everything it pulled. Measures what a listener would have heard, for
// example at a loop's seam, on machines without a sound card.
class PacedCaptureOutput final : public AudioOutput {
public:
    PacedCaptureOutput() = default;
    ~PacedCaptureOutput() override;
    PacedCaptureOutput(const PacedCaptureOutput&) = delete;
    PacedCaptureOutput& operator=(const PacedCaptureOutput&) = delete;

    void start(AudioRenderer& renderer, const AudioFormat& format) override;
    void stop() override;
    void release() override;
    std::int64_t playedFrames() const override { return pulled_.load(std::memory_order_acquire); }

    // Everything pulled so far, interleaved.
    std::vector<float> captured() const;

private:
    void run(AudioRenderer& renderer, AudioFormat format);

    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<std::int64_t> pulled_{0};
    mutable std::mutex captureMutex_;
    std::vector<float> captured_;
    AudioRenderer* renderer_ = nullptr;
};

}  // namespace orvanta
