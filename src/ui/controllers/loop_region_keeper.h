#pragma once

#include "models/track_loop.h"
#include "platform/audio/loop_bounds.h"

#include <QObject>

#include <optional>

namespace orvanta {

class AudioPlayerService;

// Keeps the audio service's gapless loop region on the player's loop: A..B
// while the loop is on and can loop in the track, none otherwise. Where the
// region is in effect the audio turns at B by itself, to the sample, and no
// position report has to catch B in time.
//
// A change of the loop is applied on the event loop, together with every other
// change made before then, the latest winning: a marker drag holds the GUI
// thread for one preparation of the region at a time, never for a train of
// them. A new track gets its region at once, before it can start playing.
class LoopRegionKeeper : public QObject {
public:
    explicit LoopRegionKeeper(AudioPlayerService& audio);

    // The region of a loop on a track of the given length (seconds), or none:
    // when the loop is off, the length unknown, A below zero, B beyond the
    // length, or A at or after the loop's end. B below zero ends it at the
    // track's own end.
    static std::optional<LoopBounds> regionFor(const TrackLoop& loop, std::optional<double> lengthSeconds);

    // The loop has changed.
    void follow(const TrackLoop& loop);
    // A new source is about to be set, which drops the region.
    void sourceChanging();
    // The new source is prepared: its loop's region is set now.
    void sourceLoaded(const TrackLoop& loop);
    // Whether the region of the latest loop is the one in effect.
    bool inEffect() const { return _inEffect && _applied == _wanted; }

private:
    std::optional<LoopBounds> regionOf(const TrackLoop& loop) const;
    void apply();

    AudioPlayerService& _audio;
    std::optional<LoopBounds> _wanted;
    std::optional<LoopBounds> _applied;
    bool _inEffect = false;
    bool _pending = false;
    bool _refusalTold = false;  // since the last region that was taken
};

}  // namespace orvanta
