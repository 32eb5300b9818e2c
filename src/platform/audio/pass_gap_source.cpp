#include "platform/audio/pass_gap_source.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvanta {
namespace {

// A click is a short burst of a tone that dies away: long enough to be heard
// as a pitch, short enough to leave room at 400 beats per minute and twice
// the speed (75 ms a beat). It starts at its full level, so its onset is its
// first frame, on the beat.
constexpr double kClickSeconds = 0.03;
constexpr double kClickHertz = 1000.0;
constexpr double kAccentHertz = 1500.0;
constexpr double kClickLevel = 0.5;
constexpr double kAccentLevel = 0.7;
// The burst falls to about 1 % of its level by its end.
constexpr double kDecaysPerClick = 4.6;

std::vector<float> toneBurst(int sampleRate, double hertz, double level)
{
    const auto frames = static_cast<std::size_t>(std::lround(kClickSeconds * sampleRate));
    std::vector<float> burst(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        const double envelope = std::exp(-kDecaysPerClick * static_cast<double>(i) / static_cast<double>(frames));
        burst[i] = static_cast<float>(level * envelope * std::cos(2.0 * std::numbers::pi * hertz * t));
    }
    return burst;
}

}  // namespace

PassGapSource::PassGapSource(int sampleRate, int channels)
    : channels_(channels),
      click_(toneBurst(sampleRate, kClickHertz, kClickLevel)),
      accent_(toneBurst(sampleRate, kAccentHertz, kAccentLevel))
{
}

std::int64_t PassGapSource::clickStart(int index, double beatFrames)
{
    return std::llround(index * beatFrames);
}

void PassGapSource::start(std::int64_t restFrames, int clicks, double beatFrames)
{
    restFrames_ = std::max<std::int64_t>(restFrames, 0);
    clicks_ = std::max(clicks, 0);
    beatFrames_ = beatFrames;
    countInFrames_ = clicks_ > 0 ? clickStart(clicks_, beatFrames_) : 0;
    played_ = 0;
}

void PassGapSource::clear()
{
    start(0, 0, 0.0);
}

PassGap PassGapSource::current() const
{
    if (!active())
        return PassGap::none;
    return played_ < restFrames_ ? PassGap::rest : PassGap::countIn;
}

int PassGapSource::fill(float* destination, int frames)
{
    const bool resting = played_ < restFrames_;
    const std::int64_t partEnd = resting ? restFrames_ : total();
    const int count = static_cast<int>(std::min<std::int64_t>(frames, partEnd - played_));
    for (int i = 0; i < count; ++i) {
        const float sample = resting ? 0.0f : countInSample(played_ + i - restFrames_);
        std::fill_n(destination + static_cast<std::ptrdiff_t>(i) * channels_, channels_, sample);
    }
    played_ += count;
    return count;
}

// The frame of the count-in: inside a click, or silence between clicks.
float PassGapSource::countInSample(std::int64_t frame) const
{
    // The click whose start is the last one at or before the frame.
    int index = std::clamp(static_cast<int>(std::floor(static_cast<double>(frame) / beatFrames_)), 0, clicks_ - 1);
    while (index > 0 && clickStart(index, beatFrames_) > frame)
        --index;
    while (index + 1 < clicks_ && clickStart(index + 1, beatFrames_) <= frame)
        ++index;
    const std::vector<float>& burst = index == 0 ? accent_ : click_;
    const std::int64_t into = frame - clickStart(index, beatFrames_);
    return into < static_cast<std::int64_t>(burst.size()) ? burst[static_cast<std::size_t>(into)] : 0.0f;
}

}  // namespace orvanta
