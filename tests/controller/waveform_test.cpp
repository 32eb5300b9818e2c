/*
 * Checks that a loaded track gets its waveform overview, that peaks can be asked for a stretch of
 * it, and that the choice to show the strip is stored. The work runs in the background and its
 * results arrive through the event loop, so the tests wait with qWaitFor for what must come and
 * with a short qWait for what must not.
 */
#include "controller_fixture.h"

#include "musical_signal.h"

#include "float_wav_writer.h"
#include "services/preferences_box.h"

#include <QTest>

namespace orvanta::test {
namespace {

constexpr int kRate = 8000;

class ControllerWaveformTest : public ControllerTest {
public:
    // A folder slot 1 with one real audio file and one stand-in.
    void fillWithMusic()
    {
        // Ten seconds at kRate make 80,000 mono samples, the length the overview must reach below.
        const std::vector<float> samples = musicalSignal(10.0, kRate, 1);
        dir.write("music/b.mp3", "not really audio");
        tool::FloatWavWriter writer(dir / "music" / "a.wav", AudioFormat{kRate, 1});
        writer.write(samples.data(), static_cast<int>(samples.size()));
        writer.finish();
        // The answer has to be waiting before pickDirectory asks for a folder.
        dialogs.answer(qstr(dir / "music"));
        controller->pickDirectory(1);
    }
};

TEST_F(ControllerWaveformTest, ALoadedTrackGetsItsOverviewAndTheNextOneStartsWithout)
{
    fillWithMusic();
    controller->selectTrack(0, 1);
    // The overview may first be null and then incomplete, so both are tested before its end frame
    // is read.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return controller->waveform.value() && controller->waveform.value()->complete(); }, 20'000));
    EXPECT_EQ(controller->waveform.value()->endFrame, 10 * kRate);

    controller->selectTrack(1, 1);
    EXPECT_EQ(controller->waveform.value(), nullptr) << "at once";
    QTest::qWait(50);
    EXPECT_EQ(controller->waveform.value(), nullptr) << "a file without audio has no overview";

    std::vector<PeakSpanPtr> answers;
    // b.mp3 holds no audio, so this request gets no callback at all, not even one with an empty
    // result.
    controller->requestPeaks(0.0, 1.0, 10, [&](PeakSpanPtr peaks) { answers.push_back(peaks); });
    QTest::qWait(50);
    EXPECT_TRUE(answers.empty());
}

TEST_F(ControllerWaveformTest, PeaksOfAStretchComeForTheLoadedTrackOnly)
{
    std::vector<PeakSpanPtr> answers;
    // Asked before a track is loaded, this request must stay unanswered; the count of 1 below
    // shows that it was not saved up for the next track.
    controller->requestPeaks(0.0, 1.0, 10, [&](PeakSpanPtr peaks) { answers.push_back(peaks); });
    fillWithMusic();
    controller->selectTrack(0, 1);
    controller->requestPeaks(2.0, 3.0, 100, [&](PeakSpanPtr peaks) { answers.push_back(peaks); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !answers.empty(); }, 10'000));
    ASSERT_EQ(answers.size(), 1U) << "nothing without a track";
    // The stretch starts at 2.0 s, which is frame 16,000 at 8000 Hz.
    EXPECT_EQ(answers[0]->startFrame, 2 * kRate);
    EXPECT_EQ(answers[0]->columnCount, 100);
}

TEST_F(ControllerWaveformTest, TheStripChoiceIsStoredAndReadAtTheNextStart)
{
    EXPECT_TRUE(controller->showWaveform.value());
    controller->setShowWaveform(false);
    EXPECT_FALSE(controller->showWaveform.value());
    EXPECT_FALSE(storage.preferences().getShowWaveform());
    // The second controller starts from the stored choice, not from the default of true.
    makeController();
    EXPECT_FALSE(controller->showWaveform.value());
}

TEST_F(ControllerWaveformTest, DisposingStopsTheWaveformWork)
{
    fillWithMusic();
    controller->selectTrack(0, 1);
    // Disposal follows the load without a turn of the event loop, so the work is stopped before
    // its result could be delivered.
    controller->dispose();
    QTest::qWait(100);
    EXPECT_EQ(controller->waveform.value(), nullptr) << "nothing arrives after disposal";
    controller->setShowWaveform(false);
    EXPECT_TRUE(storage.preferences().getShowWaveform()) << "a disposed controller stores nothing";
}

}  // namespace
}  // namespace orvanta::test
