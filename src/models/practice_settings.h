#pragma once

#include "models/field_value.h"

#include <optional>

namespace orvanta {

// How the user practises one track's loop: stop after a number of passes, the tempo
// trainer, a count-in before the loop and a rest between passes. Each tool keeps its
// values while it is switched off, so switching it on again brings them back.
//
// A plain value, compared by its numbers.
struct PracticeSettings {
    static constexpr int kMaxPasses = 99;
    static constexpr double kMinTrainerSpeed = 0.25;
    static constexpr double kMaxTrainerSpeed = 2.0;
    static constexpr double kMaxTrainerStep = 0.5;
    static constexpr int kMinCountInClicks = 1;
    static constexpr int kMaxCountInClicks = 8;
    static constexpr double kMinCountInBpm = 20.0;
    static constexpr double kMaxCountInBpm = 400.0;
    static constexpr double kMaxRestSeconds = 10.0;

    // Stop after this many passes (pass N ends at B, the player waits at A).
    bool stopAfterEnabled = false;
    int stopAfterPasses = 5;

    // The trainer's speeds are factors of the original tempo, like TempoSetting's;
    // the step is added every `trainerEveryPasses` passes until the target is reached.
    bool trainerEnabled = false;
    double trainerStartSpeed = 0.6;
    double trainerStep = 0.05;
    int trainerEveryPasses = 2;
    double trainerTargetSpeed = 1.0;

    // Clicks at the recording's BPM (so they slow down with the speed).
    bool countInEnabled = false;
    int countInClicks = 4;
    double countInBpm = 120.0;
    bool countInEveryPass = false;

    // Silence at every wrap; 0 is no rest.
    double restSeconds = 0.0;

    // Inside the ranges and on their steps (1 % for speeds, a tenth of a second and of
    // a BPM); a value that is not a number counts as the default.
    PracticeSettings normalized() const;

    // Entries in the order of the fields above; whole numbers as integers.
    FieldMap toMap() const;
    // None gives the defaults. An entry that is missing or of another kind counts as
    // its default, one out of range as the nearest end: a damaged entry costs only itself.
    static PracticeSettings fromMap(const std::optional<FieldMap>& map);

    bool operator==(const PracticeSettings&) const = default;
};

}  // namespace orvanta
