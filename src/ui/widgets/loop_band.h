#pragma once

#include "models/track_loop.h"

#include <QColor>

#include <chrono>
#include <optional>

namespace orvanta {

// The colours of the loop wherever it is drawn: a translucent blue band, a green A
// and an orange B.
inline const QColor kLoopBandColor(0x21, 0x96, 0xF3, 64);
inline const QColor kLoopMarkerAColor(0x2E, 0x9D, 0x4A);
inline const QColor kLoopMarkerBColor(0xF5, 0x82, 0x0B);

// The stretch of a track the loop covers, in seconds, as the bars draw it.
struct LoopBand {
    double a = 0.0;
    double b = 0.0;
};

// Whole milliseconds of the duration (cut toward zero), as the bars count it.
std::optional<std::int64_t> durationMillis(std::optional<std::chrono::microseconds> duration);

// The band while the loop is shown, as on the seek bar: with a known duration, the loop
// enabled and its effective B (a negative b is the end of the track) after A.
std::optional<LoopBand> shownLoopBand(const TrackLoop& loop, std::optional<std::chrono::microseconds> duration);

}  // namespace orvanta
