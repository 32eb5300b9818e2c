/*
 * Converts tempo settings to stored maps and back, reading with the file-name fallback but saving
 * under the exact key.
 */
#include "services/track_playback_box.h"

namespace orvanta {

TempoSetting TrackPlaybackBox::tempoFor(const QString& trackKey) const
{
    return TempoSetting::fromMap(_maps.mapForFile(trackKey));
}

void TrackPlaybackBox::save(const QString& trackKey, const TempoSetting& tempo)
{
    _maps.put(trackKey, tempo.toMap());
}

}  // namespace orvanta
