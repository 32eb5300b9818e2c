// The practice tools as the controller runs them over the engine: the pass counter,
// stop after N passes, the tempo trainer, the count-in and rest handed to the engine,
// and the stopwatch that waits out the gaps.
#include "controller_fixture.h"


#include <functional>

namespace orvanta::test {
namespace {

class PracticeToolsTest : public ControllerTest {
public:
    // The loaded track with a loop of 10..20 s on, playing.
    TrackItemPtr loopPlaying(const PracticeSettings& settings = {})
    {
        const TrackItemPtr track = loadOneTrack();
        controller->updateLoop(10.0, 20.0, true);
        controller->setPracticeSettings(settings);
        playing();
        audio->calls.clear();
        return track;
    }

    // The engine turns from B back to A, as many times as asked.
    void passes(int count)
    {
        for (int i = 0; i < count; ++i) {
            audio->wrap();
            flush();
        }
    }

    int passCount() const { return controller->practiceProgress.value().passes; }

    static PracticeSettings trainer(double start, double step, int every, double target)
    {
        PracticeSettings settings;
        settings.trainerEnabled = true;
        settings.trainerStartSpeed = start;
        settings.trainerStep = step;
        settings.trainerEveryPasses = every;
        settings.trainerTargetSpeed = target;
        return settings;
    }

    QStringList tempoCalls() const { return audio->calls.filter(QStringLiteral("setTempo")); }
};

TEST_F(PracticeToolsTest, PassesCountFromTheLastLoopChangeEnablingOrTrackLoad)
{
    loopPlaying();
    passes(3);
    EXPECT_EQ(passCount(), 3);

    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"A set", [&] { controller->updateLoop(11.0); }},
        {"B set", [&] { controller->updateLoop(std::nullopt, 21.0); }},
        {"loop enabled", [&] {
             controller->updateLoop(std::nullopt, std::nullopt, false);
             controller->updateLoop(std::nullopt, std::nullopt, true);
         }},
        {"track loaded", [&] {
             controller->selectTrack(0, 1);
             flush();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        passes(2);
        ASSERT_GT(passCount(), 0);
        c.change();
        EXPECT_EQ(passCount(), 0);
    }

    // Pausing, seeking and playing on keep the count.
    passes(2);
    controller->pause();
    flush();
    controller->seek(seconds(15));
    playing();
    EXPECT_EQ(passCount(), 2);
}

TEST_F(PracticeToolsTest, StopAfterNPassesPausesAtTheEndOfPassNAndAgainNPassesLater)
{
    PracticeSettings settings;
    settings.stopAfterEnabled = true;
    settings.stopAfterPasses = 3;
    loopPlaying(settings);

    passes(1);
    EXPECT_FALSE(audio->pausingAtNextWrap()) << "pass 2 plays on";
    passes(1);
    EXPECT_TRUE(audio->pausingAtNextWrap()) << "pass 3 is the last";
    passes(1);
    EXPECT_EQ(passCount(), 3);
    EXPECT_EQ(controller->playbackState.value(), AudioPlaybackState::paused);
    EXPECT_EQ(controller->position.value(), seconds(10)) << "the player waits at A";
    EXPECT_FALSE(audio->pausingAtNextWrap());

    // Played on, the next stop comes after three more passes.
    playing();
    passes(2);
    EXPECT_TRUE(audio->pausingAtNextWrap());
    // A seek withdraws the engine's order; the controller gives it again.
    controller->seek(seconds(12));
    EXPECT_TRUE(audio->pausingAtNextWrap());

    settings.stopAfterEnabled = false;
    controller->setPracticeSettings(settings);
    EXPECT_FALSE(audio->pausingAtNextWrap()) << "switched off while pass 6 plays";
}

TEST_F(PracticeToolsTest, TheTrainerChangesTheSpeedAtTheWrapOfTheRightPassUpToItsTarget)
{
    storage.saveTrackTempo(QStringLiteral("fs:1:song.mp3"), {0.9, -2.0});
    loadOneTrack();
    controller->updateLoop(10.0, 20.0, true);
    playing();
    audio->calls.clear();

    // From 60 % by 15 % every two passes up to 100 %.
    controller->setPracticeSettings(trainer(0.6, 0.15, 2, 1.0));
    EXPECT_EQ(tempoCalls(), (QStringList{"setTempo 0.6 -2"})) << "the trainer starts at once, the pitch stays";
    EXPECT_EQ(controller->practiceProgress.value().trainerSpeed, 0.6);
    EXPECT_EQ(controller->practiceProgress.value().nextTrainerSpeed, 0.75);
    EXPECT_EQ(controller->practiceProgress.value().passesToNextStep, 2);

    struct Step {
        int passes;  // completed
        QStringList asked;  // of the engine, by the wrap that completed the last of them
    };
    const Step steps[] = {
        {1, {"setTempoAtNextWrap 0.75 -2"}},  // pass 2 is the last at 60 %
        {2, {}},
        {3, {"setTempoAtNextWrap 0.9 -2"}},
        {4, {}},
        {5, {"setTempoAtNextWrap 1 -2"}},  // not 1.05: the target is the end
        {6, {}},
        {9, {}},
    };
    int done = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.passes);
        audio->calls.clear();
        passes(step.passes - done);
        done = step.passes;
        EXPECT_EQ(tempoCalls(), step.asked);
    }
    EXPECT_EQ(controller->practiceProgress.value().trainerSpeed, 1.0);
    EXPECT_EQ(controller->practiceProgress.value().nextTrainerSpeed, std::nullopt);

    // The stored tempo is the track's own throughout; switched off, it plays again.
    EXPECT_EQ(storage.getTrackTempoIgnoringSlot(QStringLiteral("fs:1:song.mp3")), (TempoSetting{0.9, -2.0}));
    audio->calls.clear();
    PracticeSettings off = controller->practiceSettings.value();
    off.trainerEnabled = false;
    controller->setPracticeSettings(off);
    EXPECT_EQ(tempoCalls(), (QStringList{"setTempo 0.9 -2"}));
    EXPECT_EQ(controller->practiceProgress.value().trainerSpeed, std::nullopt);
}

TEST_F(PracticeToolsTest, WhileTheTrainerRunsTheSpeedIsItsAndAPitchChangeKeepsItsSpeed)
{
    loopPlaying(trainer(0.6, 0.05, 1, 0.8));
    passes(2);  // now at 70 %, 75 % asked for the next wrap
    audio->calls.clear();

    controller->changeTempoBy(5);
    controller->setSpeed(1.5);
    EXPECT_TRUE(tempoCalls().isEmpty());
    EXPECT_EQ(controller->tempo.value().speed, 1.0) << "the stored speed is left alone";

    controller->changePitchBy(1.0);
    EXPECT_EQ(tempoCalls(), (QStringList{"setTempo 0.7 1", "setTempoAtNextWrap 0.75 1"}));

    // A new loop starts the trainer again.
    audio->calls.clear();
    controller->updateLoop(12.0);
    EXPECT_EQ(tempoCalls(), (QStringList{"setTempo 0.6 1", "setTempoAtNextWrap 0.65 1"}));
}

TEST_F(PracticeToolsTest, SettingsAreRememberedPerTrackAndComeBackWithIt)
{
    fillFolderSlot(1, {"etude.mp3", "walzer.mp3"});
    controller->selectTrack(0, 1);
    flush();
    PracticeSettings etude;
    etude.countInEnabled = true;
    etude.countInClicks = 3;
    etude.countInBpm = 96.0;
    etude.restSeconds = 2.5;
    controller->setPracticeSettings(etude);
    EXPECT_EQ(audio->passGaps(), (PassGaps{3, 96.0, false, 2.5}));

    controller->selectTrack(1, 1);
    flush();
    EXPECT_EQ(controller->practiceSettings.value(), PracticeSettings{});
    EXPECT_EQ(audio->passGaps(), PassGaps{}) << "no count-in and no rest on the other track";

    makeController();
    controller->initialize();
    controller->selectTrack(0, 1);
    flush();
    EXPECT_EQ(controller->practiceSettings.value(), etude.normalized());
    EXPECT_EQ(audio->passGaps(), (PassGaps{3, 96.0, false, 2.5}));
}

TEST_F(PracticeToolsTest, WithoutATrackOrWithAFailingBoxNothingChanges)
{
    PracticeSettings wanted;
    wanted.restSeconds = 3.0;
    controller->setPracticeSettings(wanted);
    EXPECT_EQ(controller->practiceSettings.value(), PracticeSettings{});
    EXPECT_TRUE(audio->passGapsCalls.isEmpty());

    loadOneTrack();
    audio->passGapsCalls.clear();
    store.box("practicesettings").close();
    controller->setPracticeSettings(wanted);
    EXPECT_EQ(controller->errorMessage, QStringLiteral("Übungseinstellungen konnten nicht gespeichert werden: "
                                                       "TarnelError: Box has already been closed."));
    EXPECT_EQ(controller->practiceSettings.value(), PracticeSettings{});
    EXPECT_TRUE(audio->passGapsCalls.isEmpty());
}

// Neither a count-in nor a rest is practice time.
TEST_F(PracticeToolsTest, TheStopwatchWaitsOutTheCountInAndTheRest)
{
    PracticeSettings settings;
    settings.countInEnabled = true;
    settings.restSeconds = 2.0;
    loadOneTrack();
    controller->updateLoop(10.0, 20.0, true);
    controller->setPracticeSettings(settings);

    // The count-in may be heard before the playing state arrives.
    audio->hearGap(PassGap::countIn);
    playing();
    time->advance(seconds(2));
    EXPECT_EQ(controller->passGap.value(), PassGap::countIn);
    audio->hearGap(PassGap::none);
    flush();
    time->advance(seconds(10));
    audio->wrap();
    audio->hearGap(PassGap::rest);
    flush();
    time->advance(seconds(2));
    audio->hearGap(PassGap::none);
    flush();
    time->advance(seconds(3));
    controller->pause();
    flush();
    EXPECT_EQ(controller->stopwatchElapsed.value(), seconds(13));
}

}  // namespace
}  // namespace orvanta::test
