/*
 * Tests decoding against generated truth: each fixture is decoded from its start, and that result
 * sets the length and samples which seeks and reads must reproduce. The failure tests drive time
 * through the clock in DecoderOptions, so timeouts happen without waiting. Others open broken,
 * missing or misleading files and expect an AudioError from the constructor.
 */
#include "platform/audio/audio_component.h"
#include "platform/audio/audio_decoder.h"
#include "fixtures.h"
#include "audio_test_support.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <map>
#include <span>
#include <string>

namespace orvanta {
namespace {

using namespace std::chrono_literals;
using test::chirpPath;
using test::kAudioFormats;

// The fixtures hold 3 s at 44.1 kHz. ADTS cannot say where its priming and
// padding are, so its decode keeps both: 131 whole frames of 1024. Opus
// decodes at 48 kHz.
TEST(AudioDecoder, LengthIsWhatADecodeFromTheStartDelivers)
{
    // A format added to kAudioFormats needs an entry here, since at() throws for an extension it
    // does not find.
    const std::map<std::string_view, std::int64_t> expected{
        {"mp3", 132300}, {"wav", 132300},  {"aac", 134144}, {"m4a", 132300},
        {"ogg", 132300}, {"flac", 132300}, {"opus", 144000},
    };
    for (const std::string_view extension : kAudioFormats) {
        SCOPED_TRACE(extension);
        const AudioDecoder decoder(chirpPath(extension));
        const auto decoded = test::decodeAll(chirpPath(extension));
        EXPECT_EQ(decoder.length(), expected.at(extension));
        // The decoded samples are interleaved, so dividing by the channel count gives frames, the
        // unit of length().
        EXPECT_EQ(static_cast<std::int64_t>(decoded.size()) / decoder.format().channels, decoder.length());
        EXPECT_EQ(decoder.format().channels, 1);
        EXPECT_EQ(decoder.format().sampleRate, extension == "opus" ? 48000 : 44100);
    }
}

TEST(AudioDecoder, SeekLandsOnTheExactFrame)
{
    for (const std::string_view extension : kAudioFormats) {
        SCOPED_TRACE(extension);
        const auto reference = test::decodeAll(chirpPath(extension));
        AudioDecoder decoder(chirpPath(extension));
        // Each target must leave 1500 frames to read: length - 2000 ends 500 frames before the
        // end. One decoder serves all targets, so every seek after the first starts where the
        // previous read stopped.
        const std::int64_t length = decoder.length();
        // Far and near, forwards and backwards, on and between codec frames.
        const std::int64_t targets[] = {44100, 1, 0, length / 2 + 7, 1152, 1024, 4096 + 333, length - 2000, 2000};
        for (const std::int64_t target : targets) {
            SCOPED_TRACE(target);
            decoder.seek(target);
            ASSERT_EQ(decoder.position(), target);
            std::vector<float> got(1500);
            ASSERT_EQ(decoder.read(got.data(), 1500), 1500);
            // A frame number serves as a sample index here only because the fixtures are mono.
            const std::span expected(reference.data() + target, 1500);
            if (test::decodesBitExact(extension))
                EXPECT_TRUE(std::equal(got.begin(), got.end(), expected.begin()));
            else
                EXPECT_LT(test::errorDb(got, expected), test::kCodecErrorLimitDb);
        }
    }
}

TEST(AudioDecoder, SeekToTheEndLeavesNothingToRead)
{
    for (const std::string_view extension : kAudioFormats) {
        SCOPED_TRACE(extension);
        AudioDecoder decoder(chirpPath(extension));
        // A target past the end is clamped: for the mp3, 137300 must give position 132300.
        for (const std::int64_t target : {decoder.length(), decoder.length() + 5000}) {
            decoder.seek(target);
            EXPECT_EQ(decoder.position(), decoder.length());
            float sample = 0;
            EXPECT_EQ(decoder.read(&sample, 1), 0);
        }
    }
}

TEST(AudioDecoder, FailsWhenTheFileDoesNotDeliverInTime)
{
    // A clock that has run past the timeout whenever it is asked.
    DecoderOptions stalled;
    // The lambda keeps its own time and adds 31 s per call, so any two readings differ by at least
    // that much.
    stalled.now = [now = DecoderOptions::Clock::now()]() mutable { return now += 31s; };
    try {
        const AudioDecoder decoder(chirpPath("mp3"), stalled);
        ADD_FAILURE() << "opened";
    } catch (const AudioError& error) {
        EXPECT_STREQ(error.what(), "Timed out reading the file");
    }
}

TEST(AudioDecoder, SeekFailsWhenTheFileStallsOnTheWay)
{
    bool stalling = false;
    DecoderOptions options;
    // Time stands still until the flag is set, so opening and the first read cannot time out on a
    // slow machine. The flag is captured by reference to let the test switch it afterwards.
    options.now = [&, now = DecoderOptions::Clock::now()]() mutable {
        if (stalling)
            now += 31s;
        return now;
    };
    AudioDecoder decoder(chirpPath("wav"), options);
    std::vector<float> away(100000);
    decoder.read(away.data(), 100000);
    stalling = true;
    EXPECT_THROW(decoder.seek(0), AudioError);
}

TEST(AudioDecoder, RefusesWhatIsNoAudioWithTheDecodersText)
{
    const test::TempDir folder;
    struct Case {
        std::string name;
        std::string bytes;
        std::string text;
    };
    const Case cases[] = {
        {"notes.mp3", "just some words", "Invalid data found when processing input"},
        {"empty.wav", "", "Invalid data found when processing input"},
    };
    for (const Case& c : cases) {
        try {
            const AudioDecoder decoder(folder.write(c.name, c.bytes));
            ADD_FAILURE() << c.name << " opened";
        } catch (const AudioError& error) {
            // The std::string operand makes this compare contents; two char pointers would need
            // EXPECT_STREQ, as below.
            EXPECT_EQ(error.what(), c.text) << c.name;
        }
    }
    try {
        // Kept out of the table because the loop writes every file it opens.
        const AudioDecoder decoder(folder / "missing.flac");
        ADD_FAILURE() << "a missing file opened";
    } catch (const AudioError& error) {
        EXPECT_STREQ(error.what(), "No such file or directory");
    }
}

// FFmpeg would follow a list like this one and play the file it names; a
// track path must only ever open that one file.
TEST(AudioDecoder, RefusesAPlaylistDisguisedAsATrack)
{
    const test::TempDir folder;
    // The file named by the list must exist and be playable; otherwise the throw could come from a
    // missing target even if the list were followed.
    std::filesystem::copy_file(chirpPath("wav"), folder / "chirp.wav");
    const auto list = folder.write("list.mp3", "ffconcat version 1.0\nfile 'chirp.wav'\n");
    // With parentheses instead of braces this statement would declare a variable called list.
    EXPECT_THROW(AudioDecoder{list}, AudioError);
}

}  // namespace
}  // namespace orvanta
