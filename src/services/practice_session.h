#pragma once

#include "models/pass_gaps.h"
#include "models/practice_settings.h"
#include "models/tempo_setting.h"

#include <optional>

namespace orvanta {

class AudioPlayerService;

// Where a practice run stands: the passes completed since the loop was last set,
// enabled or the track loaded, and the tempo trainer's place in its plan.
struct PracticeProgress {
    int passes = 0;
    // While the trainer runs: the speed of the pass playing now, and its next step
    // (none once the target is reached) with the passes still to complete before it.
    std::optional<double> trainerSpeed;
    std::optional<double> nextTrainerSpeed;
    int passesToNextStep = 0;

    bool operator==(const PracticeProgress&) const = default;
};

// The practice tools' decisions for the loaded track: counts the passes, stops the
// player after N of them, lets the trainer set the playing speed pass by pass, and
// hands the count-in and the rest to the engine. The engine does what is decided
// here to the sample, at the wrap; nothing here is timed.
//
// Every call that reaches the engine lets its failure through; the count and the
// settings are updated first, so a failure costs only the engine's side.
class PracticeSession {
public:
    explicit PracticeSession(AudioPlayerService& audio);

    // A track was loaded with its settings and stored tempo: the count starts at zero
    // and the engine gets the gaps and the playing tempo.
    void begin(const PracticeSettings& settings, const TempoSetting& stored);
    // The user changed the settings; the count stays, the trainer's plan is followed
    // from it.
    void changeSettings(const PracticeSettings& settings, const TempoSetting& stored);
    // The loop was set or enabled: the count starts again, and the trainer with it.
    void restartCount(const TempoSetting& stored);
    // A pass was completed: the engine turned from B back to A.
    void passCompleted(const TempoSetting& stored);
    // Playback started or the position jumped, which withdraws what the engine was
    // told to do at the next wrap: it is told again.
    void renewWrapOrders(const TempoSetting& stored);

    // What the engine plays: the stored tempo, with the trainer's speed while it runs.
    TempoSetting playingTempo(const TempoSetting& stored) const;
    const PracticeSettings& settings() const { return _settings; }
    PracticeProgress progress() const;

private:
    PassGaps gaps() const;

    AudioPlayerService& _audio;
    PracticeSettings _settings;
    int _passes = 0;
};

}  // namespace orvanta
