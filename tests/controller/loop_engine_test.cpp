/*
 * Checks how position reports make the controller loop when the engine holds no gapless region,
 * where Play starts, and how loop points are rounded and stored. The tests report a position to
 * the fake engine, flush the queued work and read the calls the engine recorded; emptying that
 * record first ties a call to its cause. Time is moved by hand, which makes the 60 ms settling
 * time after a jump exact.
 */
#include "controller_fixture.h"

#include <cmath>
#include <functional>

namespace orvanta::test {
namespace {

TEST(LoopQuantization, RoundsToTenthsWithHalvesAwayFromZero)
{
    // As a double, 12.35 lies slightly below its decimal value, yet it must give 12.4. Rounding
    // the scaled value does this: 12.35 * 10 comes out as 123.5, which rounds to 124.
    const std::pair<double, double> cases[] = {
        {12.345, 12.3}, {12.35, 12.4}, {0.05, 0.1}, {0.04, 0.0}, {-0.04, 0.0},
        {184.69, 184.7}, {-1.25, -1.3}, {0.0, 0.0}, {7.0, 7.0},
    };
    for (const auto& [seconds, expected] : cases) {
        const double quantized = PlayerController::_quantizeSeconds(seconds);
        EXPECT_EQ(quantized, expected) << seconds;
        // -0.0 == 0.0 holds, so the comparison above cannot tell them apart; for -0.04 only the
        // sign bit shows a negative zero.
        EXPECT_FALSE(std::signbit(quantized) && quantized == 0.0) << "zero is exactly 0.0 for " << seconds;
    }
}

class LoopEngineTest : public ControllerTest {
public:
    // A track of the given length, loaded and playing, with the loop switched on.
    // The engine refuses the loop region, so the jump at B is what loops: it is
    // the fallback, and what still turns a position at or beyond B.
    TrackItemPtr loopedTrack(double a, double b, microseconds length = seconds(185))
    {
        const TrackItemPtr track = loadOneTrack(length);
        // Armed after the load, so that the refusal meets the region of this loop. A refusal
        // prints to stderr, and the capture stays open until playing() is through to keep that
        // line out of the test output.
        audio->failNext("setLoopRegion", "refused");
        testing::internal::CaptureStderr();
        controller->updateLoop(a, b, true);
        playing();
        testing::internal::GetCapturedStderr();
        audio->calls.clear();
        return track;
    }

    bool reportAndSeeIfJumped(microseconds position)
    {
        // Emptied first, so the answer belongs to this report alone. The text compared below is
        // fixed to 10 s, so the helper fits only loops whose A is 10.0.
        audio->calls.clear();
        audio->reportPosition(position);
        flush();
        return audio->calls.contains("seek 10000ms");
    }
};

TEST_F(LoopEngineTest, WithoutTheRegionJumpsTwentyMillisecondsBeforeB)
{
    loopedTrack(10.0, 20.0);
    EXPECT_FALSE(reportAndSeeIfJumped(microseconds(19'979'000)));
    EXPECT_TRUE(reportAndSeeIfJumped(microseconds(19'980'000)));
    EXPECT_EQ(controller->position.value(), seconds(10));
}

TEST_F(LoopEngineTest, WithoutTheRegionTheEndOfTrackIsTheDurationWhenBIsNegative)
{
    loopedTrack(10.0, -1.0);
    // The length takes the place of B: 185.000 - 0.020 = 184.980 s. This report is one microsecond
    // short and must not be rounded up to the mark.
    EXPECT_FALSE(reportAndSeeIfJumped(microseconds(184'979'999)));
    EXPECT_TRUE(reportAndSeeIfJumped(microseconds(184'980'000)));
}

TEST_F(LoopEngineTest, LoopsThatNeverJump)
{
    struct Case {
        const char* name;
        double a;
        double b;
        bool enabled;
        microseconds report;
    };
    // Each report lies at or beyond B or the end of the track, so only the rule named in the row
    // holds the jump back.
    const Case cases[] = {
        {"B beyond the end", 10.0, 200.0, true, seconds(185)},
        {"B equals A", 10.0, 10.0, true, seconds(12)},
        {"B before A", 10.0, 5.0, true, seconds(12)},
        {"loop switched off", 10.0, 20.0, false, seconds(21)},
    };
    for (const Case& c : cases) {
        loadOneTrack();
        controller->updateLoop(c.a, c.b, c.enabled);
        playing();
        audio->calls.clear();
        audio->reportPosition(c.report);
        flush();
        // Joining the calls finds a seek to any position; QStringList::contains would match only a
        // whole entry.
        EXPECT_FALSE(audio->calls.join(",").contains("seek")) << c.name;
    }
}

TEST_F(LoopEngineTest, NoJumpBeforeTheDurationIsKnown)
{
    fillFolderSlot(1, {"song.mp3"});
    audio->setDurationFor(controller->slotStates().at(1)->tracks.at(0)->path, std::nullopt);
    controller->selectTrack(0, 1);
    controller->updateLoop(10.0, 20.0, true);
    audio->reportPosition(seconds(25));
    flush();
    EXPECT_FALSE(audio->calls.join(",").contains("seek"));
}

TEST_F(LoopEngineTest, NoSecondJumpWhileSettling)
{
    loopedTrack(10.0, 20.0);
    audio->reportPosition(microseconds(19'990'000));
    audio->reportPosition(microseconds(19'995'000));  // taken before the jump took effect
    flush();
    EXPECT_EQ(audio->calls.count("seek 10000ms"), 1);

    // The settling time runs from the jump: after 0 and 59 ms a report near B is ignored, at 60 ms
    // it jumps again. Ignored reports do not start the time anew.
    EXPECT_FALSE(reportAndSeeIfJumped(microseconds(19'990'000)));
    time->advance(milliseconds(59));
    EXPECT_FALSE(reportAndSeeIfJumped(microseconds(19'990'000)));
    time->advance(milliseconds(1));
    EXPECT_TRUE(reportAndSeeIfJumped(microseconds(19'990'000)));
}

TEST_F(LoopEngineTest, FailedJumpStillSettlesSilently)
{
    loopedTrack(10.0, 20.0);
    audio->failNext("seek", "seek failed");
    audio->reportPosition(seconds(20));
    flush();
    // The position goes to A and the settling time begins although the engine refused the seek.
    // The next report after 60 ms tries again.
    EXPECT_EQ(controller->position.value(), seconds(10));
    EXPECT_FALSE(controller->errorMessage.has_value());
    time->advance(milliseconds(60));
    EXPECT_TRUE(reportAndSeeIfJumped(seconds(20)));
}

TEST_F(LoopEngineTest, UserSeekPastBJumpsBackAtOnce)
{
    loopedTrack(10.0, 20.0);
    controller->seek(seconds(30));
    flush();
    EXPECT_EQ(audio->calls, (QStringList{"seek 30000ms", "seek 10000ms"}));
}

TEST_F(LoopEngineTest, JumpIsNotAManualSeek)
{
    loopedTrack(10.0, 20.0);
    audio->reportPosition(seconds(20));
    flush();
    controller->stop();
    audio->calls.clear();
    controller->play();
    EXPECT_EQ(audio->calls, (QStringList{"seek 10000ms", "resume"}));
}

// One row of the table for where Play starts: `before` runs between loading the track and the Play
// under test. The name becomes part of the test's name, so it must be unique and hold only
// letters, digits and underscores.
struct PlayCase {
    const char* name;
    bool optionOn;
    double a;
    std::function<void(LoopEngineTest&)> before;
    bool seeksToA;
};

class PlayDecisionTest : public LoopEngineTest, public testing::WithParamInterface<PlayCase> {};

TEST_P(PlayDecisionTest, PlayMovesToAOnlyWhenItShould)
{
    const PlayCase& c = GetParam();
    controller->setPlayFromAAfterTrackChange(c.optionOn);
    loadOneTrack();
    controller->updateLoop(c.a, 20.0, true);
    c.before(*this);
    flush();
    audio->calls.clear();
    controller->play();
    const bool sought = audio->calls.join(",").contains("seek");
    EXPECT_EQ(sought, c.seeksToA);
    if (c.seeksToA) {
        // A reaches the engine in whole milliseconds, rounded: 12.3456 s is 12345.6 ms and gives
        // "seek 12346ms". The seek has to come before the resume.
        EXPECT_EQ(audio->calls.first(), QStringLiteral("seek %1ms").arg(std::llround(c.a * 1000)));
    }
    EXPECT_EQ(audio->calls.last(), "resume");
}

// For rows without a step of their own; calling an empty std::function would throw.
void nothing(LoopEngineTest&) {}

// Stop makes the next Play start at A whatever the option says; the option adds the first Play
// after a load. After a pause, a user's seek or the end of the track Play does not go to A, and
// neither does it when A is 0.
INSTANTIATE_TEST_SUITE_P(
    Table, PlayDecisionTest,
    testing::Values(
        PlayCase{"justLoadedOptionOff", false, 10.0, nothing, false},
        PlayCase{"justLoadedOptionOn", true, 10.0, nothing, true},
        PlayCase{"afterStopOptionOff", false, 10.0,
                 [](LoopEngineTest& t) {
                     t.controller->play();
                     t.controller->stop();
                 },
                 true},
        PlayCase{"afterStopOptionOn", true, 10.0,
                 [](LoopEngineTest& t) {
                     t.controller->play();
                     t.controller->stop();
                 },
                 true},
        PlayCase{"afterPause", true, 10.0,
                 [](LoopEngineTest& t) {
                     t.controller->play();
                     t.controller->pause();
                 },
                 false},
        PlayCase{"afterUserSeek", true, 10.0, [](LoopEngineTest& t) { t.controller->seek(seconds(12)); }, false},
        PlayCase{"afterUserSeekThenStop", false, 10.0,
                 [](LoopEngineTest& t) {
                     t.controller->seek(seconds(12));
                     t.controller->stop();
                 },
                 true},
        PlayCase{"afterTrackEnded", true, 10.0,
                 [](LoopEngineTest& t) {
                     t.controller->play();
                     t.audio->finish(seconds(185));
                 },
                 false},
        PlayCase{"aAtZero", true, 0.0,
                 [](LoopEngineTest& t) {
                     t.controller->play();
                     t.controller->stop();
                 },
                 false},
        PlayCase{"aRoundsToTheMillisecond", true, 12.3456, nothing, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoopEngineTest, DisabledLoopNeverMovesPlayToA)
{
    loadOneTrack();
    controller->updateLoop(10.0, 20.0, false);
    controller->play();
    controller->stop();
    audio->calls.clear();
    controller->play();
    EXPECT_EQ(audio->calls, QStringList{"resume"});
}

TEST_F(LoopEngineTest, FailedSeekBeforePlayIsReportedAndPlayGoesOn)
{
    controller->setPlayFromAAfterTrackChange(true);
    loadOneTrack();
    controller->updateLoop(10.0, 20.0, true);
    // Unlike a failed automatic jump, this failure is shown to the user, and Play must still reach
    // the resume.
    audio->failNext("seek", "busy");
    controller->play();
    EXPECT_EQ(controller->errorMessage, "Seek fehlgeschlagen: busy");
    EXPECT_EQ(audio->calls.last(), "resume");
}

TEST_F(LoopEngineTest, SetFromCurrentQuantizesAndSnapsBToTheEnd)
{
    struct Case {
        microseconds position;
        std::optional<microseconds> duration;
        double expectedB;
    };
    // B snaps to the end (-1) when the position lies within 300 ms of the duration on either side.
    // That is decided before rounding: 184.690 and 184.700 both round to 184.7, but they lie 310
    // and 300 ms from 185, so only the second snaps. Past the end, 185.300 snaps and 185.301 gives
    // 185.3. Without a duration nothing snaps, and 184.75 becomes 184.8.
    const Case cases[] = {
        {microseconds(184'750'000), seconds(185), -1.0},
        {microseconds(184'690'000), seconds(185), 184.7},
        {microseconds(184'700'000), seconds(185), -1.0},
        {microseconds(185'300'000), seconds(185), -1.0},
        {microseconds(185'301'000), seconds(185), 185.3},
        {microseconds(184'750'000), std::nullopt, 184.8},
        {microseconds(184'750'999), seconds(185), -1.0},
    };
    for (const Case& c : cases) {
        controller->duration.set(c.duration);
        controller->position.set(c.position);
        controller->setLoopPointBFromCurrent();
        EXPECT_EQ(controller->loop.value()->b, c.expectedB) << c.position.count();
    }
}

TEST_F(LoopEngineTest, SetAFromCurrentTruncatesToMillisecondsThenQuantizes)
{
    // 12.349999 s tells cutting from rounding: cut to 12.349 it gives 12.3, whereas rounded to
    // 12.350 it would give 12.4.
    const std::pair<microseconds, double> cases[] = {
        {microseconds(40'000), 0.0}, {microseconds(12'345'999), 12.3}, {microseconds(12'349'999), 12.3},
        {microseconds(12'350'000), 12.4}, {microseconds(50'000), 0.1},
    };
    for (const auto& [position, expected] : cases) {
        controller->position.set(position);
        controller->setLoopPointAFromCurrent();
        EXPECT_EQ(controller->loop.value()->a, expected) << position.count();
    }
}

TEST_F(LoopEngineTest, EveryLoopChangeIsStoredUnderTheCurrentTrack)
{
    const TrackItemPtr track = loadOneTrack();
    const TrackLoopPtr before = controller->loop.value();
    // std::nullopt leaves a value as it is: A stays here, and B stays at 30.0 in the next call.
    // Each change shows a new loop object.
    controller->updateLoop(std::nullopt, 30.0);
    EXPECT_NE(controller->loop.value(), before);
    EXPECT_EQ(changes, 1);
    controller->updateLoop(2.0, std::nullopt, true);
    const TrackLoopPtr stored = storage.getTrackLoop(track->key);
    EXPECT_EQ(stored->a, 2.0);
    EXPECT_EQ(stored->b, 30.0);
    EXPECT_TRUE(stored->enabled);
}

TEST_F(LoopEngineTest, WithoutATrackTheLoopChangesButIsNotStored)
{
    controller->updateLoop(4.0);
    EXPECT_EQ(controller->loop.value()->a, 4.0);
    EXPECT_TRUE(storage.getAllTrackLoops().empty());
}

TEST_F(LoopEngineTest, ReversedLoopsAreStoredAsEntered)
{
    const TrackItemPtr track = loadOneTrack();
    controller->updateLoop(20.0, 10.0, true);
    EXPECT_EQ(storage.getTrackLoop(track->key)->a, 20.0);
    EXPECT_EQ(storage.getTrackLoop(track->key)->b, 10.0);
}

TEST_F(LoopEngineTest, OptionIsStoredAndAnnounced)
{
    controller->setPlayFromAAfterTrackChange(true);
    EXPECT_TRUE(storage.getPlayFromAAfterTrackChange());
    EXPECT_EQ(changes, 1);
}

}  // namespace
}  // namespace orvanta::test
