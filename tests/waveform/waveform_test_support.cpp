/*
 * Makes test signals as functions from frame number to sample, writes them to WAV files and works
 * out their peaks. Because a signal can be asked for any frame, expectedPeaks needs neither a file
 * nor a decoder and serves as an independent reference.
 */
#include "waveform_test_support.h"

#include "float_wav_writer.h"

#include <algorithm>

namespace orvanta::test {

float silence(std::int64_t)
{
    return 0.0F;
}

Signal square(std::int64_t halfPeriod)
{
    // With a half period of 3, frames 0 to 2 are 1 and frames 3 to 5 are -1.
    return [halfPeriod](std::int64_t frame) { return (frame / halfPeriod) % 2 == 0 ? 1.0F : -1.0F; };
}

Signal ramp(std::int64_t frames)
{
    return [frames](std::int64_t frame) {
        // Computed in double and rounded to float once. A ramp of 4 frames gives -1, -0.5, 0 and
        // 0.5, so 1 itself is not reached.
        return static_cast<float>(2.0 * static_cast<double>(frame) / static_cast<double>(frames) - 1.0);
    };
}

std::vector<float> frames(const Signal& signal, std::int64_t count, int channels)
{
    std::vector<float> interleaved(static_cast<std::size_t>(count * channels));
    for (std::int64_t frame = 0; frame < count; ++frame) {
        const float sample = signal(frame);
        for (int channel = 0; channel < channels; ++channel)
            interleaved[static_cast<std::size_t>(frame * channels + channel)] = sample;
    }
    return interleaved;
}

void writeWav(const std::filesystem::path& path, const Signal& signal, std::int64_t count, int sampleRate,
              int channels)
{
    constexpr std::int64_t kBlock = 1 << 16;
    tool::FloatWavWriter writer(path, AudioFormat{sampleRate, channels});
    for (std::int64_t first = 0; first < count; first += kBlock) {
        const std::int64_t length = std::min(kBlock, count - first);
        // Shifted by first, as frames counts from 0 in each block.
        const std::vector<float> block = frames([&](std::int64_t frame) { return signal(first + frame); }, length, channels);
        writer.write(block.data(), static_cast<int>(length));
    }
    writer.finish();
}

std::vector<Peak> expectedPeaks(const Signal& signal, std::int64_t from, std::int64_t to, int columns)
{
    std::vector<Peak> peaks;
    const std::int64_t length = to - from;
    for (int column = 0; column < columns; ++column) {
        // Multiplying before dividing makes each column end where the next begins, and the last
        // one end at to.
        const std::int64_t first = from + length * column / columns;
        const std::int64_t end = from + length * (column + 1) / columns;
        Peak peak{signal(first), signal(first)};
        for (std::int64_t frame = first + 1; frame < end; ++frame) {
            peak.min = std::min(peak.min, signal(frame));
            peak.max = std::max(peak.max, signal(frame));
        }
        peaks.push_back(peak);
    }
    return peaks;
}

}  // namespace orvanta::test
