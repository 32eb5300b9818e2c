#pragma once

#include <QString>

namespace orvanta {

// The coarse playback state the rest of the system sees.
enum class AudioPlaybackState {
    stopped,  // nothing is playing: stopped, finished, released or never started
    playing,
    paused,   // can be resumed where it stands
};

// "AudioPlaybackState." followed by the value's name.
QString toString(AudioPlaybackState state);

}  // namespace orvanta
