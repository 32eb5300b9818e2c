/*
 * Makes interleaved test signals and measures, on a single channel, what is left of them after
 * playback. The generators put the same value on each channel, so firstChannel() loses nothing of
 * a generated signal. The click generator and the onset finder depend on each other's levels: the
 * bed peaks at 0.05 and the clicks near 0.95, with the finder's threshold of 0.3 between them.
 * Nothing is kept between calls.
 */
#include "signal_measures.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace orvanta::test {

std::vector<float> sine(double hertz, std::int64_t frames, int sampleRate, int channels, float amplitude)
{
    std::vector<float> samples(static_cast<std::size_t>(frames * channels));
    for (std::int64_t i = 0; i < frames; ++i) {
        const auto value = static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hertz * i / sampleRate));
        for (int c = 0; c < channels; ++c)
            samples[static_cast<std::size_t>(i * channels + c)] = value;
    }
    return samples;
}

std::vector<float> clicks(const std::vector<std::int64_t>& at, std::int64_t frames, int sampleRate, int channels)
{
    std::vector<float> samples = sine(220.0, frames, sampleRate, channels, 0.05f);
    // A 2 ms burst of 3 kHz under a Hann window: sharp in time, well inside the
    // band a stretcher keeps.
    const std::int64_t length = sampleRate / 500;
    for (const std::int64_t start : at) {
        for (std::int64_t i = 0; i < length && start + i < frames; ++i) {
            const double window = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / length);
            const auto value =
                static_cast<float>(0.95 * window * std::sin(2.0 * std::numbers::pi * 3000.0 * i / sampleRate));
            // Replaces the bed instead of adding to it, which keeps the peak within 0.95.
            for (int c = 0; c < channels; ++c)
                samples[static_cast<std::size_t>((start + i) * channels + c)] = value;
        }
    }
    return samples;
}

std::vector<float> firstChannel(std::span<const float> frames, int channels)
{
    std::vector<float> mono(frames.size() / static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < mono.size(); ++i)
        mono[i] = frames[i * static_cast<std::size_t>(channels)];
    return mono;
}

double frequencyOf(std::span<const float> mono, int sampleRate)
{
    double first = -1;
    double last = -1;
    int crossings = 0;
    for (std::size_t i = 1; i < mono.size(); ++i) {
        if (mono[i - 1] < 0.0f && mono[i] >= 0.0f) {
            // Linear interpolation between the two samples: -0.1 then 0.3 crosses a quarter of the
            // way on, at i - 1 + 0.25.
            const double at = static_cast<double>(i - 1) + mono[i - 1] / (mono[i - 1] - mono[i]);
            if (first < 0)
                first = at;
            last = at;
            ++crossings;
        }
    }
    if (crossings < 2)
        return 0.0;
    // n crossings enclose n - 1 periods: 11 crossings over 1000 frames at 44100 Hz give 441 Hz.
    return (crossings - 1) * sampleRate / (last - first);
}

double centsBetween(double hertz, double reference)
{
    return 1200.0 * std::log2(hertz / reference);
}

std::vector<std::int64_t> clickOnsets(std::span<const float> mono, std::int64_t quiet)
{
    std::vector<std::int64_t> onsets;
    // Far enough back that a loud sample at frame 0 counts as an onset.
    std::int64_t lastLoud = -quiet - 1;
    for (std::size_t i = 0; i < mono.size(); ++i) {
        if (std::abs(mono[i]) < 0.3f)
            continue;
        const auto at = static_cast<std::int64_t>(i);
        if (at - lastLoud > quiet)
            onsets.push_back(at);
        // Moves on with each loud sample, so the later swings of one burst do not count as new
        // clicks.
        lastLoud = at;
    }
    return onsets;
}

double deepestDipDb(std::span<const float> mono, int sampleRate)
{
    const auto window = static_cast<std::size_t>(sampleRate / 100);
    std::vector<double> levels;
    for (std::size_t start = 0; start + window <= mono.size(); start += window) {
        double energy = 0;
        for (std::size_t i = start; i < start + window; ++i)
            energy += static_cast<double>(mono[i]) * mono[i];
        // The tiny term keeps silence at -120 dB, where log10(0) would give minus infinity.
        levels.push_back(10.0 * std::log10(energy / static_cast<double>(window) + 1e-12));
    }
    double deepest = -std::numeric_limits<double>::infinity();
    // The first and last windows serve only as neighbours. Levels of -9, -20 and -12 give -12 + 20
    // = 8 dB; fewer than three windows leave minus infinity.
    for (std::size_t i = 1; i + 1 < levels.size(); ++i)
        deepest = std::max(deepest, std::min(levels[i - 1], levels[i + 1]) - levels[i]);
    return deepest;
}

}  // namespace orvanta::test
