#pragma once

#include "services/audio_playback_state.h"

#include <QLabel>

#include <optional>

namespace orvanta {

// The small icon before the track's title that shows whether it plays, is paused or
// stopped; empty while no track is loaded. Its accessible name says the state in
// German for screen readers.
class PlaybackStateIcon : public QLabel {
    Q_OBJECT

public:
    static constexpr int kSize = 24;

    explicit PlaybackStateIcon(QWidget* parent = nullptr);

    // None: no track loaded.
    void showState(std::optional<AudioPlaybackState> state);
    std::optional<AudioPlaybackState> shownState() const { return state_; }

private:
    std::optional<AudioPlaybackState> state_;
    bool shown_ = false;
};

}  // namespace orvanta
