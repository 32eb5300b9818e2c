#pragma once

#include "platform/audio/audio_output.h"

#include <memory>

namespace orvanta {

// The sound device, through SDL's pull callback. The device is opened on the
// first start(), so a machine without audio starts fine and only playing fails,
// with SDL's own text. The callback only copies samples and applies the volume
// (through the renderer): it takes no lock the rest of the program holds and
// allocates nothing.
class SdlAudioOutput final : public AudioOutput {
public:
    SdlAudioOutput();
    ~SdlAudioOutput() override;
    SdlAudioOutput(const SdlAudioOutput&) = delete;
    SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

    void start(AudioRenderer& renderer, const AudioFormat& format) override;
    void stop() override;
    void release() override;
    std::int64_t playedFrames() const override;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace orvanta
