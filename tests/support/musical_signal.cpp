/*
 * Computes a test signal from the time alone, with no state carried between frames and no
 * randomness, so the same arguments give the same samples. Each frame finds its beat and eighth
 * note, adds a kick, a bass and a melody voice by the time since those began, and scales the sum
 * by the level of its phrase.
 */
#include "musical_signal.h"

#include <array>
#include <cmath>
#include <numbers>

namespace orvanta::test {

namespace {

constexpr double kBeatSeconds = 0.6;
constexpr int kBeatsPerPhrase = 16;
constexpr std::array kPhraseLevels{0.55, 0.8, 1.0, 0.65, 0.4, 0.9};
// A minor pentatonic tune in eighth notes and the bass's roots, in Hz.
constexpr std::array kMelody{440.0, 523.25, 587.33, 659.25, 783.99, 659.25, 587.33, 523.25,
                             440.0, 392.0,  440.0,  523.25, 659.25, 587.33, 523.25, 440.0};
constexpr std::array kBass{110.0, 110.0, 87.31, 98.0};

double pluck(double frequency, double age, double decaySeconds)
{
    const double phase = 2.0 * std::numbers::pi * frequency * age;
    const double tone = std::sin(phase) + 0.5 * std::sin(2.0 * phase) + 0.25 * std::sin(3.0 * phase);
    return tone * std::exp(-age / decaySeconds);
}

// The phase is the integral of 50 + 60 * exp(-age / 0.05) Hz, so the pitch starts at 110 Hz and
// settles towards 50.
double kick(double age)
{
    // A falling pitch and a fast decay: the thump of a drum.
    const double phase = 2.0 * std::numbers::pi * (50.0 * age + 60.0 * 0.05 * (1.0 - std::exp(-age / 0.05)));
    return std::sin(phase) * std::exp(-age / 0.12);
}

}  // namespace

std::vector<float> musicalSignal(double seconds, int sampleRate, int channels)
{
    const auto frames = static_cast<std::size_t>(std::llround(seconds * sampleRate));
    std::vector<float> samples(frames * static_cast<std::size_t>(channels));
    for (std::size_t frame = 0; frame < frames; ++frame) {
        const double t = static_cast<double>(frame) / sampleRate;
        // At t = 10 s: beat 16, 0.4 s old, and eighth 33, 0.1 s old; so level index 1 (0.8), bass
        // index 0 and melody index 1.
        const auto beat = static_cast<long>(t / kBeatSeconds);
        const double sinceBeat = t - static_cast<double>(beat) * kBeatSeconds;
        const auto eighth = static_cast<long>(t / (kBeatSeconds / 2.0));
        const double sinceEighth = t - static_cast<double>(eighth) * (kBeatSeconds / 2.0);
        const double level = kPhraseLevels[static_cast<std::size_t>(beat / kBeatsPerPhrase) % kPhraseLevels.size()];
        const double value = 0.32 * kick(sinceBeat) +
                             0.14 * pluck(kBass[static_cast<std::size_t>(beat / 4) % kBass.size()], sinceBeat, 0.35) +
                             0.1 * pluck(kMelody[static_cast<std::size_t>(eighth) % kMelody.size()], sinceEighth, 0.12);
        // The voices reach at most 0.32 + 0.14 * 1.75 + 0.1 * 1.75 = 0.74, and 1.25 times that is
        // 0.925, so no sample leaves the range from -1 to 1.
        const auto sample = static_cast<float>(1.25 * level * value);
        for (int channel = 0; channel < channels; ++channel)
            samples[frame * static_cast<std::size_t>(channels) + static_cast<std::size_t>(channel)] = sample;
    }
    return samples;
}

}  // namespace orvanta::test
