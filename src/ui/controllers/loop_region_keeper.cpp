#include "ui/controllers/loop_region_keeper.h"

#include "services/audio_player_service.h"
#include "utils/guard.h"

#include <cstdio>

namespace orvanta {

LoopRegionKeeper::LoopRegionKeeper(AudioPlayerService& audio) : _audio(audio) {}

std::optional<LoopBounds> LoopRegionKeeper::regionFor(const TrackLoop& loop, std::optional<double> lengthSeconds)
{
    if (!loop.enabled || !lengthSeconds)
        return std::nullopt;
    const bool toTheEnd = loop.b < 0;
    const double end = toTheEnd ? *lengthSeconds : loop.b;
    // Written so that NaN anywhere gives none.
    if (!(loop.a >= 0 && loop.a < end && end <= *lengthSeconds))
        return std::nullopt;
    return LoopBounds{loop.a, toTheEnd ? std::nullopt : std::optional(loop.b)};
}

// The length as the loop rules take it: whole milliseconds.
std::optional<LoopBounds> LoopRegionKeeper::regionOf(const TrackLoop& loop) const
{
    const auto length = _audio.sourceDuration();
    return regionFor(loop, length ? std::optional(static_cast<double>(length->count() / 1000) / 1000.0)
                                  : std::nullopt);
}

void LoopRegionKeeper::follow(const TrackLoop& loop)
{
    _wanted = regionOf(loop);
    if (_pending)
        return;
    _pending = true;
    QMetaObject::invokeMethod(this, guard([this] { apply(); }), Qt::QueuedConnection);
}

void LoopRegionKeeper::sourceChanging()
{
    _applied.reset();
    _inEffect = false;
}

// Preparing the region takes the decoder away from the audio for a moment,
// which must not fall into the first moments of playback.
void LoopRegionKeeper::sourceLoaded(const TrackLoop& loop)
{
    _wanted = regionOf(loop);
    apply();
}

void LoopRegionKeeper::apply()
{
    _pending = false;
    if (_wanted == _applied)
        return;
    _applied = _wanted;
    _inEffect = false;
    try {
        _audio.setLoopRegion(_wanted);
        _inEffect = _wanted.has_value();
        _refusalTold = false;
    } catch (const std::exception& refusal) {
        // The jump at B takes over; the user is not told.
        if (!_refusalTold)
            std::fprintf(stderr, "orvanta: the loop jumps back at B instead of turning there gaplessly: %s\n",
                         refusal.what());
        _refusalTold = true;
    }
}

}  // namespace orvanta
