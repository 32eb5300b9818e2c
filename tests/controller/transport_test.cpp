/*
 * Checks play, pause, stop, seek, volume and the stopwatch against an audio engine that records
 * its calls and can be told to fail. Requests go to the engine at once, while its reports wait
 * until flush() delivers them, so the place of flush() decides what a test sees. The clock is
 * moved by hand through time->advance(), which makes the stopwatch values exact. The failure tests
 * fix what a refused call may still change in the controller.
 */
#include "controller_fixture.h"

#include <functional>

namespace orvanta::test {
namespace {

TEST_F(ControllerTest, PlayWithoutATrackDoesNothing)
{
    // A successful start of play clears an old message, as a later test shows, so the text set
    // here proves that play returns before that point when there is no track.
    controller->errorMessage = QStringLiteral("kept");
    controller->play();
    EXPECT_TRUE(audio->calls.isEmpty());
    EXPECT_EQ(controller->errorMessage, "kept");
}

TEST_F(ControllerTest, PlaybackStateFollowsTheReportsNotTheRequests)
{
    loadOneTrack();
    controller->play();
    // The request alone leaves the state at stopped; the engine's report is still queued and takes
    // effect with flush().
    EXPECT_EQ(controller->playbackState.value(), AudioPlaybackState::stopped);
    flush();
    EXPECT_EQ(controller->playbackState.value(), AudioPlaybackState::playing);
    EXPECT_GE(changes, 1) << "the playing report announces the change";
}

// One refused engine call: operation is the name the engine knows it by, message the German prefix
// that the engine's own text is appended to.
struct FailureCase {
    const char* operation;
    std::function<void(PlayerController&)> call;
    const char* message;
};

class TransportFailureTest : public ControllerTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(TransportFailureTest, FailureBecomesItsMessage)
{
    const FailureCase& c = GetParam();
    loadOneTrack();
    audio->failNext(c.operation, "device went away");
    c.call(*controller);
    EXPECT_EQ(controller->errorMessage, QString::fromUtf8(c.message) + "device went away");
    // Loading leaves the counter at 0, so the failure itself must announce exactly one change.
    EXPECT_EQ(changes, 1);
}

// The operation also names the test. GoogleTest wants such names unique and made of plain letters
// and digits, which a second row for the same operation would break.
INSTANTIATE_TEST_SUITE_P(
    Messages, TransportFailureTest,
    testing::Values(FailureCase{"resume", [](PlayerController& c) { c.play(); }, "Play fehlgeschlagen: "},
                    FailureCase{"pause", [](PlayerController& c) { c.pause(); }, "Pause fehlgeschlagen: "},
                    FailureCase{"stop", [](PlayerController& c) { c.stop(); }, "Stop fehlgeschlagen: "},
                    FailureCase{"seek", [](PlayerController& c) { c.seek(seconds(3)); }, "Seek fehlgeschlagen: "}),
    [](const auto& info) { return std::string(info.param.operation); });

TEST_F(ControllerTest, FailedPlayLeavesItNotPlayedSoTheNextPlayStillMovesToA)
{
    loadOneTrack();
    controller->updateLoop(10.0, 20.0, true);
    controller->play();
    controller->stop();
    audio->failNext("resume", "No audio device");
    controller->play();
    EXPECT_EQ(controller->errorMessage, "Play fehlgeschlagen: No audio device");
    // This drops the calls of the failed play, so the list below shows the next one alone: first
    // the seek to A at 10 s, then resume. Had the failed play counted as played, the seek would be
    // gone.
    audio->calls.clear();
    controller->play();
    EXPECT_EQ(audio->calls, (QStringList{"seek 10000ms", "resume"}));
    EXPECT_FALSE(controller->errorMessage.has_value()) << "a new play clears the message";
}

TEST_F(ControllerTest, FailedStopKeepsPositionStopwatchAndFlags)
{
    loadOneTrack();
    playing();
    time->advance(seconds(2));
    controller->seek(seconds(7));
    audio->failNext("stop", "stuck");
    // The engine refuses, so nothing of a stop may happen: the position stays at the 7 s of the
    // seek and the stopwatch at its 2 s, which the seek left alone.
    controller->stop();
    EXPECT_EQ(controller->position.value(), seconds(7));
    EXPECT_EQ(controller->stopwatchElapsed.value(), seconds(2));
}

TEST_F(ControllerTest, FailedSeekKeepsThePositionButCountsAsMoved)
{
    controller->setPlayFromAAfterTrackChange(true);
    loadOneTrack();
    controller->updateLoop(10.0, 20.0, true);
    audio->failNext("seek", "no");
    // The position stays at 0 because the engine did not move. The attempt still counts as a move
    // by the user, so the play below sends resume without first seeking to A at 10 s.
    controller->seek(seconds(50));
    EXPECT_EQ(controller->position.value(), microseconds{0});
    audio->calls.clear();
    controller->play();
    EXPECT_EQ(audio->calls, QStringList{"resume"});
}

TEST_F(ControllerTest, StopZeroesPositionAndStopwatchAtOnce)
{
    loadOneTrack();
    playing();
    time->advance(seconds(3));
    controller->seek(seconds(40));
    controller->stop();
    // Checked before flush(), so the zeros come from stop itself and not from a later report. The
    // check after flush() makes sure that the late report does not bring the old time back.
    EXPECT_EQ(controller->position.value(), microseconds{0});
    EXPECT_EQ(controller->stopwatchElapsed.value(), microseconds{0});
    EXPECT_NE(controller->currentTrack(), nullptr) << "the track stays loaded";
    flush();
    EXPECT_EQ(controller->stopwatchElapsed.value(), microseconds{0});
}

TEST_F(ControllerTest, StopwatchCountsOnlyPlayingTime)
{
    loadOneTrack();
    playing();
    time->advance(seconds(3));
    controller->pause();
    flush();
    time->advance(seconds(5));
    playing();
    time->advance(seconds(2));
    // 3 s before the pause and 2 s after it make 5 s; the 5 s spent paused are left out.
    EXPECT_EQ(controller->stopwatchElapsed.value(), seconds(5));
}

TEST_F(ControllerTest, StopwatchTicksEveryTwoHundredMilliseconds)
{
    loadOneTrack();
    playing();
    int notes = 0;
    controller->stopwatchElapsed.addListener([&] { ++notes; });
    // One millisecond short of the tick the value still reads 0, so it moves in steps of 200 ms
    // and not with the clock.
    time->advance(milliseconds(199));
    EXPECT_EQ(controller->stopwatchElapsed.value(), microseconds{0});
    time->advance(milliseconds(1));
    EXPECT_EQ(controller->stopwatchElapsed.value(), milliseconds(200));
    controller->pause();
    flush();
    // The pause may notify on its own; resetting here counts just what comes while the stopwatch
    // stands.
    notes = 0;
    time->advance(seconds(1));
    EXPECT_EQ(notes, 0) << "a standing stopwatch notifies nobody";
}

TEST_F(ControllerTest, TrackEndFreezesTheStopwatchUntilStopOrLoad)
{
    loadOneTrack();
    playing();
    time->advance(seconds(4));
    audio->finish(seconds(185));
    flush();
    EXPECT_EQ(controller->stopwatchElapsed.value(), seconds(4));
    time->advance(seconds(3));
    EXPECT_EQ(controller->stopwatchElapsed.value(), seconds(4));

    // Selecting a track loads it anew, which ends the freeze and puts the stopwatch back to 0.
    controller->selectTrack(0, 1);
    EXPECT_EQ(controller->stopwatchElapsed.value(), microseconds{0});
}

TEST_F(ControllerTest, LoopJumpsDoNotInterruptTheStopwatch)
{
    loadOneTrack();
    controller->updateLoop(10.0, 20.0, true);
    playing();
    time->advance(seconds(1));
    // The report at 20 s reaches B and sets off the jump to A. The seconds before and after it add
    // up to 2 without a gap.
    audio->reportPosition(seconds(20));
    flush();
    time->advance(seconds(1));
    EXPECT_EQ(controller->stopwatchElapsed.value(), seconds(2));
}

TEST_F(ControllerTest, SetVolumeSendsAndStoresEveryValue)
{
    loadOneTrack();
    controller->setVolume(0.0);
    EXPECT_EQ(controller->volume.value(), 0.0);
    EXPECT_EQ(audio->calls, QStringList{"setVolume 0"});
    EXPECT_EQ(storage.getVolume(), 0.0);
    // The volume does not go through the general change notice; 0 is sent and stored like another
    // value.
    EXPECT_EQ(changes, 0);
}

TEST_F(ControllerTest, SetVolumeFailureReachesTheCallerWithTheValueAlreadySet)
{
    audio->failNext("setVolume", "mixer gone");
    EXPECT_THROW(controller->setVolume(0.3), AudioError);
    // The value is set before the engine is asked and stored after it agrees, so the exception
    // leaves 0.3 in the controller and the former 1.0 in storage.
    EXPECT_EQ(controller->volume.value(), 0.3);
    EXPECT_EQ(storage.getVolume(), 1.0);
}

}  // namespace
}  // namespace orvanta::test
