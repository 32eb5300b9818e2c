#pragma once

#include "models/practice_settings.h"
#include "services/track_keyed_box.h"

namespace orvanta {

// The "practicesettings" box: the practice tools' settings of each track key, as the
// map of PracticeSettings; long keys as TrackKeyedBox keeps them.
class PracticeSettingsBox {
public:
    explicit PracticeSettingsBox(tarnel::BoxImpl& box) : _maps(box) {}

    // The settings of this key or, failing that, of the same file under another key;
    // the defaults when neither was ever saved.
    PracticeSettings settingsFor(const QString& trackKey) const;
    // Throws the store's error; the box is then as it was.
    void save(const QString& trackKey, const PracticeSettings& settings);

private:
    TrackKeyedBox _maps;
};

}  // namespace orvanta
