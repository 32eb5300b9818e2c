/*
 * Checks the speeds TempoTrainer plans from the practice settings. Both speedAfter() and
 * nextStep() take the number of completed passes, so 0 stands for the first pass. The step is
 * given as a positive size, its direction follows from the target lying above or below the start,
 * and the last step is shortened to land on the target.
 */
#include "models/tempo_trainer.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace orvanta {
namespace {

PracticeSettings plan(double start, double step, int every, double target)
{
    PracticeSettings settings;
    settings.trainerStartSpeed = start;
    settings.trainerStep = step;
    settings.trainerEveryPasses = every;
    settings.trainerTargetSpeed = target;
    return settings;
}

// The speed of each pass, from the first on, and the next step as seen after each
// number of completed passes.
TEST(TempoTrainer, StepsEverySoManyPassesAndStopsAtTheTarget)
{
    struct Case {
        const char* what;
        PracticeSettings settings;
        std::vector<double> speeds;  // of passes 1, 2, 3, ...
    };
    const Case cases[] = {
        {"60 to 100 by 5 every 2", plan(0.6, 0.05, 2, 1.0), {0.6, 0.6, 0.65, 0.65, 0.7, 0.7}},
        {"a step past the target ends on it", plan(0.6, 0.15, 1, 0.8), {0.6, 0.75, 0.8, 0.8}},
        {"a target below the start slows down", plan(1.0, 0.1, 1, 0.8), {1.0, 0.9, 0.8, 0.8}},
        {"start at the target stays", plan(0.9, 0.05, 1, 0.9), {0.9, 0.9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TempoTrainer trainer(c.settings);
        // With a step of 0.05 every 2 passes, 0 and 1 completed passes give 0.6 and 2 give 0.65.
        // The comparison is exact, so rounding errors that add up over the steps would fail.
        for (std::size_t pass = 0; pass < c.speeds.size(); ++pass)
            EXPECT_EQ(trainer.speedAfter(static_cast<int>(pass)), c.speeds[pass]) << "pass " << pass + 1;
    }
}

TEST(TempoTrainer, TheNextStepSaysWhenAndToWhat)
{
    const TempoTrainer trainer(plan(0.6, 0.2, 3, 0.9));
    struct Case {
        int completed;
        std::optional<double> speed;
        int afterPasses;
    };
    // Steps come after 3 and 6 passes. After 2 passes one is left until 0.8; after 3 the next step
    // would reach 1.0 and is cut to 0.9; after 6 the target is reached and no step is left, so the
    // last 0 is not compared.
    for (const Case& c : {Case{0, 0.8, 3}, Case{2, 0.8, 1}, Case{3, 0.9, 3}, Case{6, std::nullopt, 0}}) {
        SCOPED_TRACE(c.completed);
        const std::optional<TempoTrainer::Step> step = trainer.nextStep(c.completed);
        // Has to stop the test on a mismatch, because the block below dereferences c.speed
        // whenever there is a step.
        ASSERT_EQ(step.has_value(), c.speed.has_value());
        if (step) {
            EXPECT_EQ(step->speed, *c.speed);
            EXPECT_EQ(step->afterPasses, c.afterPasses);
        }
    }
}

}  // namespace
}  // namespace orvanta
