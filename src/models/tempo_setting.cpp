/*
 * Rounds and limits a track's speed and pitch, and converts them to and from a map. Loaded values
 * go through normalized(), while toMap() writes the fields unchanged.
 */
#include "models/tempo_setting.h"

#include <algorithm>
#include <cmath>

namespace orvanta {
namespace {

const QString kSpeedEntry = QStringLiteral("speed");
const QString kPitchEntry = QStringLiteral("pitch");

// A speed of 1.004 is 100.4 steps, rounds to 100 and returns exactly 1.0, so the setting counts as
// neutral. NaN and infinity give the fallback before any rounding.
double onStep(double value, double step, double low, double high, double fallback)
{
    if (!std::isfinite(value))
        return fallback;
    const double stepped = std::round(value / step) * step;
    // Rounding away the last bits keeps 0.75 equal to 0.75, so neutral() and
    // == compare what the user set.
    const double tidy = std::round(stepped * 1e6) / 1e6;
    return std::clamp(tidy, low, high) + 0.0;  // + 0.0 turns -0 into 0
}

double numberOr(const FieldMap& map, const QString& key, double absent)
{
    const FieldValue* value = findField(map, key);
    return value != nullptr && value->isNumber() ? value->toDouble() : absent;
}

}  // namespace

TempoSetting TempoSetting::normalized() const
{
    return {onStep(speed, kSpeedStep, kMinSpeed, kMaxSpeed, 1.0), onStep(pitch, kPitchStep, -kMaxPitch, kMaxPitch, 0.0)};
}

FieldMap TempoSetting::toMap() const
{
    return {{kSpeedEntry, speed}, {kPitchEntry, pitch}};
}

TempoSetting TempoSetting::fromMap(const std::optional<FieldMap>& map)
{
    if (!map)
        return {};
    // numberOr checks only the kind; normalizing afterwards handles range and non-finite values.
    return TempoSetting{numberOr(*map, kSpeedEntry, 1.0), numberOr(*map, kPitchEntry, 0.0)}.normalized();
}

}  // namespace orvanta
