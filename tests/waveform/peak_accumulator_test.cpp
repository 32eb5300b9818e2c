/*
 * Compares the peaks that PeakAccumulator and readPeaks produce with those that expectedPeaks
 * works out straight from the signal. Signals are fed from memory in pieces of several sizes, or
 * written to a WAV file and decoded again. The comparisons are exact, without a tolerance. A
 * further test covers how PeakSpan maps frames to columns and answers for ranges that are only
 * partly filled.
 */
#include "waveform_test_support.h"

#include "platform/audio/audio_decoder.h"
#include "platform/audio/peak_accumulator.h"
#include "platform/audio/peak_reader.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace orvanta::test {
namespace {

struct SignalCase {
    std::string name;
    Signal signal;
    std::int64_t frames;
    int columns;
};

std::vector<SignalCase> signalCases()
{
    // 1000 frames do not divide by 7, so the columns end at frames 142, 285 and so on, and hold
    // 142 or 143 frames. The last case asks for 100 columns of 40 frames, of which only 40 can
    // hold anything.
    return {
        {"silence", silence, 10'000, 100},
        {"full-scale square, columns of 100 frames", square(25), 10'000, 100},
        {"full-scale square, columns of 142 or 143 frames", square(10), 1'000, 7},
        {"ramp", ramp(10'000), 10'000, 64},
        {"ramp, uneven columns", ramp(9'973), 9'973, 300},
        {"a column per frame", ramp(50), 50, 50},
        {"fewer frames than columns asked", ramp(40), 40, 100},
    };
}

// The peaks of the signal fed in pieces of `piece` frames.
PeakSpan accumulate(const SignalCase& c, int channels, int piece)
{
    const std::vector<float> samples = frames(c.signal, c.frames, channels);
    PeakAccumulator peaks(0, c.frames, 44'100, c.columns, channels);
    // The last piece is cut to what remains: 10'000 frames in pieces of 4096 are fed as 4096, 4096
    // and 1808.
    for (std::int64_t at = 0; at < c.frames; at += piece) {
        const int count = static_cast<int>(std::min<std::int64_t>(piece, c.frames - at));
        // Samples are interleaved, so frame number at begins at index at * channels, while the
        // count is given in frames.
        peaks.add(samples.data() + at * channels, count);
    }
    // Complete without a call to finish, since every promised frame was fed.
    EXPECT_TRUE(peaks.complete());
    return peaks.span();
}

TEST(PeakAccumulator, PeaksOfKnownSignalsAreExactInEveryChannelLayoutAndPiecing)
{
    for (const SignalCase& c : signalCases()) {
        // The accumulator must lower the column count to the number of frames by itself, so the
        // expectation is lowered the same way.
        const int columns = static_cast<int>(std::min<std::int64_t>(c.columns, c.frames));
        const std::vector<Peak> expected = expectedPeaks(c.signal, 0, c.frames, columns);
        for (int channels : {1, 2}) {
            // Pieces of 37 frames straddle the column borders, and one of 4096 covers many columns
            // of 100 at once.
            for (int piece : {1, 37, 4096}) {
                const PeakSpan span = accumulate(c, channels, piece);
                EXPECT_EQ(span.columnCount, columns) << c.name;
                EXPECT_EQ(span.columns, expected) << c.name << ", " << channels << " channels, pieces of " << piece;
            }
        }
        // These two checks hold the expectation itself to known values, so that an error in
        // expectedPeaks cannot hide behind an equal one in the accumulator.
        if (c.name == "silence") {
            EXPECT_EQ(expected.front(), (Peak{0.0F, 0.0F}));
        }
        if (c.name.starts_with("full-scale square")) {
            EXPECT_EQ(expected.front(), (Peak{-1.0F, 1.0F}));
        }
    }
}

TEST(PeakAccumulator, TheMonoMixIsTheMeanOfTheChannels)
{
    // Left a ramp, right its mirror: they cancel. Left a ramp, right silent: half of it.
    const Signal left = ramp(1000);
    // Each case gives the right channel by frame and the mono value by left sample. A left sample
    // of -1 with a silent right gives -0.5.
    const struct {
        const char* name;
        std::function<float(std::int64_t)> right;
        std::function<float(float)> mono;
    } cases[] = {
        {"opposite channels cancel", [&](std::int64_t f) { return -left(f); }, [](float) { return 0.0F; }},
        {"one channel silent", silence, [](float l) { return l / 2.0F; }},
    };
    for (const auto& c : cases) {
        std::vector<float> stereo;
        for (std::int64_t f = 0; f < 1000; ++f) {
            stereo.push_back(left(f));
            stereo.push_back(c.right(f));
        }
        PeakAccumulator peaks(0, 1000, 8000, 10, 2);
        peaks.add(stereo.data(), 1000);
        const std::vector<Peak> expected =
            expectedPeaks([&](std::int64_t f) { return c.mono(left(f)); }, 0, 1000, 10);
        EXPECT_EQ(peaks.span().columns, expected) << c.name;
    }
}

TEST(PeakAccumulator, AStreamThatEndsEarlyIsClosedWithSilentColumns)
{
    const std::vector<float> samples = frames(square(5), 250, 1);
    // Each column takes 100 frames, so 250 frames fill two columns and leave the third open with
    // 50.
    PeakAccumulator peaks(0, 1000, 8000, 10, 1);
    peaks.add(samples.data(), 250);
    EXPECT_EQ(peaks.span().columns.size(), 2U);
    peaks.finish();
    ASSERT_TRUE(peaks.complete());
    // The 50 frames in the open column cover several periods of the square, so both levels are in
    // it.
    EXPECT_EQ(peaks.span().columns[2], (Peak{-1.0F, 1.0F})) << "the open column keeps what it holds";
    for (std::size_t column = 3; column < 10; ++column)
        EXPECT_EQ(peaks.span().columns[column], Peak{}) << column;
}

TEST(PeakSpan, FramesMapToTheColumnsThatHoldThem)
{
    PeakSpan span;
    span.startFrame = 1000;
    span.endFrame = 2000;
    span.sampleRate = 1000;
    span.columnCount = 7;
    for (int column = 0; column < span.columnCount; ++column) {
        // The first and the last frame of each column must map back to it, which leaves neither
        // gap nor overlap at the borders although 1000 frames do not divide by 7.
        EXPECT_EQ(span.columnOf(span.columnStart(column)), column);
        EXPECT_EQ(span.columnOf(span.columnStart(column + 1) - 1), column);
    }
    EXPECT_EQ(span.columnOf(0), 0) << "before the span: the first column";
    EXPECT_EQ(span.columnOf(5000), 6) << "after it: the last";

    // Four of the seven columns are filled, each wider than the one before, so the peak of a range
    // shows the last filled column it touched. The range 1000 to 1300 ends in column 2 and gives
    // 0.2.
    for (int column = 0; column < 4; ++column)
        span.columns.push_back(Peak{-0.1F * static_cast<float>(column), 0.1F * static_cast<float>(column)});
    const struct {
        std::int64_t from;
        std::int64_t to;
        std::optional<Peak> peak;
    } cases[] = {
        {1000, 1001, Peak{0.0F, 0.0F}},
        {1000, 1300, Peak{-0.2F, 0.2F}},
        {1500, 2000, Peak{-0.3F, 0.3F}},  // only the filled columns count
        {1800, 2000, std::nullopt},       // not filled yet
        {0, 1000, std::nullopt},          // before the span
        {2000, 3000, std::nullopt},       // after it
        {1200, 1200, std::nullopt},       // nothing
    };
    for (const auto& c : cases)
        EXPECT_EQ(span.peakOver(c.from, c.to), c.peak) << c.from << ".." << c.to;
}

TEST(PeakReader, PeaksDecodedFromAFileAreExact)
{
    const TempDir dir;
    constexpr std::int64_t kFrames = 48'000;
    for (const auto& [name, signal] : {std::pair<const char*, Signal>{"silence", silence},
                                       std::pair<const char*, Signal>{"square", square(30)},
                                       std::pair<const char*, Signal>{"ramp", ramp(kFrames)}}) {
        const auto path = dir / (std::string(name) + ".wav");
        writeWav(path, signal, kFrames, 48'000, 2);
        AudioDecoder decoder(path);
        ASSERT_EQ(decoder.length(), kFrames) << name;
        // The whole file, then a stretch in the middle that starts with a seek.
        PeakAccumulator whole(0, kFrames, 48'000, 2000, 2);
        // A callback that returns true lets the reading go on to the end.
        ASSERT_TRUE(readPeaks(decoder, whole, [](const PeakAccumulator&) { return true; })) << name;
        EXPECT_EQ(whole.span().columns, expectedPeaks(signal, 0, kFrames, 2000)) << name;
        // The decoder stands at the end of the file after the first reading and has to go back.
        // The 11'111 frames do not divide by 100, so the columns are uneven here too.
        PeakAccumulator stretch(12'345, 23'456, 48'000, 100, 2);
        ASSERT_TRUE(readPeaks(decoder, stretch, [](const PeakAccumulator&) { return true; })) << name;
        EXPECT_EQ(stretch.span().columns, expectedPeaks(signal, 12'345, 23'456, 100)) << name;
    }
}

TEST(PeakReader, StopsWhenToldAndHandsOutTheColumnsSoFar)
{
    const TempDir dir;
    writeWav(dir / "ramp.wav", ramp(100'000), 100'000, 8000, 1);
    AudioDecoder decoder(dir / "ramp.wav");
    PeakAccumulator peaks(0, 100'000, 8000, 1000, 1);
    int asked = 0;
    std::size_t seen = 0;
    const bool finished = readPeaks(decoder, peaks, [&](const PeakAccumulator& growing) {
        seen = growing.span().columns.size();
        // The fifth call returns false and ends the reading, so seen keeps the column count of
        // that last call, which must lie between none and all 1000.
        return ++asked < 5;
    });
    EXPECT_FALSE(finished);
    EXPECT_FALSE(peaks.complete());
    EXPECT_GT(seen, 0U);
    EXPECT_LT(seen, 1000U);
}

}  // namespace
}  // namespace orvanta::test
