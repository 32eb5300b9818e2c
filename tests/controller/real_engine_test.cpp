#include "controller_fixture.h"

#include "../audio/audio_test_support.h"
#include "platform/audio/audio_engine.h"
#include "platform/audio/pull_audio_output.h"

#include <QSignalSpy>

#include <algorithm>

namespace orvanta::test {
namespace {

// The controller over the real engine, which plays into a PullAudioOutput: the
// test decides how much audio is heard, the engine's display-frame timer
// reports where playback stands, and time moves with the audio.
class RealEngineTest : public ControllerTest {
public:
    void SetUp() override
    {
        storage.initialize(qstr(dir / "documents"));
        auto pullOutput = std::make_unique<PullAudioOutput>();
        output = pullOutput.get();
        auto component = std::make_unique<AudioEngine>(std::move(pullOutput));
        engine = component.get();
        auto timeSource = std::make_unique<FakeTimeSource>();
        time = timeSource.get();
        makeController(std::move(component), std::move(timeSource));
    }

    // Hears the next frames and moves time on by as much audio.
    std::vector<float> hear(int frames)
    {
        std::vector<float> heard(static_cast<std::size_t>(frames * output->format().channels));
        heard.resize(static_cast<std::size_t>(output->pull(heard) * output->format().channels));
        heardFrames += frames;
        const milliseconds heardTime(heardFrames * 1000 / output->format().sampleRate);
        time->advance(heardTime - advanced);
        advanced = heardTime;
        return heard;
    }

    PullAudioOutput* output = nullptr;
    AudioEngine* engine = nullptr;
    std::int64_t heardFrames = 0;
    milliseconds advanced{0};
};

// The controller keeps the engine's loop region on the loop: the audio turns
// at B to the sample, and the position reports turn back to A with it.
TEST_F(RealEngineTest, LoopTurnsAtBToTheSample)
{
    constexpr int kRate = 44100;
    constexpr int kDisplayFrame = kRate / 60;  // the audio heard between two position reports
    constexpr double kA = 1.01234;
    constexpr double kB = 1.31234;
    constexpr int kPasses = 3;
    const std::int64_t a = std::llround(kA * kRate);
    const std::int64_t b = std::llround(kB * kRate);
    const std::int64_t playStart = (1012 * kRate + 999) / 1000;  // Play moves to A at whole milliseconds
    const std::vector<float> track = decodeAll(chirpPath("wav"));

    dialogs.answer(chirp("wav"));
    controller->pickFiles(1);
    controller->selectTrack(0, 1);
    flush();
    ASSERT_TRUE(controller->duration.value().has_value());
    controller->setPlayFromAAfterTrackChange(true);
    controller->updateLoop(kA, kB, true);
    flush();
    controller->play();
    flush();

    std::vector<float> expected(track.begin() + playStart, track.begin() + b);
    for (int pass = 0; pass < kPasses; ++pass)
        expected.insert(expected.end(), track.begin() + a, track.begin() + b);

    QSignalSpy reports(engine, &AudioComponent::positionChanged);
    QSignalSpy wraps(engine, &AudioComponent::loopWrapped);
    std::vector<float> heard;
    int turns = 0;
    microseconds last = controller->position.value();
    while (heard.size() < expected.size()) {
        const int frames = static_cast<int>(std::min<std::size_t>(kDisplayFrame, expected.size() - heard.size()));
        const std::vector<float> chunk = hear(frames);
        ASSERT_EQ(chunk.size(), static_cast<std::size_t>(frames));
        heard.insert(heard.end(), chunk.begin(), chunk.end());
        ASSERT_TRUE(reports.wait(5000)) << "no position report";
        flush();
        const microseconds now = controller->position.value();
        ASSERT_GE(now, milliseconds(1012));
        ASSERT_LT(now, milliseconds(1313));
        turns += now < last ? 1 : 0;
        last = now;
    }
    EXPECT_TRUE(heard == expected) << "the loop did not repeat A..B sample for sample";
    EXPECT_EQ(turns, kPasses);
    EXPECT_EQ(wraps.size(), kPasses);
    EXPECT_EQ(controller->errorMessage.value_or(""), "");
    EXPECT_EQ(controller->playbackState.value(), AudioPlaybackState::playing);
}

}  // namespace
}  // namespace orvanta::test
