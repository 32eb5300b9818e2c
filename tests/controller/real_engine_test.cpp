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

// Where a stretch of heard audio starts in the track; -1 when it is none.
std::int64_t locate(const std::vector<float>& track, const std::vector<float>& heard)
{
    const auto found = std::search(track.begin(), track.end(), heard.begin(), heard.end());
    return found == track.end() ? -1 : found - track.begin();
}

TEST_F(RealEngineTest, LoopKeepsPlaybackBetweenAAndB)
{
    constexpr int kRate = 44100;
    constexpr int kDisplayFrame = kRate / 60;  // the audio heard between two position reports
    constexpr std::int64_t kA = kRate;         // 1.0 s
    constexpr std::int64_t kB = kRate * 13 / 10;  // 1.3 s
    constexpr int kEntriesAtA = 4;  // Play, then three jumps
    const std::vector<float> track = decodeAll(chirpPath("wav"));

    dialogs.answer(chirp("wav"));
    controller->pickFiles(1);
    controller->selectTrack(0, 1);
    flush();
    ASSERT_TRUE(controller->duration.value().has_value());
    controller->setPlayFromAAfterTrackChange(true);
    controller->updateLoop(1.0, 1.3, true);
    controller->play();
    flush();

    QSignalSpy reports(engine, &AudioComponent::positionChanged);
    int entriesAtA = 0;
    std::int64_t expectedStart = -1;
    // Bounded well above the four passes, so a loop that never jumps runs past B.
    for (int step = 0; step < 200 && entriesAtA < kEntriesAtA; ++step) {
        const std::vector<float> heard = hear(kDisplayFrame);
        ASSERT_EQ(heard.size(), static_cast<std::size_t>(kDisplayFrame)) << "step " << step;
        const std::int64_t start = locate(track, heard);
        ASSERT_NE(start, -1) << "heard audio that is no stretch of the track, step " << step;
        if (start != expectedStart) {
            EXPECT_EQ(start, kA) << "playback went on elsewhere than at A, step " << step;
            ++entriesAtA;
        }
        // At a report per display frame the early margin turns playback before B;
        // a report one frame late may let it run on by as much.
        const std::int64_t end = start + kDisplayFrame;
        ASSERT_GE(start, kA) << "step " << step;
        ASSERT_LE(end, kB + kDisplayFrame) << "step " << step;
        expectedStart = end;

        ASSERT_TRUE(reports.wait(5000)) << "no position report, step " << step;
        flush();
    }
    EXPECT_EQ(entriesAtA, kEntriesAtA);
    EXPECT_EQ(controller->errorMessage.value_or(""), "");
    EXPECT_EQ(controller->playbackState.value(), AudioPlaybackState::playing);
}

}  // namespace
}  // namespace orvanta::test
