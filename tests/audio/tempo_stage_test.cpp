/*
 * Feeds generated signals straight into a TempoStage, without decoder or stream, and checks
 * length, pitch, level and the track position reported for the output. A test sets the tempo,
 * restarts the stage, pushes blocks labelled with their track position and drains the output after
 * each block. Finishing the stage and draining once more brings out the tail it still holds. The
 * drained pieces keep their positions, so any output frame can be traced back to the track.
 */
#include "platform/audio/tempo_stage.h"
#include "signal_measures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace orvanta {
namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr std::int64_t kTenMilliseconds = kRate / 100;

// What came out of the stage: the frames, and where each pulled piece stood.
struct Stretched {
    std::vector<float> frames;
    std::vector<std::pair<std::int64_t, TrackSpan>> pieces;  // first output frame, its place

    std::int64_t length() const { return static_cast<std::int64_t>(frames.size()) / kChannels; }
    // The track position of an output frame.
    double trackAt(std::int64_t output) const
    {
        // Finds the last piece that begins at or before the frame: with pieces at 0 and 300, frame
        // 350 is 50 frames into the second. There must be at least one piece.
        auto piece = pieces.begin();
        while (piece + 1 != pieces.end() && (piece + 1)->first <= output)
            ++piece;
        return piece->second.at(output - piece->first);
    }
};

// Returns nothing and fills out instead, because ASSERT_EQ may only be used in a void function.
void drain(TempoStage& stage, Stretched& out)
{
    while (const int ready = stage.available()) {
        // The place is asked for before the pull that takes those frames, and length() is read
        // before the buffer grows, so it names the first frame of this piece.
        out.pieces.emplace_back(out.length(), stage.next());
        const std::size_t at = out.frames.size();
        out.frames.resize(at + static_cast<std::size_t>(ready) * kChannels);
        ASSERT_EQ(stage.pull(out.frames.data() + at, ready), ready);
    }
}

// Plays the stretches [from, to) of the source one after the other through
// the stage, in blocks as the decoder reads them, and then finishes.
Stretched stretch(TempoStage& stage, const std::vector<float>& source,
                  const std::vector<std::pair<std::int64_t, std::int64_t>>& stretches)
{
    Stretched out;
    stage.restart(nullptr, 0);
    // There is no restart between stretches, so a jump reaches the stage only as a block whose
    // track position does not follow on from the last.
    for (const auto& [from, to] : stretches) {
        for (std::int64_t at = from; at < to; at += 1024) {
            // The last block may be shorter, so a stretch ends exactly at its bound: 53000 frames
            // are 51 full blocks and one of 776.
            const int count = static_cast<int>(std::min<std::int64_t>(1024, to - at));
            stage.push(source.data() + at * kChannels, count, {static_cast<double>(at), 1.0});
            drain(stage, out);
        }
    }
    stage.finish();
    drain(stage, out);
    EXPECT_TRUE(stage.drained());
    return out;
}

TEST(TempoStage, NeutralSettingIsPassedBy)
{
    TempoStage stage({kRate, kChannels});
    EXPECT_TRUE(stage.bypassed());
    stage.setTempo({0.75, 0.0});
    EXPECT_FALSE(stage.bypassed());
    stage.setTempo({1.0, 0.004});  // below a cent: still untouched
    EXPECT_TRUE(stage.bypassed());
}

TEST(TempoStage, SpeedKeepsThePitchAndPitchKeepsTheLength)
{
    struct Case {
        double speed;
        double semitones;
        double hertz;
    };
    // The last case changes both at once: a quarter speed makes 44100 frames into 176400, and 7
    // semitones raise 440 Hz to about 659 Hz.
    const Case cases[] = {{0.5, 0.0, 440.0}, {1.0, 12.0, 880.0}, {2.0, -12.0, 220.0},
                          {0.25, 7.0, 440.0 * std::pow(2.0, 7.0 / 12.0)}};
    constexpr std::int64_t kFrames = kRate;
    const std::vector<float> tone = test::sine(440.0, kFrames, kRate, kChannels);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.speed << " x, " << c.semitones << " semitones");
        TempoStage stage({kRate, kChannels});
        stage.setTempo({c.speed, c.semitones});
        const Stretched out = stretch(stage, tone, {{0, kFrames}});
        const auto expectedLength = static_cast<std::int64_t>(std::llround(kFrames / c.speed));
        EXPECT_NEAR(out.length(), expectedLength, kTenMilliseconds);
        // The steady middle, away from the edges of the signal.
        const std::vector<float> mono = test::firstChannel(out.frames, kChannels);
        const std::span<const float> middle(mono.data() + mono.size() / 4, mono.size() / 2);
        EXPECT_NEAR(test::centsBetween(test::frequencyOf(middle, kRate), c.hertz), 0.0, 1.0);
    }
}

TEST(TempoStage, EveryClickComesOutWhereItsTrackTimeSays)
{
    constexpr std::int64_t kFrames = 2 * kRate;
    const std::vector<std::int64_t> at{11025, 33075, 52000, 77175};
    const std::vector<float> source = test::clicks(at, kFrames, kRate, kChannels);
    for (const double speed : {0.5, 0.75, 1.5}) {
        SCOPED_TRACE(speed);
        TempoStage stage({kRate, kChannels});
        stage.setTempo({speed, 0.0});
        const Stretched out = stretch(stage, source, {{0, kFrames}});
        const auto onsets = test::clickOnsets(test::firstChannel(out.frames, kChannels), kRate / 10);
        ASSERT_EQ(onsets.size(), at.size()) << testing::PrintToString(onsets);
        // Compared in track frames, so one tolerance of 441 serves each speed.
        for (std::size_t i = 0; i < at.size(); ++i)
            EXPECT_NEAR(out.trackAt(onsets[i]), static_cast<double>(at[i]), kTenMilliseconds) << "click " << i;
    }
}

TEST(TempoStage, OutputNeverRunsAcrossAJumpAndEveryPassIsComplete)
{
    constexpr std::int64_t kA = 20000;
    constexpr std::int64_t kB = 53000;
    const std::vector<float> tone = test::sine(330.0, 2 * kRate, kRate, kChannels);
    TempoStage stage({kRate, kChannels});
    stage.setTempo({0.75, 0.0});
    // The way in and two more passes, as a loop that wraps twice would feed them.
    const Stretched out = stretch(stage, tone, {{0, kB}, {kA, kB}, {kA, kB}});

    std::vector<std::int64_t> passStarts;
    for (std::size_t i = 0; i < out.pieces.size(); ++i) {
        const auto& [first, where] = out.pieces[i];
        const std::int64_t end = i + 1 < out.pieces.size() ? out.pieces[i + 1].first : out.length();
        EXPECT_EQ(where.step, 0.75);
        // Tests the last frame of the piece. A piece that ran on over the wrap would report a
        // position beyond the loop end.
        EXPECT_LE(where.at(end - first - 1), static_cast<double>(kB)) << "piece " << i;
        // Track positions only fall at a wrap, so a piece that starts before its predecessor opens
        // a new pass.
        if (i > 0 && where.start < out.pieces[i - 1].second.start)
            passStarts.push_back(first);
    }
    ASSERT_EQ(passStarts.size(), 2u);
    // 33000 track frames at 0.75 make 44000 output frames.
    const auto passLength = static_cast<std::int64_t>(std::ceil((kB - kA) / 0.75));
    EXPECT_NEAR(passStarts[1] - passStarts[0], passLength, 1);
    EXPECT_NEAR(out.trackAt(passStarts[0]), kA, 1.0);
    EXPECT_NEAR(out.length() - passStarts[1], passLength, 1);
    // The wrap is heard as the signal jumps, not as a hole.
    EXPECT_LT(test::deepestDipDb(test::firstChannel(out.frames, kChannels), kRate), 6.0);
}

TEST(TempoStage, RestartPrimedWithTheAudioBeforeStartsAtFullLevel)
{
    const std::vector<float> tone = test::sine(440.0, kRate, kRate, kChannels);
    TempoStage stage({kRate, kChannels});
    stage.setTempo({0.6, 2.0});
    constexpr std::int64_t kFrom = kRate / 2;
    const int leadIn = stage.leadInFrames();
    ASSERT_GT(leadIn, 0);
    // The lead-in is read from just before kFrom, so a longer one would reach back before the
    // start of the tone.
    ASSERT_LT(leadIn, kFrom);
    // The lead-in ends exactly where the first pushed block begins, so the stage meets one
    // unbroken tone.
    stage.restart(tone.data() + (kFrom - leadIn) * kChannels, leadIn);
    Stretched out;
    for (std::int64_t at = kFrom; at < kRate; at += 1024) {
        stage.push(tone.data() + at * kChannels, static_cast<int>(std::min<std::int64_t>(1024, kRate - at)),
                   {static_cast<double>(at), 1.0});
        // The stage is not finished here, as only the start of the output is checked.
        drain(stage, out);
    }
    ASSERT_GT(out.length(), 4 * kTenMilliseconds);
    // The lead-in itself must not come out: the first piece stands at kFrom and not leadIn frames
    // earlier.
    EXPECT_DOUBLE_EQ(out.pieces.front().second.start, static_cast<double>(kFrom));
    // The first 10 ms are as loud as the steady tone (0.5 amplitude: RMS 0.354).
    double energy = 0;
    for (std::int64_t i = 0; i < kTenMilliseconds; ++i)
        energy += static_cast<double>(out.frames[static_cast<std::size_t>(i * kChannels)]) *
                  out.frames[static_cast<std::size_t>(i * kChannels)];
    EXPECT_NEAR(std::sqrt(energy / kTenMilliseconds), 0.354, 0.06);
}

}  // namespace
}  // namespace orvanta
