/*
 * Checks speed and pitch at three levels: WAVs rendered by the command-line tool, a PlaybackStream
 * rendered by hand, and the engine. Input signals are generated, written to a temp folder as float
 * WAVs and read back through the decoder, so untouched playback can be compared with the generated
 * samples bit for bit. StreamRig keeps what it renders, so one output frame number finds both the
 * sound in its buffer and the track position from the stream's cursor. The stream tests change
 * tempo, loop and position between renders, never during one.
 */
#include "platform/audio/playback_stream.h"
#include "float_wav_writer.h"
#include "engine_rig.h"
#include "signal_measures.h"
#include "audio_test_support.h"
#include "temp_dir.h"
#include "tool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace orvanta {
namespace {

using namespace std::chrono_literals;

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr std::int64_t kTenMilliseconds = kRate / 100;

// The samples must be interleaved for kChannels, as the writer is given a count of frames and not
// of samples. The file is finished before its path goes to a reader.
std::filesystem::path writeSignal(const test::TempDir& folder, const char* name, const std::vector<float>& samples)
{
    const auto path = folder / name;
    tool::FloatWavWriter writer(path, {kRate, kChannels});
    writer.write(samples.data(), static_cast<int>(samples.size() / kChannels));
    writer.finish();
    return path;
}

QString text(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

// A stream on a file, rendered by hand as an output would; what it rendered is kept.
struct StreamRig {
    explicit StreamRig(const std::filesystem::path& path, const TempoSetting& tempo = {})
        : stream(std::make_unique<AudioDecoder>(path), tempo)
    {
        stream.setRunning(true);
    }

    void render(std::int64_t frames)
    {
        // Taken before the resize, and as an index, because growing the vector may move its
        // storage.
        const std::size_t at = played.size();
        played.resize(at + static_cast<std::size_t>(frames) * kChannels);
        stream.render(played.data() + at, static_cast<int>(frames), Pacing::waitForAudio);
    }
    std::int64_t rendered() const { return static_cast<std::int64_t>(played.size()) / kChannels; }
    std::vector<float> mono() const { return test::firstChannel(played, kChannels); }
    // Takes an output frame counted from the rig's first render, across seeks and tempo changes.
    // The tests ask about frames rendered long before, so they rely on the cursor reaching back
    // that far.
    double positionAt(std::int64_t frame) const { return static_cast<double>(stream.cursor(frame).position); }

    PlaybackStream stream;
    std::vector<float> played;
};

TEST(TempoRender, SpeedKeepsThePitchAndPitchKeepsTheLength)
{
    // What the 1.5 s tone of 440 Hz should become: half speed doubles the length to 3 s, and 12
    // semitones up double the frequency to 880 Hz.
    struct Case {
        const char* speed;
        const char* pitch;
        double hertz;
        double seconds;
    };
    const Case cases[] = {{"50", "0", 440.0, 3.0}, {"100", "12", 880.0, 1.5}};
    const test::TempDir folder;
    const auto tone = writeSignal(folder, "tone.wav", test::sine(440.0, 3 * kRate / 2, kRate, kChannels));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.speed) + " %, " + c.pitch + " semitones");
        const auto out = folder / "out.wav";
        ASSERT_EQ(test::renderWithTool({text(tone), text(out), "--speed", c.speed, "--pitch", c.pitch}), 0);
        const std::vector<float> mono = test::firstChannel(test::decodeAll(out), kChannels);
        EXPECT_NEAR(static_cast<double>(mono.size()), c.seconds * kRate, kTenMilliseconds);
        // The middle half only, since the tone starts and stops at the edges and is not steady
        // there.
        const std::span<const float> middle(mono.data() + mono.size() / 4, mono.size() / 2);
        EXPECT_NEAR(test::centsBetween(test::frequencyOf(middle, kRate), c.hertz), 0.0, 1.0);
    }
}

TEST(TempoRender, ALoopAtThreeQuartersSpeedPlaysEveryPassWithoutADip)
{
    const test::TempDir folder;
    // A click 0.1 s into the loop 0.5 .. 1.0 s marks every pass.
    const auto input = writeSignal(folder, "clicks.wav", test::clicks({26460}, 2 * kRate, kRate, kChannels));
    const auto out = folder / "out.wav";
    // --seconds counts output and not track time: 3 s at 75 % cover 2.25 s of track, loop passes
    // included.
    ASSERT_EQ(test::renderWithTool({text(input), text(out), "--loop", "0.5", "1.0", "--speed", "75", "--seconds", "3"}), 0);
    const std::vector<float> mono = test::firstChannel(test::decodeAll(out), kChannels);
    ASSERT_EQ(mono.size(), 3u * kRate);
    // Once on the way in (at 0.8 s), then once a pass of 0.5 s / 0.75.
    const auto onsets = test::clickOnsets(mono, kRate / 10);
    // The click at 0.6 s of track is heard at 0.6 / 0.75 = 0.8 s, then about 1.47, 2.13 and 2.8 s;
    // a fifth would come after the end.
    ASSERT_EQ(onsets.size(), 4u) << testing::PrintToString(onsets);
    EXPECT_NEAR(onsets[0], 0.8 * kRate, kTenMilliseconds);
    for (std::size_t i = 1; i < onsets.size(); ++i)
        EXPECT_NEAR(onsets[i] - onsets[i - 1], 0.5 / 0.75 * kRate, kTenMilliseconds) << "pass " << i;
    EXPECT_LT(test::deepestDipDb(mono, kRate), 6.0);
}

TEST(TempoRender, OutOfRangeTempoIsMisuse)
{
    const QStringList misuses[] = {
        {"in.wav", "out.wav", "--speed", "24"},  {"in.wav", "out.wav", "--speed", "201"},
        {"in.wav", "out.wav", "--speed", "fast"}, {"in.wav", "out.wav", "--pitch", "-12.5"},
        {"in.wav", "out.wav", "--pitch"},
    };
    for (const QStringList& arguments : misuses) {
        std::ostringstream out;
        std::ostringstream err;
        // No test here writes in.wav, so status 2 instead of 1 also shows that the arguments are
        // refused before the input matters.
        EXPECT_EQ(tool::runTool(QStringList{"render"} + arguments, out, err), 2) << arguments.join(' ').toStdString();
    }
}

// The cursor at each heard click names the click's track time, at any speed,
// from a seek on and across loop wraps.
TEST(TempoPlayback, ClicksAreReportedAtTheirTrackTime)
{
    const test::TempDir folder;
    // The click at 30000 lies before the loop and is heard once; the other three lie inside it and
    // are heard in each pass.
    const std::vector<std::int64_t> clicks{30000, 45000, 60000, 75000};
    const auto input = writeSignal(folder, "clicks.wav", test::clicks(clicks, 2 * kRate, kRate, kChannels));
    for (const double speed : {0.5, 0.75, 1.5}) {
        SCOPED_TRACE(speed);
        StreamRig rig(input, {speed, 0.0});
        rig.stream.setLoopRegion({40000, 80000, true});
        rig.stream.seek(25000);
        // From the seek target through three passes of the loop.
        const auto frames = static_cast<std::int64_t>((80000 - 25000 + 2 * 40000) / speed);
        // The stretch is 55000 + 80000 = 135000 track frames, which makes 270000 output frames at
        // half speed.
        rig.render(frames);
        const auto onsets = test::clickOnsets(rig.mono(), kRate / 20);
        ASSERT_EQ(onsets.size(), 4u + 2 * 3) << testing::PrintToString(onsets);
        for (const std::int64_t onset : onsets) {
            const double position = rig.positionAt(onset);
            double nearest = 1e9;
            for (const std::int64_t click : clicks)
                nearest = std::min(nearest, std::abs(position - static_cast<double>(click)));
            // The clicks are 15000 track frames apart, so a position within 441 of one cannot
            // belong to another.
            EXPECT_LE(nearest, kTenMilliseconds) << "heard at " << onset << " reported " << position;
        }
    }
}

// A change while playing: heard within 100 ms, no gap, no click; back at 100 %
// and 0 the audio is the decoder's again, bit for bit.
TEST(TempoPlayback, ChangesWhilePlayingAreHeardSoonWithoutAGap)
{
    const test::TempDir folder;
    const std::vector<float> tone = test::sine(440.0, 4 * kRate, kRate, kChannels);
    const auto input = writeSignal(folder, "tone.wav", tone);
    StreamRig rig(input);
    rig.render(kRate / 2);
    struct Change {
        TempoSetting tempo;
        // Track frames passed per output frame. Pitch has no part in it, so the change to 2
        // semitones keeps 0.6 and is told apart by the frequency check alone.
        double step;
    };
    for (const Change change : {Change{{0.6, 0.0}, 0.6}, Change{{0.6, 2.0}, 0.6}, Change{{1.0, 0.0}, 1.0}}) {
        SCOPED_TRACE(testing::Message() << change.tempo.speed << " x, " << change.tempo.pitch << " semitones");
        // Read before the change is made, so the delay is counted from the first frame that could
        // carry it.
        const std::int64_t asked = rig.rendered();
        rig.stream.setTempo(change.tempo);
        rig.render(kRate / 2);
        // The first frame from which the track moves at the new speed.
        std::int64_t heard = asked;
        // Looks 100 frames ahead: at 0.6 the track must move 60 frames, give or take 1.5. If that
        // never happens, the walk stops 100 frames before the end, far past the 4410 allowed
        // below, and the check fails.
        while (heard < rig.rendered() - 100 &&
               std::abs(rig.positionAt(heard + 100) - rig.positionAt(heard) - 100 * change.step) > 1.5)
            ++heard;
        EXPECT_LE(heard - asked, 10 * kTenMilliseconds);
        // From 100 ms on only the new pitch sounds.
        const std::vector<float> mono = rig.mono();
        // Covers 200 ms from 100 ms after the change, which stays inside the half second just
        // rendered.
        const std::span<const float> after(mono.data() + asked + 10 * kTenMilliseconds, kRate / 5);
        EXPECT_NEAR(test::centsBetween(test::frequencyOf(after, kRate), 440.0 * std::pow(2.0, change.tempo.pitch / 12)),
                    0.0, 1.0);
    }
    const std::vector<float> mono = rig.mono();
    EXPECT_LT(test::deepestDipDb(mono, kRate), 6.0);
    // A click is a jump far beyond what a 440 Hz tone moves from one sample to the next.
    double steepest = 0;
    for (std::size_t i = 1; i < mono.size(); ++i)
        steepest = std::max(steepest, static_cast<double>(std::abs(mono[i] - mono[i - 1])));
    // The steepest step of the 0.5 amplitude tone is about 0.031. The factor 1.5 leaves room for
    // the tone raised by 2 semitones, which is about 1.12 times as steep.
    EXPECT_LT(steepest, 0.5 * 2 * 3.1416 * 440 / kRate * 1.5);
    // The last half second is untouched audio again.
    const std::int64_t from = rig.rendered() - kRate / 4;
    // The slowed parts make output and track frames differ, so the stream itself says which part
    // of the tone to compare.
    const auto position = static_cast<std::int64_t>(rig.positionAt(from));
    EXPECT_EQ(test::slice(rig.played, from * kChannels, rig.rendered() * kChannels),
              test::slice(tone, position * kChannels, (position + kRate / 4) * kChannels));
}

TEST(TempoPlayback, ASeekWhileStretchedStartsPrimedAtTheTarget)
{
    const test::TempDir folder;
    const auto input = writeSignal(folder, "tone.wav", test::sine(440.0, 2 * kRate, kRate, kChannels));
    StreamRig rig(input, {0.5, 0.0});
    rig.render(kRate / 4);
    rig.stream.seek(kRate);
    const std::int64_t from = rig.rendered();
    rig.render(kRate / 4);
    EXPECT_EQ(rig.positionAt(from), kRate);
    double energy = 0;
    const std::vector<float> mono = rig.mono();
    // Only the first 441 frames after the seek are measured. A stage that faded in from silence
    // would fall short of the RMS of a 0.5 amplitude sine, 0.5 / sqrt(2) = 0.354.
    for (std::int64_t i = from; i < from + kTenMilliseconds; ++i)
        energy += static_cast<double>(mono[static_cast<std::size_t>(i)]) * mono[static_cast<std::size_t>(i)];
    EXPECT_NEAR(std::sqrt(energy / kTenMilliseconds), 0.354, 0.03) << "full level from the first 10 ms on";
}

// Whichever wrap the new tempo starts at, every pass before it is the loop at the
// old tempo and every pass from it on the loop at the new one, each complete.
TEST(TempoPlayback, ATempoForTheNextWrapStartsWithAWholePass)
{
    const test::TempDir folder;
    const std::vector<float> tone = test::sine(330.0, 2 * kRate, kRate, kChannels);
    const auto input = writeSignal(folder, "tone.wav", tone);
    constexpr std::int64_t kA = 22050;
    constexpr std::int64_t kB = 35280;  // 0.3 s
    StreamRig rig(input);
    rig.stream.setLoopRegion({kA, kB, true});
    rig.stream.seek(kA);
    rig.stream.setTempoAtNextWrap({0.8, 0.0});
    rig.render(2 * kRate);

    // The seek went to the loop start, so output frame 0 already begins a pass. Later passes begin
    // where the position falls back.
    std::vector<std::int64_t> passStarts{0};
    for (std::int64_t f = 1; f < rig.rendered(); ++f) {
        if (rig.positionAt(f) < rig.positionAt(f - 1))
            passStarts.push_back(f);
    }
    ASSERT_GE(passStarts.size(), 4u);
    bool changed = false;
    // The last pass is left out, because the end of the render may cut it short.
    for (std::size_t i = 0; i + 1 < passStarts.size(); ++i) {
        const std::int64_t length = passStarts[i + 1] - passStarts[i];
        // Stays set once a length differs from 13230 frames. From then on each pass must last
        // 13230 / 0.8 = 16537.5 frames, within one, so a change in the middle of a pass fails by
        // its length.
        changed = changed || length != kB - kA;
        EXPECT_NEAR(length, changed ? (kB - kA) / 0.8 : kB - kA, 1) << "pass " << i;
        if (!changed) {
            EXPECT_EQ(test::slice(rig.played, passStarts[i] * kChannels, passStarts[i + 1] * kChannels),
                      test::slice(tone, kA * kChannels, kB * kChannels));
        }
    }
    // Without this, a tempo that never took effect would pass the loop above.
    EXPECT_TRUE(changed);
}

TEST(TempoPlayback, TheEngineReportsTrackTime)
{
    const test::TempDir folder;
    const auto input = writeSignal(folder, "tone.wav", test::sine(440.0, 2 * kRate, kRate, kChannels));
    test::EngineRig rig;
    rig.engine.setSource(text(input));
    rig.engine.setTempo({0.5, 3.0});
    rig.engine.resume();
    rig.pull(kRate);
    // One second of output at half speed is 500 ms of track; output time would read 1000.
    ASSERT_TRUE(rig.waitFor("position 500"));
    rig.engine.setSource(text(input));
    rig.engine.resume();
    // Half a second now gives 500 ms, so the half speed did not carry over to the new source; it
    // would have given 250.
    rig.pull(kRate / 2);
    ASSERT_TRUE(rig.waitFor("position 500")) << "a new source plays untouched";
}

}  // namespace
}  // namespace orvanta
