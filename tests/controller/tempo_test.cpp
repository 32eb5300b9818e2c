/*
 * Drives the controller's tempo and pitch requests and checks where they end up. A request is
 * judged in three places: the controller's own tempo value, the calls the audio engine recorded,
 * and the setting that storage holds under the track's key. Recorded calls pile up during a test,
 * so they are cleared before the step whose calls matter. Selecting a track runs the other way,
 * from the stored setting back to the controller and the engine.
 */
#include "controller_fixture.h"

#include <QRegularExpression>

namespace orvanta::test {
namespace {

TEST_F(ControllerTest, TempoWithoutATrackDoesNothing)
{
    controller->setSpeed(0.5);
    controller->changeTempoBy(-5);
    controller->setPitch(3.0);
    controller->changePitchBy(1.0);
    EXPECT_EQ(controller->tempo.value(), TempoSetting{});
    EXPECT_TRUE(audio->calls.isEmpty());
}

// Each request lands on the steps inside the ranges, reaches the engine once and
// is stored for the track's key; one that changes nothing does nothing.
TEST_F(ControllerTest, TempoRequestsAreSteppedAppliedAndStored)
{
    const TrackItemPtr track = loadOneTrack();
    struct Step {
        const char* name;
        std::function<void(PlayerController&)> request;
        TempoSetting expected;
    };
    // The steps share one controller and run in order, so an expected value carries over what came
    // before: "up a semitone" still has the speed 0.25 from "below the range". Values are rounded
    // to hundredths and held at the limits: 0.7349 becomes 0.73, and -20 semitones from -2.46
    // stops at -12.
    const Step steps[] = {
        {"slower by 5 %", [](PlayerController& c) { c.changeTempoBy(-5); }, {0.95, 0.0}},
        {"a speed between steps", [](PlayerController& c) { c.setSpeed(0.7349); }, {0.73, 0.0}},
        {"below the range", [](PlayerController& c) { c.setSpeed(0.1); }, {0.25, 0.0}},
        {"slower at the bottom", [](PlayerController& c) { c.changeTempoBy(-5); }, {0.25, 0.0}},
        {"up a semitone", [](PlayerController& c) { c.changePitchBy(1.0); }, {0.25, 1.0}},
        {"cents", [](PlayerController& c) { c.setPitch(-2.456); }, {0.25, -2.46}},
        {"beyond the octave", [](PlayerController& c) { c.changePitchBy(-20.0); }, {0.25, -12.0}},
        {"back to neutral", [](PlayerController& c) { c.setSpeed(1.0); c.setPitch(0.0); }, {1.0, 0.0}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const TempoSetting before = controller->tempo.value();
        audio->calls.clear();
        step.request(*controller);
        EXPECT_EQ(controller->tempo.value(), step.expected);
        EXPECT_EQ(storage.getTrackTempoIgnoringSlot(track->key), step.expected);
        // "Slower at the bottom" stays at 0.25, so the engine must hear nothing. Otherwise the
        // last call is compared, because "back to neutral" makes two requests and the first still
        // carries the old pitch.
        if (step.expected == before)
            EXPECT_TRUE(audio->calls.isEmpty());
        else
            EXPECT_EQ(audio->calls.last(),
                      QStringLiteral("setTempo %1 %2").arg(step.expected.speed).arg(step.expected.pitch));
    }
}

TEST_F(ControllerTest, EachTrackComesBackWithItsOwnTempo)
{
    fillFolderSlot(1, {"a.mp3", "b.mp3"});
    controller->selectTrack(0, 1);
    controller->setSpeed(0.6);
    controller->setPitch(-3.0);
    controller->selectTrack(1, 1);
    EXPECT_EQ(controller->tempo.value(), TempoSetting{}) << "a track never set plays untouched";
    EXPECT_FALSE(audio->calls.contains(QStringLiteral("setTempo 1 0"))) << "a new source starts untouched anyway";

    // The next day: the same file in another slot finds it too.
    makeController();
    controller->initialize();
    fillFolderSlot(2, {"a.mp3"}, "elsewhere");
    audio->calls.clear();
    controller->selectTrack(0, 2);
    EXPECT_EQ(controller->tempo.value(), (TempoSetting{0.6, -3.0}));
    // indexOf gives -1 without a match, and source + 1 would then point at the first call, so the
    // test stops before that.
    const int source = static_cast<int>(audio->calls.indexOf(QRegularExpression("setSource .*")));
    ASSERT_GE(source, 0);
    EXPECT_EQ(audio->calls.mid(source + 1, 1), QStringList{"setTempo 0.6 -3"}) << "applied once the file is set";
}

TEST_F(ControllerTest, ATempoTheEngineRefusesIsKeptAndTold)
{
    const TrackItemPtr track = loadOneTrack();
    audio->failNext("setTempo", "decoder stalled");
    // The engine's refusal does not roll anything back: 0.8 stays as the controller's value and in
    // storage, and the user gets the engine's text behind the German prefix.
    controller->setSpeed(0.8);
    EXPECT_EQ(controller->errorMessage, QStringLiteral("Tempo konnte nicht geändert werden: decoder stalled"));
    EXPECT_EQ(controller->tempo.value(), (TempoSetting{0.8, 0.0}));
    EXPECT_EQ(storage.getTrackTempoIgnoringSlot(track->key), (TempoSetting{0.8, 0.0}));
}

}  // namespace
}  // namespace orvanta::test
