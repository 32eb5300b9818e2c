#pragma once

#include "models/practice_settings.h"

#include <optional>

namespace orvanta {

// The tempo trainer's plan: the speed of each pass of a loop, from the start speed
// towards the target by one step every so many completed passes, never past the
// target (a target below the start slows down the same way).
class TempoTrainer {
public:
    struct Step {
        double speed;
        int afterPasses;  // completed passes from now until it applies
    };

    explicit TempoTrainer(const PracticeSettings& settings);

    // The speed of the pass that follows `completedPasses` completed passes.
    double speedAfter(int completedPasses) const;
    // The next change of speed after `completedPasses`; none once the target is reached.
    std::optional<Step> nextStep(int completedPasses) const;

private:
    double _start;
    double _step;
    int _every;
    double _target;
};

}  // namespace orvanta
