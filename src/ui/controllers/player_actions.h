#pragma once

#include <chrono>
#include <optional>

namespace orvanta {

class PlayerController;

// Operations made of the controller's own, shared by the keyboard shortcuts and the
// media-player interface, so that a key and a media key do the same thing. Each one
// only chooses which controller operation to call with what; what that operation then
// does stays the controller's decision. Without a loaded track every one does nothing.
class PlayerActions {
public:
    using microseconds = std::chrono::microseconds;
    using milliseconds = std::chrono::milliseconds;

    // The smallest distance that a nudge leaves between A and B.
    static constexpr milliseconds kMinimumLoopLength{10};

    explicit PlayerActions(PlayerController& controller) : _controller(controller) {}

    bool hasTrack() const;
    bool isPlaying() const;

    // Pauses while playing, plays otherwise.
    void playPause();
    // Plays unless already playing; pauses only while playing.
    void playUnlessPlaying();
    void pauseIfPlaying();

    // Seeks by `delta` from the present position, held within 0 and the track's length.
    void seekBy(microseconds delta);
    // Seeks to loop start A, whether the loop is on or not.
    void seekToLoopStart();
    void toggleLoop();

    // Move loop start A or loop end B by whole milliseconds, stored like every loop
    // change. A stays at 0 or above; B at the end of the track becomes "end of track"
    // (-1); neither passes the other (they keep kMinimumLoopLength apart). B at "end of
    // track" moves only once the track's length is known.
    void nudgeLoopStart(milliseconds delta);
    void nudgeLoopEnd(milliseconds delta);

    // The loaded track's neighbours in its slot's list. Going there loads the track and
    // keeps playing when it played.
    bool canGoNext() const;
    bool canGoPrevious() const;
    void goNext();
    void goPrevious();

private:
    std::optional<int> currentIndex() const;
    std::optional<long long> loopEndMillis() const;
    void goTo(int index);

    PlayerController& _controller;
};

}  // namespace orvanta
