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
    return [halfPeriod](std::int64_t frame) { return (frame / halfPeriod) % 2 == 0 ? 1.0F : -1.0F; };
}

Signal ramp(std::int64_t frames)
{
    return [frames](std::int64_t frame) {
        return static_cast<float>(2.0 * static_cast<double>(frame) / static_cast<double>(frames) - 1.0);
    };
}

std::vector<float> frames(const Signal& signal, std::int64_t count, int channels)
{
    std::vector<float> interleaved;
    interleaved.reserve(static_cast<std::size_t>(count * channels));
    for (std::int64_t frame = 0; frame < count; ++frame)
        interleaved.insert(interleaved.end(), static_cast<std::size_t>(channels), signal(frame));
    return interleaved;
}

void writeWav(const std::filesystem::path& path, const std::vector<float>& interleaved, int sampleRate, int channels)
{
    tool::FloatWavWriter writer(path, AudioFormat{sampleRate, channels});
    writer.write(interleaved.data(), static_cast<int>(interleaved.size() / static_cast<std::size_t>(channels)));
    writer.finish();
}

std::vector<Peak> expectedPeaks(const Signal& signal, std::int64_t from, std::int64_t to, int columns)
{
    std::vector<Peak> peaks;
    const std::int64_t length = to - from;
    for (int column = 0; column < columns; ++column) {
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
