#pragma once

#include <vector>

namespace orvanta::test {

// Music as a waveform shows it, made up here instead of recorded: a kick drum on every
// beat, a plucked bass and a plucked melody that decay between their notes, and
// phrases of four bars that grow louder and softer. 100 beats a minute; the same
// samples in every channel. Interleaved; the loudest phrases come near full scale.
std::vector<float> musicalSignal(double seconds, int sampleRate, int channels);

}  // namespace orvanta::test
