/*
 * Keeps one yes-or-no choice in a box and reads it back.
 */
#include "services/preferences_box.h"

#include <tarnel/box.h>

#include <string>

namespace orvanta {

namespace {

const std::string kShowWaveformKey = "showWaveform";

}  // namespace

PreferencesBox::PreferencesBox(tarnel::BoxImpl& box) : _box(box) {}

bool PreferencesBox::getShowWaveform() const
{
    const tarnel::Value* value = _box.get(kShowWaveformKey);
    const bool* show = value != nullptr ? value->get<bool>() : nullptr;
    // A missing value and one that is not a bool both leave show null and read as true.
    return show == nullptr || *show;
}

void PreferencesBox::saveShowWaveform(bool show)
{
    _box.put(kShowWaveformKey, show);
}

}  // namespace orvanta
