#pragma once

#include "platform/audio/audio_format.h"

#include <cstdint>
#include <filesystem>
#include <fstream>

namespace orvanta::tool {

// Writes interleaved frames as a 32-bit float WAV file, streaming, so the
// length of what is written does not matter for memory.
class FloatWavWriter {
public:
    // Throws std::runtime_error when the file cannot be created.
    FloatWavWriter(const std::filesystem::path& path, const AudioFormat& format);

    void write(const float* frames, int count);
    // Completes the header; throws std::runtime_error when writing failed.
    void finish();

private:
    void writeHeader();

    std::filesystem::path path_;
    AudioFormat format_;
    std::ofstream file_;
    std::uint64_t frames_ = 0;
};

}  // namespace orvanta::tool
