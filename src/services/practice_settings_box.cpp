/*
 * Converts practice settings to and from the field map that the track-keyed box stores under each
 * track key.
 */
#include "services/practice_settings_box.h"

namespace orvanta {

PracticeSettings PracticeSettingsBox::settingsFor(const QString& trackKey) const
{
    return PracticeSettings::fromMap(_maps.mapForFile(trackKey));
}

void PracticeSettingsBox::save(const QString& trackKey, const PracticeSettings& settings)
{
    _maps.put(trackKey, settings.toMap());
}

}  // namespace orvanta
