/*
 * Gives playback states their text form; the switch names each enumerator, and a value outside
 * them yields a null QString.
 */
#include "services/audio_playback_state.h"

namespace orvanta {

QString toString(AudioPlaybackState state)
{
    switch (state) {
    case AudioPlaybackState::stopped:
        return QStringLiteral("AudioPlaybackState.stopped");
    case AudioPlaybackState::playing:
        return QStringLiteral("AudioPlaybackState.playing");
    case AudioPlaybackState::paused:
        return QStringLiteral("AudioPlaybackState.paused");
    }
    return {};
}

}  // namespace orvanta
