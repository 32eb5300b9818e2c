/*
 * Averages each interleaved frame to one mono value, widens the open column's minimum and maximum
 * with it, and closes the column when the frame counter reaches its end. add() must receive frames
 * in track order, since the counter alone decides which column they fall in. finish() fills
 * whatever is left.
 */
#include "platform/audio/peak_accumulator.h"

#include <algorithm>

namespace orvanta {

PeakAccumulator::PeakAccumulator(std::int64_t startFrame, std::int64_t endFrame, int sampleRate, int columns,
                                 int channels)
    : channels_(std::max(channels, 1)), next_(startFrame)
{
    span_.startFrame = startFrame;
    span_.endFrame = std::max(endFrame, startFrame);
    span_.sampleRate = sampleRate;
    // Never more columns than frames: 100 columns asked of a 30-frame span become 30.
    span_.columnCount = static_cast<int>(std::clamp<std::int64_t>(columns, 0, span_.frameCount()));
    span_.columns.reserve(static_cast<std::size_t>(span_.columnCount));
    if (span_.columnCount > 0)
        columnEnd_ = span_.columnStart(1);
}

void PeakAccumulator::add(const float* frames, int count)
{
    const float scale = 1.0F / static_cast<float>(channels_);
    for (int i = 0; i < count && !complete(); ++i) {
        const float* frame = frames + static_cast<std::ptrdiff_t>(i) * channels_;
        float sum = 0.0F;
        for (int channel = 0; channel < channels_; ++channel)
            sum += frame[channel];
        const float mono = channels_ == 1 ? sum : sum * scale;
        if (!openHasFrames_) {
            // The first frame sets both bounds, so a column holding 0.2 and 0.5 has minimum 0.2,
            // not 0.
            open_ = Peak{mono, mono};
            openHasFrames_ = true;
        } else {
            open_.min = std::min(open_.min, mono);
            open_.max = std::max(open_.max, mono);
        }
        if (++next_ == columnEnd_)
            closeColumn();
    }
}

void PeakAccumulator::finish()
{
    while (!complete())
        closeColumn();
}

void PeakAccumulator::closeColumn()
{
    span_.columns.push_back(openHasFrames_ ? open_ : Peak{});
    openHasFrames_ = false;
    const int column = static_cast<int>(span_.columns.size());
    if (column < span_.columnCount)
        columnEnd_ = span_.columnStart(column + 1);
}

}  // namespace orvanta
