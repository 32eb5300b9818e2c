/*
 * Computes a pass's speed directly from the number of completed passes, keeping no running state,
 * so calls may come in any order.
 */
#include "models/tempo_trainer.h"

#include <algorithm>
#include <cmath>

namespace orvanta {

TempoTrainer::TempoTrainer(const PracticeSettings& settings)
{
    // Normalizing guarantees at least one pass per step, which the divisions below need.
    const PracticeSettings tidy = settings.normalized();
    _start = tidy.trainerStartSpeed;
    _step = tidy.trainerStep;
    _every = tidy.trainerEveryPasses;
    _target = tidy.trainerTargetSpeed;
}

double TempoTrainer::speedAfter(int completedPasses) const
{
    const int steps = std::max(completedPasses, 0) / _every;
    const double distance = std::abs(_target - _start);
    // Capping at the distance shortens the last step instead of overshooting.
    const double moved = std::min(steps * _step, distance);
    const double speed = _target >= _start ? _start + moved : _start - moved;
    // On the speed's 1 % grid, so that 0.6 + 3 × 0.05 is exactly 0.75.
    return std::round(speed * 100.0) / 100.0;
}

std::optional<TempoTrainer::Step> TempoTrainer::nextStep(int completedPasses) const
{
    const int now = std::max(completedPasses, 0);
    const double current = speedAfter(now);
    // Exact comparison works because both values are rounded to hundredths.
    if (current == _target)
        return std::nullopt;
    // With the default settings, 5 completed passes give (5 / 2 + 1) * 2 = 6: speed 0.75, one pass
    // away.
    const int stepAt = (now / _every + 1) * _every;
    return Step{speedAfter(stepAt), stepAt - now};
}

}  // namespace orvanta
