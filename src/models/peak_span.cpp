/*
 * Maps frames to columns and back in integer arithmetic, and merges the peaks of the columns a
 * frame range touches.
 */
#include "models/peak_span.h"

#include <algorithm>

namespace orvanta {

std::int64_t PeakSpan::columnStart(int column) const
{
    // Multiplying before dividing spreads the remainder: 10 frames in 4 columns start at 0, 2, 5
    // and 7.
    return startFrame + frameCount() * column / columnCount;
}

// The largest i with columnStart(i) <= frame: frameCount * i / columnCount <= f
// holds exactly while i < (f + 1) * columnCount / frameCount.
int PeakSpan::columnOf(std::int64_t frame) const
{
    const std::int64_t f = std::clamp<std::int64_t>(frame - startFrame, 0, std::max<std::int64_t>(frameCount() - 1, 0));
    // With those 10 frames, frame 4 gives (5 * 4 - 1) / 10 = 1 and frame 5 gives 23 / 10 = 2.
    return static_cast<int>(((f + 1) * columnCount - 1) / std::max<std::int64_t>(frameCount(), 1));
}

std::optional<Peak> PeakSpan::peakOver(std::int64_t from, std::int64_t to) const
{
    if (columnCount <= 0 || from >= endFrame || to <= startFrame || from >= to)
        return std::nullopt;
    const int first = columnOf(from);
    // The range ends before `to`, hence to - 1. With no column filled the cap is -1, which the
    // next check turns into nullopt.
    const int last = std::min(columnOf(to - 1), static_cast<int>(columns.size()) - 1);
    if (first > last)
        return std::nullopt;
    Peak peak = columns[static_cast<std::size_t>(first)];
    for (int i = first + 1; i <= last; ++i) {
        peak.min = std::min(peak.min, columns[static_cast<std::size_t>(i)].min);
        peak.max = std::max(peak.max, columns[static_cast<std::size_t>(i)].max);
    }
    return peak;
}

double PeakSpan::secondsPerColumn() const
{
    if (columnCount <= 0 || sampleRate <= 0)
        return 0.0;
    return static_cast<double>(frameCount()) / columnCount / sampleRate;
}

}  // namespace orvanta
