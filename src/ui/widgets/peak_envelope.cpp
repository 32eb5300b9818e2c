/*
 * Turns peak spans of differing resolution into one optional peak per pixel column, and draws
 * those columns as bars. compute builds the envelope; differenceTo then compares two of them to
 * find the columns that changed, and paint can draw just such a range.
 */
#include "ui/widgets/peak_envelope.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace orvanta {

PeakEnvelope PeakEnvelope::compute(double fromSeconds, double secondsPerColumn, int width,
                                   const std::vector<const PeakSpan*>& spans)
{
    std::vector<const PeakSpan*> finestFirst;
    for (const PeakSpan* span : spans) {
        if (span != nullptr && span->columnCount > 0 && span->sampleRate > 0)
            finestFirst.push_back(span);
    }
    // With the finest first, the search below can stop at the first span that answers. Equally
    // fine spans keep the caller's order.
    std::stable_sort(finestFirst.begin(), finestFirst.end(), [](const PeakSpan* first, const PeakSpan* second) {
        return first->secondsPerColumn() < second->secondsPerColumn();
    });

    PeakEnvelope envelope;
    envelope.columns_.resize(static_cast<std::size_t>(std::max(width, 0)));
    for (int x = 0; x < width; ++x) {
        const double from = fromSeconds + x * secondsPerColumn;
        const double to = from + secondsPerColumn;
        for (const PeakSpan* span : finestFirst) {
            const auto first = static_cast<std::int64_t>(std::floor(from * span->sampleRate));
            // A column narrower than one sample would give an empty range, so it is widened to
            // one. At 44,100 Hz, a column from 1.000 s to 1.001 s runs from 44100 to 44144.
            const auto last = std::max(first + 1, static_cast<std::int64_t>(std::floor(to * span->sampleRate)));
            if (const std::optional<Peak> peak = span->peakOver(first, last)) {
                envelope.columns_[static_cast<std::size_t>(x)] = peak;
                break;
            }
        }
    }
    return envelope;
}

std::optional<std::pair<int, int>> PeakEnvelope::differenceTo(const PeakEnvelope& other) const
{
    // Columns of different widths can't be paired, and at() checks no bounds, so all of this
    // envelope counts as changed.
    if (other.width() != width())
        return width() > 0 ? std::optional(std::pair(0, width() - 1)) : std::nullopt;
    std::optional<std::pair<int, int>> range;
    for (int x = 0; x < width(); ++x) {
        if (at(x) == other.at(x))
            continue;
        if (!range)
            range = std::pair(x, x);
        range->second = x;
    }
    return range;
}

void PeakEnvelope::paint(QPainter& painter, double left, double top, double height, int first, int last,
                         const std::function<QColor(int column)>& colorOf) const
{
    const double half = height / 2.0;
    const double middle = top + half;
    first = std::max(first, 0);
    last = std::min(last, width() - 1);
    for (int x = first; x <= last; ++x) {
        const std::optional<Peak>& peak = at(x);
        if (!peak)
            continue;
        // y grows downwards, so the maximum gives the upper edge. In an 80 pixel band at top 0, a
        // maximum of 0.5 lies at 20 and a minimum of -0.25 at 50.
        double high = middle - std::clamp(static_cast<double>(peak->max), -1.0, 1.0) * half;
        double low = middle - std::clamp(static_cast<double>(peak->min), -1.0, 1.0) * half;
        if (low - high < 1.0) {
            const double centre = (high + low) / 2.0;
            high = centre - 0.5;
            low = centre + 0.5;
        }
        painter.fillRect(QRectF(left + x, high, 1.0, low - high), colorOf(x));
    }
}

}  // namespace orvanta
