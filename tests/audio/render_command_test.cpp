/*
 * Runs the command-line tool in-process and checks its exit status, its error text and the WAV it
 * writes. The success tests decode the output with the same helper that decodes the source and
 * compare the samples exactly, so a render that resampled or shifted the audio would fail. The
 * failure tests tell two kinds apart: status 1 for input that cannot be decoded, status 2 with the
 * usage for arguments that are refused.
 */
#include "tool.h"
#include "fixtures.h"
#include "audio_test_support.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <sstream>

namespace orvanta {
namespace {

using test::chirp;
using test::slice;

struct ToolRun {
    int status;
    std::string errors;
};

// Standard output is captured and dropped, so a test that needs it must call tool::runTool()
// itself.
ToolRun runTool(const QStringList& arguments)
{
    std::ostringstream out;
    std::ostringstream err;
    const int status = tool::runTool(arguments, out, err);
    return {status, err.str()};
}

TEST(RenderCommand, WritesTheWholeTrackAsFloatWavAtItsOwnRate)
{
    const test::TempDir folder;
    for (const std::string_view extension : test::kAudioFormats) {
        SCOPED_TRACE(extension);
        const auto out = folder / (std::string(extension) + ".wav");
        ASSERT_EQ(runTool({"render", chirp(extension), QString::fromStdString(out.string())}).status, 0);
        const AudioDecoder rendered(out);
        // Opus decodes at 48 kHz whatever rate went in; the other formats stay at 44100, so
        // nothing is converted to a common rate.
        EXPECT_EQ(rendered.format().sampleRate, extension == "opus" ? 48000 : 44100);
        EXPECT_EQ(test::decodeAll(out), test::decodeAll(test::chirpPath(extension)));
    }
    const std::string header = test::readFile(folder / "wav.wav").substr(0, 40);
    // The length 2 is needed because each literal holds a zero byte, at which a plain C string
    // would end.
    EXPECT_EQ(header.substr(20, 2), std::string("\x03\x00", 2));  // IEEE float
    EXPECT_EQ(header.substr(34, 2), std::string("\x20\x00", 2));  // 32 bits
}

TEST(RenderCommand, RendersFromStartForSecondsAndLoops)
{
    const test::TempDir folder;
    const auto reference = test::decodeAll(test::chirpPath("flac"));
    const auto out = folder / "out.wav";
    const QString outPath = QString::fromStdString(out.string());

    // Start 1 s is sample 44100, and 0.5 s more ends at 44100 + 22050 = 66150. The bounds are not
    // multiplied by a channel count, so they fit a mono chirp.
    ASSERT_EQ(runTool({"render", chirp("flac"), outPath, "--start", "1", "--seconds", "0.5"}).status, 0);
    EXPECT_EQ(test::decodeAll(out), slice(reference, 44100, 66150));

    ASSERT_EQ(runTool({"render", chirp("flac"), outPath, "--loop", "1", "1.25", "--seconds", "1"}).status, 0);
    std::vector<float> expected;
    for (int pass = 0; pass < 4; ++pass) {
        const auto loop = slice(reference, 44100, 55125);
        expected.insert(expected.end(), loop.begin(), loop.end());
    }
    const auto start = slice(reference, 0, 44100);
    expected.insert(expected.begin(), start.begin(), start.end());
    expected.resize(44100);
    EXPECT_EQ(test::decodeAll(out), expected);
}

TEST(RenderCommand, UndecodableInputGivesTheDecodersTextAndStatusOne)
{
    const test::TempDir folder;
    const auto notAudio = folder.write("notes.mp3", "not audio at all");
    const ToolRun run = runTool({"render", QString::fromStdString(notAudio.string()),
                             QString::fromStdString((folder / "out.wav").string())});
    EXPECT_EQ(run.status, 1);
    // Searched for rather than compared whole, since the folder may stand before the file name.
    // After the name comes FFmpeg's own text for invalid data.
    EXPECT_NE(run.errors.find("notes.mp3: Invalid data found when processing input"), std::string::npos) << run.errors;
}

TEST(RenderCommand, MisuseGivesTheUsageAndStatusTwo)
{
    // The bad count-in and rest values come with a valid loop and --passes 1, so that the value
    // under test is the only reason to refuse. --loop 1 2 alone is refused too, with neither
    // --seconds nor --passes to end it, and so are --rest and --passes without a loop.
    const QStringList misuses[] = {
        {},
        {"play"},
        {"render", chirp("wav")},
        {"render", chirp("wav"), "out.wav", "--loop", "1", "2"},
        {"render", chirp("wav"), "out.wav", "--loop", "2", "1", "--seconds", "3"},
        {"render", chirp("wav"), "out.wav", "--start", "soon"},
        {"render", chirp("wav"), "out.wav", "--seconds", "0"},
        {"render", chirp("wav"), "out.wav", "--loud"},
        {"render", chirp("wav"), "out.wav", "--loop", "1", "2", "--count-in", "0", "120", "--passes", "1"},
        {"render", chirp("wav"), "out.wav", "--loop", "1", "2", "--count-in", "9", "120", "--passes", "1"},
        {"render", chirp("wav"), "out.wav", "--loop", "1", "2", "--count-in", "2.5", "120", "--passes", "1"},
        {"render", chirp("wav"), "out.wav", "--loop", "1", "2", "--count-in", "4", "19", "--passes", "1"},
        {"render", chirp("wav"), "out.wav", "--loop", "1", "2", "--count-in", "4", "--passes", "1"},
        {"render", chirp("wav"), "out.wav", "--loop", "1", "2", "--rest", "10.5", "--passes", "1"},
        {"render", chirp("wav"), "out.wav", "--loop", "1", "2", "--passes", "0"},
        {"render", chirp("wav"), "out.wav", "--loop", "1", "2", "--passes", "1.5"},
        {"render", chirp("wav"), "out.wav", "--rest", "1", "--seconds", "3"},
        {"render", chirp("wav"), "out.wav", "--passes", "2"},
    };
    for (const QStringList& arguments : misuses) {
        SCOPED_TRACE(arguments.join(' ').toStdString());
        const ToolRun run = runTool(arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.errors.find("orvanta-tool render IN OUT.wav"), std::string::npos) << run.errors;
    }
}

}  // namespace
}  // namespace orvanta
