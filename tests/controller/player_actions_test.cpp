/*
 * Checks the player's commands in PlayerActions: play and pause, relative seeks, nudged loop
 * points and steps to the next or previous track. The commands decide by the controller's current
 * state, so tests bring that state about, flush so that the engine's reports arrive, and then
 * check the fake engine's calls or the controller's values. Without a loaded track the commands do
 * nothing.
 */
#include "controller_fixture.h"

#include "ui/controllers/player_actions.h"

#include <QFile>

namespace orvanta::test {
namespace {

class PlayerActionsTest : public ControllerTest {
public:
    // Builds a new object at each call, so a sequence of commands cannot lean on anything kept in
    // PlayerActions itself; what it needs has to come from the controller.
    PlayerActions actions() { return PlayerActions(*controller); }
};

// Every nudge from a loop of the 185 s track; b -1 is "end of track".
TEST_F(PlayerActionsTest, NudgesMoveTheLoopPointsByWholeMillisecondsWithinTheTrack)
{
    struct Case {
        const char* name;
        double a, b;
        bool moveA;
        long long deltaMs;
        double wantA, wantB;
    };
    // A step that would make the points meet or cross is dropped, not cut short: 19.995 + 0.010
    // passes B, so A stays. The track's edges do cut: 0.005 - 0.010 gives 0.0. For B, -1 counts as
    // 185, so 10 ms less is 184.99, and 184.95 + 0.100 passes the end and becomes -1.
    const Case cases[] = {
        {"A later", 10.0, 20.0, true, 10, 10.01, 20.0},
        {"A earlier by 100", 10.0, 20.0, true, -100, 9.9, 20.0},
        {"A stops at the start", 0.005, 20.0, true, -10, 0.0, 20.0},
        {"A stays before B", 19.995, 20.0, true, 10, 19.995, 20.0},
        {"A stays before the end of the track", 184.99, -1.0, true, 10, 184.99, -1.0},
        {"B earlier", 10.0, 20.0, false, -10, 10.0, 19.99},
        {"B later by 100", 10.0, 20.0, false, 100, 10.0, 20.1},
        {"B stays after A", 10.0, 10.01, false, -10, 10.0, 10.01},
        {"B at the end moves in from the track's length", 10.0, -1.0, false, -10, 10.0, 184.99},
        {"B reaching the end becomes end of track", 10.0, 184.95, false, 100, 10.0, -1.0},
        {"B at the end stays there", 10.0, -1.0, false, 10, 10.0, -1.0},
        {"steps add up without drift", 0.1, 20.0, true, 10, 0.11, 20.0},
    };
    const TrackItemPtr track = loadOneTrack(seconds(185));
    for (const Case& c : cases) {
        controller->updateLoop(c.a, c.b, true);
        if (c.moveA)
            actions().nudgeLoopStart(milliseconds(c.deltaMs));
        else
            actions().nudgeLoopEnd(milliseconds(c.deltaMs));
        // EXPECT_DOUBLE_EQ allows a difference of four ULPs, since a calculated point need not
        // equal the literal bit by bit.
        EXPECT_DOUBLE_EQ(controller->loop.value()->a, c.wantA) << c.name;
        EXPECT_DOUBLE_EQ(controller->loop.value()->b, c.wantB) << c.name;
        EXPECT_DOUBLE_EQ(storage.getTrackLoopIgnoringSlot(track->key)->b, c.wantB) << c.name << ": stored";
    }
}

TEST_F(PlayerActionsTest, BAtTheEndWaitsForTheTrackLength)
{
    fillFolderSlot(1, {"song.mp3"});
    // Without a length, -1 cannot be turned into a time to subtract from, so the nudge below
    // changes nothing.
    audio->setDurationFor(controller->slotStates().at(1)->tracks.at(0)->path, std::nullopt);
    controller->selectTrack(0, 1);
    flush();
    actions().nudgeLoopEnd(milliseconds(-10));
    EXPECT_EQ(controller->loop.value()->b, -1.0);
}

TEST_F(PlayerActionsTest, WithoutATrackNothingMovesOrPlays)
{
    const TrackLoopPtr before = controller->loop.value();
    PlayerActions none = actions();
    none.playPause();
    none.seekBy(seconds(5));
    none.seekToLoopStart();
    none.toggleLoop();
    none.nudgeLoopStart(milliseconds(10));
    none.nudgeLoopEnd(milliseconds(-10));
    none.goNext();
    flush();
    EXPECT_TRUE(audio->calls.isEmpty()) << audio->calls.join(QLatin1Char(',')).toStdString();
    // Compares the loop objects themselves, so toggling and nudging must not even put an equal
    // loop in place.
    EXPECT_EQ(controller->loop.value(), before);
}

TEST_F(PlayerActionsTest, SeeksStayWithinTheTrack)
{
    struct Case {
        seconds from;
        seconds by;
        const char* want;
    };
    // 3 - 5 would be -2 s and is held at 0; 183 + 5 would be 188 s and is held at the length, 185.
    const Case cases[] = {
        {seconds(30), seconds(5), "seek 35000ms"},
        {seconds(30), seconds(-5), "seek 25000ms"},
        {seconds(3), seconds(-5), "seek 0ms"},
        {seconds(183), seconds(5), "seek 185000ms"},
    };
    loadOneTrack(seconds(185));
    for (const Case& c : cases) {
        controller->seek(c.from);
        flush();
        audio->calls.clear();
        actions().seekBy(c.by);
        EXPECT_EQ(audio->calls, QStringList{QString::fromLatin1(c.want)});
    }
}

TEST_F(PlayerActionsTest, PlayPauseFollowsTheReportedState)
{
    loadOneTrack();
    // Each flush lets the engine's state report reach the controller, and the next command decides
    // by it. Of the five commands two do nothing: pausing when paused and playing when playing.
    actions().playPause();
    flush();
    actions().playPause();
    flush();
    actions().pauseIfPlaying();
    actions().playUnlessPlaying();
    flush();
    actions().playUnlessPlaying();
    flush();
    EXPECT_EQ(audio->calls, (QStringList{"resume", "pause", "resume"}));
}

TEST_F(PlayerActionsTest, NextAndPreviousWalkTheLoadedTracksSlotAndKeepPlaying)
{
    fillFolderSlot(2, {"a.mp3", "b.mp3", "c.mp3"});
    EXPECT_FALSE(actions().canGoNext()) << "nothing loaded";
    controller->selectTrack(0, 2);
    flush();
    EXPECT_TRUE(actions().canGoNext());
    EXPECT_FALSE(actions().canGoPrevious());

    actions().goNext();  // stopped: loads only
    flush();
    EXPECT_EQ(controller->currentTrack()->name, QStringLiteral("b.mp3"));
    EXPECT_EQ(controller->playbackState.value(), AudioPlaybackState::stopped);

    playing();
    actions().goNext();
    flush();
    EXPECT_EQ(controller->currentTrack()->name, QStringLiteral("c.mp3"));
    EXPECT_EQ(controller->slotStates().at(2)->selectedIndex, 2);
    EXPECT_EQ(controller->playbackState.value(), AudioPlaybackState::playing);
    EXPECT_FALSE(actions().canGoNext());
    // At the last track the step does not wrap round to a.mp3.
    actions().goNext();
    EXPECT_EQ(controller->currentTrack()->name, QStringLiteral("c.mp3"));

    actions().goPrevious();
    flush();
    EXPECT_EQ(controller->currentTrack()->name, QStringLiteral("b.mp3"));
}

TEST_F(PlayerActionsTest, AMissingNextTrackKeepsItsMessage)
{
    const QString folder = fillFolderSlot(1, {"a.mp3", "b.mp3"});
    controller->selectTrack(0, 1);
    flush();
    playing();
    // Removed after the slot was filled, so the slot still lists it and goNext tries to load it.
    // The track before was playing, and going on to play must not wipe the message.
    QFile::remove(folder + QStringLiteral("/b.mp3"));
    actions().goNext();
    flush();
    ASSERT_TRUE(controller->errorMessage.has_value());
    EXPECT_TRUE(controller->errorMessage->contains(QStringLiteral("Datei nicht gefunden"))) << controller->errorMessage->toStdString();
}

}  // namespace
}  // namespace orvanta::test
