#pragma once

#include "models/field_value.h"

#include <optional>

namespace orvanta {

// How fast and how high a track plays: speed as a factor of the original tempo
// (0.5 plays half as fast, at the same pitch) and a transposition in semitones
// (at the same speed). 1 and 0 leave the audio untouched.
//
// A plain value, compared by its numbers: the engine takes it across threads,
// and two settings with the same numbers sound the same.
struct TempoSetting {
    static constexpr double kMinSpeed = 0.25;
    static constexpr double kMaxSpeed = 2.0;
    static constexpr double kSpeedStep = 0.01;
    static constexpr double kMaxPitch = 12.0;
    static constexpr double kPitchStep = 0.01;  // one cent

    double speed = 1.0;
    double pitch = 0.0;  // semitones

    bool neutral() const { return speed == 1.0 && pitch == 0.0; }
    // On the steps (1 % of speed, one cent) and inside the ranges; a value
    // that is not a number counts as untouched.
    TempoSetting normalized() const;

    // Entries "speed" and "pitch", both doubles.
    FieldMap toMap() const;
    // None gives the neutral setting. An entry that is missing or no number
    // counts as untouched, one out of range as the nearest end: a damaged
    // entry never keeps a track from playing.
    static TempoSetting fromMap(const std::optional<FieldMap>& map);

    bool operator==(const TempoSetting&) const = default;
};

}  // namespace orvanta
