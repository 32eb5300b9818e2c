/*
 * Converts a track's duration and loop settings into the stretch to draw, or into nothing when
 * there is no stretch to show.
 */
#include "ui/widgets/loop_band.h"

namespace orvanta {

std::optional<std::int64_t> durationMillis(std::optional<std::chrono::microseconds> duration)
{
    if (!duration)
        return std::nullopt;
    return std::chrono::duration_cast<std::chrono::milliseconds>(*duration).count();
}

std::optional<LoopBand> shownLoopBand(const TrackLoop& loop, std::optional<std::chrono::microseconds> duration)
{
    const std::optional<std::int64_t> ms = durationMillis(duration);
    if (!ms || !loop.enabled)
        return std::nullopt;
    const double end = static_cast<double>(*ms) / 1000.0;
    const double b = loop.b < 0.0 ? end : loop.b;
    // With a at 5, b at -1 and a track of 3.2 s, the effective B is 3.2 and there is no band.
    if (!(b > loop.a))
        return std::nullopt;
    return LoopBand{loop.a, b};
}

}  // namespace orvanta
