#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace orvanta::test {

// Generated signals and what tests measure on them: pitch, clicks, dips.

// A sine of that frequency on every channel, interleaved.
std::vector<float> sine(double hertz, std::int64_t frames, int sampleRate, int channels, float amplitude = 0.5f);
// Short full-scale clicks at the given frames over a quiet sine bed (so a
// stretcher has something steady to hold), interleaved.
std::vector<float> clicks(const std::vector<std::int64_t>& at, std::int64_t frames, int sampleRate, int channels);

// The first channel of interleaved frames.
std::vector<float> firstChannel(std::span<const float> frames, int channels);

// The frequency of a steady tone, from its upward zero crossings (interpolated).
double frequencyOf(std::span<const float> mono, int sampleRate);
double centsBetween(double hertz, double reference);

// Frames where a click starts: the first sample above 0.3 (six times the bed
// of clicks()) after at least `quiet` frames without one.
std::vector<std::int64_t> clickOnsets(std::span<const float> mono, std::int64_t quiet);

// How far the quietest 10 ms window lies below the quieter of its two
// neighbours, in dB (0 or less: no window lies below both).
double deepestDipDb(std::span<const float> mono, int sampleRate);

}  // namespace orvanta::test
