#pragma once

#include "models/peak_span.h"

#include <QColor>

#include <functional>
#include <optional>
#include <vector>

class QPainter;

namespace orvanta {

// The waveform as drawn: one min/max peak per pixel column over a stretch of time.
class PeakEnvelope {
public:
    // Column x covers the seconds [fromSeconds + x * secondsPerColumn, ... + secondsPerColumn).
    // Each column takes its peak from the finest of the spans that holds it (null spans
    // are skipped); a column that none holds stays empty.
    static PeakEnvelope compute(double fromSeconds, double secondsPerColumn, int width,
                                const std::vector<const PeakSpan*>& spans);

    int width() const { return static_cast<int>(columns_.size()); }
    const std::optional<Peak>& at(int x) const { return columns_[static_cast<std::size_t>(x)]; }
    // The first and last column that differ from the other envelope (of the same
    // width), or nullopt when none does.
    std::optional<std::pair<int, int>> differenceTo(const PeakEnvelope& other) const;

    // Draws the columns [first, last] as vertical bars around the middle of a band
    // `height` pixels high starting at `top`, column 0 at `left`: full scale reaches the
    // band's edges, and every column is at least one pixel high (silence is a hairline). Empty columns are
    // left out.
    void paint(QPainter& painter, double left, double top, double height, int first, int last,
               const std::function<QColor(int column)>& colorOf) const;

private:
    std::vector<std::optional<Peak>> columns_;
};

}  // namespace orvanta
