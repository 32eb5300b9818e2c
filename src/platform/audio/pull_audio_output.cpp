/*
 * Renders on the caller's thread: pull() runs the renderer only between start() and stop(), and
 * its frame total, kept over a stop, returns to zero in release().
 */
#include "platform/audio/pull_audio_output.h"

namespace orvanta {

void PullAudioOutput::start(AudioRenderer& renderer, const AudioFormat& format)
{
    renderer_ = &renderer;
    format_ = format;
    running_ = true;
}

void PullAudioOutput::stop()
{
    running_ = false;
}

void PullAudioOutput::release()
{
    running_ = false;
    renderer_ = nullptr;
    pulled_ = 0;
}

int PullAudioOutput::pull(std::span<float> destination)
{
    if (!running_ || renderer_ == nullptr)
        return 0;
    // Division drops an incomplete frame: 1025 stereo samples give 512 frames.
    const auto frames = static_cast<int>(destination.size() / static_cast<std::size_t>(format_.channels));
    const int audio = renderer_->render(destination.data(), frames, Pacing::waitForAudio);
    pulled_ += frames;
    return audio;
}

}  // namespace orvanta
