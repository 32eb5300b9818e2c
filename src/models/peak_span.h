#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace orvanta {

// The lowest and highest sample of the mono mix within one column.
struct Peak {
    float min = 0.0F;
    float max = 0.0F;

    bool operator==(const Peak&) const = default;
};

struct PeakSpan;
using PeakSpanPtr = std::shared_ptr<const PeakSpan>;

// Peaks of the frames [startFrame, endFrame) of a track, in columnCount columns of
// (nearly) equal length: column i covers the frames from columnStart(i) up to
// columnStart(i + 1). The columns are filled from the left; a span that is still
// growing holds fewer than columnCount of them. There are never more columns than
// frames, so no column is empty.
struct PeakSpan {
    std::int64_t startFrame = 0;
    std::int64_t endFrame = 0;
    int sampleRate = 0;
    int columnCount = 0;
    std::vector<Peak> columns;

    std::int64_t frameCount() const { return endFrame - startFrame; }
    bool complete() const { return static_cast<int>(columns.size()) == columnCount; }
    std::int64_t columnStart(int column) const;
    // The column that holds the frame; frames outside the span give the nearest column.
    int columnOf(std::int64_t frame) const;

    // The peak over the frames [from, to) taken from the filled columns they touch
    // (at least the one that holds `from`); nullopt when the frames lie outside the
    // span or in columns not filled yet.
    std::optional<Peak> peakOver(std::int64_t from, std::int64_t to) const;

    // Seconds of the track per column; 0 for an empty span.
    double secondsPerColumn() const;
};

}  // namespace orvanta
