/*
 * Checks that the region held by the fake engine follows the controller's loop, and that position
 * reports still send playback back to A where the region does not. A loop change queues the
 * region's update, so tests flush before reading it, while a load sets the region before it
 * returns. A region needs 0 <= A < B, with B no greater than the known track length or -1 for its
 * end; other loops give none. If the engine refuses a region, the jump 20 ms before B takes over
 * until one is taken.
 */
#include "controller_fixture.h"

#include <functional>

namespace orvanta::test {
namespace {

// The controller keeps the engine's gapless loop region on the loop; the fake
// holds the region the way the engine does (setSource drops it).
class LoopRegionTest : public ControllerTest {
public:
    // The files must be in the slot before startCase, whose new controller restores them in
    // initialize(). Tests therefore begin with a.mp3 loaded and the region 10..20 held.
    void SetUp() override
    {
        ControllerTest::SetUp();
        fillFolderSlot(1, {"a.mp3", "b.mp3"});
        startCase();
    }

    // A new controller whose slot 1 holds a.mp3 (185 s, loaded, with its loop
    // 10..B on) and b.mp3 (120 s, with its loop 2..3 on). `refused`: the engine
    // refuses the region of a.mp3's loop.
    void startCase(double b = 20.0, bool refused = false)
    {
        makeController();
        controller->initialize();
        const TrackList& tracks = controller->slotStates().at(1)->tracks;
        // Lengths, loops and the refusal all have to be in place before selectTrack, because the
        // load reads the loop and sets its region at once.
        audio->setDurationFor(tracks.at(0)->path, seconds(185));
        audio->setDurationFor(tracks.at(1)->path, seconds(120));
        storage.saveTrackLoop("fs:1:a.mp3", *TrackLoop::make(10.0, b, true));
        storage.saveTrackLoop("fs:1:b.mp3", *TrackLoop::make(2.0, 3.0, true));
        if (refused)
            audio->failNext("setLoopRegion", "cannot decode there");
        controller->selectTrack(0, 1);
        flush();
        // The load has already set a region; without emptying both records its calls would spoil
        // the counts in the tests.
        audio->calls.clear();
        audio->loopRegionCalls.clear();
    }

    // The region the engine holds once the queued work has run.
    QString region()
    {
        flush();
        return FakeAudioComponent::describe(audio->loopRegion());
    }

    // Whether a position report makes the controller jump back to A.
    bool jumpsOn(microseconds report)
    {
        // Takes a seek to any place as a jump, so it works whatever A is; a caller that cares
        // about the target reads audio->calls afterwards.
        audio->calls.clear();
        audio->reportPosition(report);
        flush();
        return audio->calls.join(',').contains("seek");
    }
};

struct LoopChange {
    const char* name;
    std::function<void(LoopRegionTest&)> change;
    QString region;  // what the engine holds afterwards
};

TEST_F(LoopRegionTest, TheRegionFollowsEveryKindOfLoopChange)
{
    // Points given to updateLoop keep their decimals, while those set from the current position
    // are rounded to tenths: 7.31234 stays, 12.345 becomes 12.3. B may equal the length, 185, but
    // 185.5 gives none.
    const LoopChange changes[] = {
        {"A typed", [](LoopRegionTest& t) { t.controller->updateLoop(12.5); }, "12.5..20"},
        {"B marker dragged", [](LoopRegionTest& t) { t.controller->updateLoop(std::nullopt, 30.25); }, "10..30.25"},
        {"A tapped at an arbitrary point", [](LoopRegionTest& t) { t.controller->updateLoop(7.31234); },
         "7.31234..20"},
        {"Set A = current",
         [](LoopRegionTest& t) {
             t.controller->position.set(microseconds(12'345'000));
             t.controller->setLoopPointAFromCurrent();
         },
         "12.3..20"},
        {"Set B = current",
         [](LoopRegionTest& t) {
             t.controller->position.set(microseconds(15'570'000));
             t.controller->setLoopPointBFromCurrent();
         },
         "10..15.6"},
        {"Set B = current at the end of the track",
         [](LoopRegionTest& t) {
             // 184.8 s is 200 ms from the end, within the 300 ms that snap B to -1, so the region
             // reads 10..end and not 10..184.8.
             t.controller->position.set(microseconds(184'800'000));
             t.controller->setLoopPointBFromCurrent();
         },
         "10..end"},
        {"B at the end of the track", [](LoopRegionTest& t) { t.controller->updateLoop(std::nullopt, -1.0); },
         "10..end"},
        {"B exactly the track's length", [](LoopRegionTest& t) { t.controller->updateLoop(std::nullopt, 185.0); },
         "10..185"},
        {"B beyond the track's length", [](LoopRegionTest& t) { t.controller->updateLoop(std::nullopt, 185.5); },
         "none"},
        {"A equal to B", [](LoopRegionTest& t) { t.controller->updateLoop(20.0); }, "none"},
        {"A after B", [](LoopRegionTest& t) { t.controller->updateLoop(25.0); }, "none"},
        {"A below zero", [](LoopRegionTest& t) { t.controller->updateLoop(-0.5); }, "none"},
        {"A past the end of a loop to the end", [](LoopRegionTest& t) { t.controller->updateLoop(190.0, -1.0); },
         "none"},
        {"loop switched off", [](LoopRegionTest& t) { t.controller->updateLoop(std::nullopt, std::nullopt, false); },
         "none"},
        {"loop switched off and on again",
         [](LoopRegionTest& t) {
             t.controller->updateLoop(std::nullopt, std::nullopt, false);
             // Without this flush the two changes could be merged into one update, and the
             // switching off would not reach the engine.
             t.flush();
             t.controller->updateLoop(std::nullopt, std::nullopt, true);
         },
         "10..20"},
        {"import re-reads the loop",
         [](LoopRegionTest& t) {
             t.dialogs.answer(qstr(t.dir.write(
                 "in.json", R"({"format": "tessilo.loopdb", "version": 1, "loops": [)"
                            R"({"trackKey": "fs:1:a.mp3", "a": 4.5, "b": 9.0, "enabled": true}]})")));
             t.controller->importLoops(false, false);
         },
         "4.5..9"},
        {"another track loaded with its loop", [](LoopRegionTest& t) { t.controller->selectTrack(1, 1); }, "2..3"},
        {"the track loaded again", [](LoopRegionTest& t) { t.controller->activateSelectedTrack(1); }, "10..20"},
        {"a track loaded whose length is not reported",
         [](LoopRegionTest& t) {
             // b.mp3 has a stored loop 2..3, but while its length is unknown the engine gets no
             // region.
             t.audio->setDurationFor(t.controller->slotStates().at(1)->tracks.at(1)->path, std::nullopt);
             t.controller->selectTrack(1, 1);
         },
         "none"},
    };
    for (const LoopChange& c : changes) {
        startCase();
        ASSERT_EQ(region(), "10..20");
        c.change(*this);
        EXPECT_EQ(region(), c.region) << c.name;
    }
}

// Before the load returns, so that a track started at once plays in its loop
// from the first moment.
TEST_F(LoopRegionTest, OnALoadTheRegionIsSetAtOnceAfterTheSource)
{
    // No flush before the first check: the region must be there when selectTrack returns. After
    // the flush the record still holds a single call, so no queued update repeats it.
    controller->selectTrack(1, 1);
    EXPECT_EQ(FakeAudioComponent::describe(audio->loopRegion()), "2..3") << "setSource drops the region it finds";
    flush();
    EXPECT_EQ(audio->loopRegionCalls, QStringList{"2..3"}) << "and nothing sets it again";
}

TEST_F(LoopRegionTest, ADragIsOneUpdateWithTheLatestLoop)
{
    // Forty changes with no flush between them end at 20.0 + 40 * 0.25 = 30.0. Quarters are exact
    // in binary, so the stored B can be compared exactly.
    for (int step = 1; step <= 40; ++step)
        controller->updateLoop(std::nullopt, 20.0 + step * 0.25);
    flush();
    EXPECT_EQ(audio->loopRegionCalls, QStringList{"10..30"});
    EXPECT_EQ(storage.getTrackLoop("fs:1:a.mp3")->b, 30.0) << "every step is still stored";
}

struct JumpCase {
    const char* name;
    double b;
    bool refused;  // the engine refuses the region: the jump of old takes over
    microseconds report;
    bool jumps;
};

TEST_F(LoopRegionTest, WhereThePositionReportsStillJump)
{
    // With a region held, reports act only from B on: 19.999 plays on, 20.000 jumps. For a loop to
    // the end the mark lies just past the length: 185.000 plays on, 185.001 jumps. After a refusal
    // the 20 ms margin counts in both: 19.980 and 184.980 jump, 19.979 does not.
    const JumpCase cases[] = {
        {"region: the last 20 ms before B play on", 20.0, false, microseconds(19'980'000), false},
        {"region: the last millisecond before B plays on", 20.0, false, microseconds(19'999'000), false},
        {"region: at B", 20.0, false, microseconds(20'000'000), true},
        {"region: past B (a seek)", 20.0, false, seconds(30), true},
        {"refused: 20 ms before B", 20.0, true, microseconds(19'980'000), true},
        {"refused: 21 ms before B", 20.0, true, microseconds(19'979'000), false},
        {"region to the end: its last 20 ms play on", -1.0, false, microseconds(184'980'000), false},
        {"region to the end: the track's last millisecond plays on", -1.0, false, seconds(185), false},
        {"region to the end: past the end", -1.0, false, microseconds(185'001'000), true},
        {"refused to the end: 20 ms before the end", -1.0, true, microseconds(184'980'000), true},
        {"no region, B beyond the length: the end", 200.0, false, seconds(185), false},
    };
    for (const JumpCase& c : cases) {
        // googletest allows one stderr capture at a time, so each is closed before the next row
        // opens its own.
        testing::internal::CaptureStderr();
        startCase(c.b, c.refused);
        testing::internal::GetCapturedStderr();
        playing();
        EXPECT_EQ(jumpsOn(c.report), c.jumps) << c.name;
        if (c.jumps) {
            EXPECT_EQ(audio->calls.filter("seek"), QStringList{"seek 10000ms"}) << c.name;
        }
    }
}

TEST_F(LoopRegionTest, ARefusalIsOneLineOnStderrAndTheJumpTakesOverUntilTheNextRegionIsTaken)
{
    audio->failNext("setLoopRegion", "The start of the loop could not be decoded");
    testing::internal::CaptureStderr();
    controller->updateLoop(11.0);
    flush();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "orvanta: the loop jumps back at B instead of turning there gaplessly: "
              "The start of the loop could not be decoded\n");
    EXPECT_FALSE(controller->errorMessage.has_value());
    // A refusal also takes away the earlier region: 10..20 is gone, not left in force.
    EXPECT_EQ(region(), "none");
    playing();
    EXPECT_TRUE(jumpsOn(microseconds(19'985'000))) << "the early margin is back";
    // Lets the 60 ms settling time of the jump run out; otherwise the report that must not jump at
    // 13..20 below could be ignored for the wrong reason.
    time->advance(milliseconds(100));

    audio->failNext("setLoopRegion", "still not");
    testing::internal::CaptureStderr();
    controller->updateLoop(12.0);
    flush();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "told once until a region is taken";

    // This region is taken. That ends the early margin, so 19.985 plays on, and it makes the next
    // refusal print a line again.
    controller->updateLoop(13.0);
    EXPECT_EQ(region(), "13..20");
    EXPECT_FALSE(jumpsOn(microseconds(19'985'000)));

    audio->failNext("setLoopRegion", "again");
    testing::internal::CaptureStderr();
    controller->updateLoop(14.0);
    flush();
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
}

// The audio turns at B by itself: the reports run from B back to A with it,
// nothing seeks, and the stopwatch counts on.
TEST_F(LoopRegionTest, APassTurnsWithoutASeekAndThePositionFollows)
{
    playing();
    time->advance(seconds(2));
    audio->reportPosition(microseconds(19'990'000));
    // The fake's own turn at B. The next report is earlier than the last, 10.006 after 19.990, and
    // must be taken as it is.
    audio->wrap();
    audio->reportPosition(microseconds(10'006'000));
    flush();
    EXPECT_EQ(audio->calls.filter("seek"), QStringList{});
    EXPECT_EQ(controller->position.value(), microseconds(10'006'000));
    time->advance(seconds(1));
    EXPECT_EQ(controller->stopwatchElapsed.value(), seconds(3));
}

}  // namespace
}  // namespace orvanta::test
