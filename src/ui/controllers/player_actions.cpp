/*
 * Turns a key press or a media-player request into a controller call, working out targets from the
 * controller's observable values and keeping no state of its own. Nudges count in whole
 * milliseconds: a loop end is converted from seconds, moved within limits by one shared helper and
 * handed to updateLoop() only if it changed. Going to a neighbour finds the loaded track by key in
 * its slot's list, has the controller load the one beside it and resumes play if the old one was
 * playing.
 */
#include "ui/controllers/player_actions.h"

#include "ui/controllers/player_controller.h"

#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {

using std::chrono::duration_cast;

long long toMillis(double seconds)
{
    // Rounding instead of truncating keeps a product such as 4349.9999 at 4350, so repeated nudges
    // do not lose a millisecond each time.
    return std::llround(seconds * 1000.0);
}

double toSeconds(long long millis)
{
    return static_cast<double>(millis) / 1000.0;
}

// The nudged value held within [low, high]; a value already outside stays where it is
// rather than jump the other way.
long long nudged(long long current, long long delta, long long low, long long high)
{
    // With low 0, a step of -10 from 5 gives -5, which is held at 0. With low 20, a step of -1
    // from 12 is held at 20, and the outer min then keeps 12.
    const long long moved = current + delta;
    if (delta < 0)
        return std::min(current, std::max(moved, low));
    return std::max(current, std::min(moved, high));
}

}  // namespace

bool PlayerActions::hasTrack() const
{
    return _controller.currentTrack() != nullptr;
}

bool PlayerActions::isPlaying() const
{
    return _controller.playbackState.value() == AudioPlaybackState::playing;
}

void PlayerActions::playPause()
{
    if (isPlaying())
        _controller.pause();
    else
        _controller.play();
}

void PlayerActions::playUnlessPlaying()
{
    if (!isPlaying())
        _controller.play();
}

void PlayerActions::pauseIfPlaying()
{
    if (isPlaying())
        _controller.pause();
}

void PlayerActions::seekBy(microseconds delta)
{
    if (!hasTrack())
        return;
    // Until the length is known only the lower limit applies.
    microseconds target = std::max(microseconds{0}, _controller.position.value() + delta);
    if (const std::optional<microseconds>& length = _controller.duration.value())
        target = std::min(target, *length);
    _controller.seek(target);
}

void PlayerActions::seekToLoopStart()
{
    if (!hasTrack())
        return;
    _controller.seek(duration_cast<microseconds>(milliseconds{toMillis(_controller.loop.value()->a)}));
}

void PlayerActions::toggleLoop()
{
    if (!hasTrack())
        return;
    _controller.updateLoop(std::nullopt, std::nullopt, !_controller.loop.value()->enabled);
}

std::optional<long long> PlayerActions::loopEndMillis() const
{
    const double b = _controller.loop.value()->b;
    if (b >= 0)
        return toMillis(b);
    if (const std::optional<microseconds>& length = _controller.duration.value())
        return duration_cast<milliseconds>(*length).count();
    return std::nullopt;
}

void PlayerActions::nudgeLoopStart(milliseconds delta)
{
    if (!hasTrack())
        return;
    const long long a = toMillis(_controller.loop.value()->a);
    const std::optional<long long> end = loopEndMillis();
    // With an unknown end the limit equals the wanted place and holds nothing back. With A at
    // 4985, the end at 5000 and a step of +10, high is 4990 and A stops there; from 4995 A stays
    // and nothing is stored.
    const long long high = end ? *end - kMinimumLoopLength.count() : a + delta.count();
    const long long moved = nudged(a, delta.count(), 0, high);
    if (moved != a)
        _controller.updateLoop(toSeconds(moved));
}

void PlayerActions::nudgeLoopEnd(milliseconds delta)
{
    const std::optional<long long> end = loopEndMillis();
    if (!hasTrack() || !end)
        return;
    const long long low = toMillis(_controller.loop.value()->a) + kMinimumLoopLength.count();
    const std::optional<microseconds>& length = _controller.duration.value();
    // With a length of 180000 and B at 179995, a step of +10 ends at 180000 and is stored as -1.
    // From -1 a step of -10 starts at 180000 and stores 179.99.
    const long long high = length ? duration_cast<milliseconds>(*length).count() : *end + delta.count();
    const long long moved = nudged(*end, delta.count(), low, high);
    if (moved == *end)
        return;
    // Reaching the track's end means "end of track", as on the seek bar.
    const bool atTheEnd = length && moved >= duration_cast<milliseconds>(*length).count();
    _controller.updateLoop(std::nullopt, atTheEnd ? -1.0 : toSeconds(moved));
}

std::optional<int> PlayerActions::currentIndex() const
{
    const TrackItemPtr& track = _controller.currentTrack();
    if (!track)
        return std::nullopt;
    const TrackList& tracks = _controller.slotStates().at(track->slot)->tracks;
    // A reload may have dropped the loaded track from the list; then there is no index and neither
    // neighbour can be reached.
    for (qsizetype i = 0; i < tracks.size(); ++i) {
        if (tracks[i]->key == track->key)
            return static_cast<int>(i);
    }
    return std::nullopt;
}

bool PlayerActions::canGoNext() const
{
    const std::optional<int> index = currentIndex();
    return index && *index + 1 < _controller.slotStates().at(_controller.currentTrack()->slot)->tracks.size();
}

bool PlayerActions::canGoPrevious() const
{
    const std::optional<int> index = currentIndex();
    return index && *index > 0;
}

void PlayerActions::goNext()
{
    if (canGoNext())
        goTo(*currentIndex() + 1);
}

void PlayerActions::goPrevious()
{
    if (canGoPrevious())
        goTo(*currentIndex() - 1);
}

void PlayerActions::goTo(int index)
{
    // State and track are read before selectTrack(), which may replace both. A missing file leaves
    // the old track in place, and a later failure sets errorMessage; play is not called in either
    // case.
    const bool wasPlaying = isPlaying();
    const TrackItemPtr before = _controller.currentTrack();
    _controller.selectTrack(index, before->slot);
    // A track that failed to load keeps its message; play would clear it.
    if (wasPlaying && _controller.currentTrack() != before && !_controller.errorMessage)
        _controller.play();
}

}  // namespace orvanta
