#pragma once

#include "models/peak_span.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace orvanta::test {

// Signals whose peaks are known exactly: mono samples by frame index.
using Signal = std::function<float(std::int64_t frame)>;
float silence(std::int64_t frame);
// Full scale: +1 for `halfPeriod` frames, then -1 as long.
Signal square(std::int64_t halfPeriod);
// From -1 up to just below +1 in equal steps over `frames` frames.
Signal ramp(std::int64_t frames);

// Interleaved frames with the signal in every channel.
std::vector<float> frames(const Signal& signal, std::int64_t count, int channels);
// Writes the first `count` frames of the signal, in every channel, as a 32-bit float
// WAV file, which decodes to exactly these samples.
void writeWav(const std::filesystem::path& path, const Signal& signal, std::int64_t count, int sampleRate,
              int channels);

// The peaks of the frames [from, to) of a signal in `columns` columns, counted out
// here from the column boundaries without the accumulator.
std::vector<Peak> expectedPeaks(const Signal& signal, std::int64_t from, std::int64_t to, int columns);

}  // namespace orvanta::test
