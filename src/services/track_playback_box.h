#pragma once

#include "models/tempo_setting.h"
#include "services/track_keyed_box.h"

namespace orvanta {

// The "trackplayback" box: the speed and pitch of each track key, as the map
// {"speed": factor, "pitch": semitones}; long keys as TrackKeyedBox keeps them.
class TrackPlaybackBox {
public:
    explicit TrackPlaybackBox(tarnel::BoxImpl& box) : _maps(box) {}

    // The setting of this key or, failing that, of the same file under another key;
    // neutral when neither was ever set.
    TempoSetting tempoFor(const QString& trackKey) const;
    void save(const QString& trackKey, const TempoSetting& tempo);

private:
    TrackKeyedBox _maps;
};

}  // namespace orvanta
