#pragma once

#include "platform/audio/audio_format.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>

namespace orvanta {

struct DecoderOptions {
    using Clock = std::chrono::steady_clock;
    // Opening, one read and one seek each fail with an AudioError when the file
    // does not deliver within this time.
    std::chrono::milliseconds timeout{std::chrono::seconds(30)};
    std::function<Clock::time_point()> now = [] { return Clock::now(); };
};

// Decodes one local audio file into interleaved float frames at the file's own
// sample rate (more than two channels are mixed down to stereo).
//
// The timeline is exact to the frame: frame 0 is the first frame the decoder
// delivers after the encoder's priming has been trimmed, length() is the
// number of frames a decode from the start delivers, and a seek lands on the
// requested frame with the same samples a decode from the start produces there
// (bit for bit where the codec allows it).
//
// Not thread-safe: one thread at a time.
class AudioDecoder {
public:
    // Throws AudioError with the decoder's text when the file cannot be opened
    // or holds no decodable audio.
    explicit AudioDecoder(const std::filesystem::path& path, DecoderOptions options = {});
    ~AudioDecoder();
    AudioDecoder(const AudioDecoder&) = delete;
    AudioDecoder& operator=(const AudioDecoder&) = delete;

    const AudioFormat& format() const;
    std::int64_t length() const;
    // The frame the next read() starts with.
    std::int64_t position() const;

    // Fills up to maxFrames frames; fewer only at the end of the stream, where
    // it returns 0. Damaged packets are skipped; a file that breaks off ends
    // the stream there.
    int read(float* destination, int maxFrames);

    // Moves to the frame (clamped to 0..length()). Throws AudioError on a timeout
    // or when the file can no longer be read.
    void seek(std::int64_t frame);

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace orvanta
