// The loop as the user hears it: the real program on a display of its own,
// its sound captured by SDL's disk driver, a track whose every frame tells its
// own position. Every seam of the loop is checked frame by frame, and so are the
// count-in and the rest between passes.
#include "fixtures.h"
#include "path_text.h"
#include "temp_dir.h"
#include "test_display.h"

#include "models/practice_settings.h"
#include "services/practice_settings_box.h"
#include "services/storage_service.h"
#include "services/track_key.h"

#include <tarnel/tarnel.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvanta::test {
namespace {

namespace fs = std::filesystem;

// At points no button or marker would give: the nearest frames are A and B.
constexpr double kASeconds = 0.51234;
constexpr double kBSeconds = 1.23456;
constexpr std::int64_t kA = 22594;  // 0.51234 s * 44100 = 22594.2
constexpr std::int64_t kB = 54444;  // 1.23456 s * 44100 = 54444.1
constexpr int kPasses = 2;  // complete passes heard after the first turn

// A stereo frame of the position-coded track (fixtures/position.flac): the
// left channel holds the frame's position divided by 2^15, plus one so that no
// frame is silent; the right channel the rest. Its 16-bit samples reach the
// capture as exact floats at full volume.
std::int64_t positionOf(float left, float right)
{
    const auto high = std::lround(left * 32768.0f);
    const auto low = std::lround(right * 32768.0f);
    if (high < 1 || low < 0 || low > 0x7FFF)
        return -1;  // silence, or no frame of the track
    return ((high - 1) << 15) | low;
}

// The documents folder of an earlier session, written through the program's
// own storage: slot 1 holds the track's folder with the track selected, the
// track has its loop switched on and the practice tools as given, Play starts at A,
// full volume.
fs::path preparedHome(const TempDir& home, const fs::path& track, const PracticeSettings& practice)
{
    const fs::path documents = home / "Documents";
    fs::create_directories(documents);
    tarnel::TarnelImpl store;
    StorageService storage(store);
    storage.initialize(qstr(documents));
    const QString folder = qstr(track.parent_path());
    storage.saveSlotSource(*SlotSource::make(1, SlotMode::directory, folder, folder, {}));
    const QString key = trackKey::folderSlotKey(1, qstr(track.filename()));
    storage.saveLastSelected(1, key);
    storage.saveTrackLoop(key, *TrackLoop::make(kASeconds, kBSeconds, true));
    storage.practiceSettings().save(key, practice);
    storage.savePlayFromAAfterTrackChange(true);
    storage.saveVolume(1.0);
    return documents;
}

// The positions of the captured frames (float stereo), -1 where none.
std::vector<std::int64_t> heardPositions(const fs::path& capture)
{
    if (!fs::exists(capture))
        return {};  // the sound device is not open yet
    const std::string bytes = readFile(capture);
    std::vector<std::int64_t> positions(bytes.size() / (2 * sizeof(float)));
    for (std::size_t i = 0; i < positions.size(); ++i) {
        float frame[2];
        std::memcpy(frame, bytes.data() + i * sizeof frame, sizeof frame);
        positions[i] = positionOf(frame[0], frame[1]);
    }
    return positions;
}

// The left channel of the captured frames, as played.
std::vector<float> leftChannel(const fs::path& capture)
{
    const std::string bytes = readFile(capture);
    std::vector<float> left(bytes.size() / (2 * sizeof(float)));
    for (std::size_t i = 0; i < left.size(); ++i)
        std::memcpy(&left[i], bytes.data() + i * 2 * sizeof(float), sizeof(float));
    return left;
}

// The first frame at or after `from` where the track is heard from A on (A, then
// the frame after it); none when it is not there.
std::optional<std::size_t> heardFromA(const std::vector<std::int64_t>& heard, std::size_t from)
{
    for (std::size_t i = from; i + 1 < heard.size(); ++i) {
        if (heard[i] == kA && heard[i + 1] == kA + 1)
            return i;
    }
    return std::nullopt;
}

// Where the loop turned first: the first A heard that does not follow the
// frame before it. Before it lie the start of playback at Play's seek to A and
// the way from there to B; none when no turn was heard.
std::optional<std::size_t> firstTurn(const std::vector<std::int64_t>& heard)
{
    for (std::size_t i = 1; i < heard.size(); ++i) {
        if (heard[i] == kA && heard[i - 1] != kA - 1)
            return i;
    }
    return std::nullopt;
}

// The capture as its stretches: "22580..54444 22594..54444 silence:1024 ...".
std::string stretches(const std::vector<std::int64_t>& heard)
{
    std::string text;
    for (std::size_t i = 0, count = 0; i < heard.size() && count < 24; ++count) {
        std::size_t end = i + 1;
        if (heard[i] < 0) {
            while (end < heard.size() && heard[end] < 0)
                ++end;
            text += "silence:" + std::to_string(end - i) + ' ';
        } else {
            while (end < heard.size() && heard[end] == heard[end - 1] + 1)
                ++end;
            text += std::to_string(heard[i]) + ".." + std::to_string(heard[end - 1] + 1) + ' ';
        }
        i = end;
    }
    return text;
}

// The program on a display of its own, its sound captured by SDL's disk driver.
class PlayedLoop : public testing::Test {
public:
    // Starts the program on the position-coded track with the practice tools given,
    // and plays slot 1's selected track as a keyboard user does: Ctrl+1 and Return,
    // repeated until the sound starts (the slots fill in after the first frame, and a
    // window can be mapped before it takes keys).
    void startPlaying(const PracticeSettings& practice = {})
    {
        if (!display.ready())
            GTEST_SKIP() << "needs Xvfb and xdotool (scripts/setup.sh display)";
        fs::create_directories(home / "music");
        fs::copy_file(fixturePath("position.flac"), home / "music" / "position.flac");
        preparedHome(home, home / "music" / "position.flac", practice);
        display.environment().insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("disk"));
        display.environment().insert(QStringLiteral("SDL_DISKAUDIOFILE"), qstr(capture));
        display.start(orvanta);
        ASSERT_TRUE(orvanta.waitForStarted());
        const QString window = display.orvantaWindow();
        ASSERT_FALSE(window.isEmpty()) << "no window titled orvanta";
        for (QElapsedTimer waited; heardPositions(capture).empty() && waited.elapsed() < 20'000;) {
            display.pressKeys(window, {QStringLiteral("ctrl+1"), QStringLiteral("Return")});
            for (int wait = 0; wait < 10 && heardPositions(capture).empty(); ++wait)
                QThread::msleep(100);
        }
        ASSERT_FALSE(heardPositions(capture).empty()) << "the selected track did not start";
    }

    void TearDown() override
    {
        orvanta.kill();
        orvanta.waitForFinished();
    }

    TempDir home;
    TestDisplay display{home};
    const fs::path capture = home / "played.raw";
    QProcess orvanta;
};

TEST_F(PlayedLoop, EverySeamIsExactInTheRealProgram)
{
    startPlaying();
    if (IsSkipped() || HasFatalFailure())
        return;

    // Played until the capture holds the passes asked for, or for at most 15 s.
    constexpr std::int64_t kPass = kB - kA;
    std::vector<std::int64_t> heard;
    std::optional<std::size_t> turn;
    for (QElapsedTimer waited; waited.elapsed() < 15'000; QThread::msleep(250)) {
        heard = heardPositions(capture);
        turn = firstTurn(heard);
        if (turn && heard.size() > *turn + kPasses * kPass)
            break;
    }
    orvanta.kill();
    orvanta.waitForFinished();

    SCOPED_TRACE("heard: " + stretches(heard));
    ASSERT_TRUE(turn.has_value()) << "the loop never came back to A";
    ASSERT_GT(heard.size(), *turn + kPasses * kPass) << "the loop did not turn often enough";
    // From the first turn on: every frame of A..B once per pass, and nothing else.
    for (std::int64_t pass = 0; pass <= kPasses; ++pass) {
        const std::size_t seam = *turn + static_cast<std::size_t>(pass * kPass);
        EXPECT_EQ(heard[seam - 1], kB - 1) << "seam " << pass << " left the track elsewhere than at B";
        EXPECT_EQ(heard[seam], kA) << "seam " << pass << " came back elsewhere than at A";
    }
    for (std::size_t i = *turn; i < *turn + kPasses * kPass; ++i) {
        const std::int64_t expected = kA + static_cast<std::int64_t>(i - *turn) % kPass;
        ASSERT_EQ(heard[i], expected) << "frame " << i << " of the capture";
    }
}

// Two clicks at 120 BPM before A and half a second of rest at every wrap: the
// clicks start on the beat, the track follows one beat after the last, and the rest
// is exactly its length in silence before A comes again.
TEST_F(PlayedLoop, TheCountInAndTheRestAreExactInTheRealProgram)
{
    PracticeSettings practice;
    practice.countInEnabled = true;
    practice.countInClicks = 2;
    practice.countInBpm = 120.0;
    practice.restSeconds = 0.5;
    startPlaying(practice);
    if (IsSkipped() || HasFatalFailure())
        return;

    constexpr std::size_t kBeat = 22'050;  // 60 / 120 s at 44.1 kHz
    constexpr std::size_t kRest = 22'050;
    constexpr auto kPass = static_cast<std::size_t>(kB - kA);
    // Played until the second pass has begun, or for at most 15 s.
    std::vector<std::int64_t> heard;
    std::optional<std::size_t> first;
    std::optional<std::size_t> second;
    for (QElapsedTimer waited; waited.elapsed() < 15'000 && !second; QThread::msleep(250)) {
        heard = heardPositions(capture);
        first = heardFromA(heard, 0);
        second = first ? heardFromA(heard, *first + kPass) : std::nullopt;
    }
    orvanta.kill();
    orvanta.waitForFinished();

    SCOPED_TRACE("heard: " + stretches(heard));
    ASSERT_TRUE(first.has_value()) << "A was never heard";
    ASSERT_TRUE(second.has_value()) << "the loop never came back to A";
    const std::vector<float> left = leftChannel(capture);
    // Play sets off from A as its seek has it, to the millisecond: the track is heard
    // from there, up to a millisecond before A.
    std::size_t start = *first;
    while (start > 0 && heard[start - 1] == heard[start] - 1)
        --start;
    EXPECT_LE(*first - start, 45u) << "the track set off more than a millisecond before A";
    ASSERT_GE(start, 2 * kBeat) << "no room for the count-in before the track";
    for (const std::size_t beatsBefore : {std::size_t{2}, std::size_t{1}}) {
        const std::size_t onset = start - beatsBefore * kBeat;
        if (onset > 0)
            EXPECT_EQ(left[onset - 1], 0.0F) << "silence before the click " << beatsBefore << " beats before the track";
        EXPECT_NE(left[onset], 0.0F) << "the click " << beatsBefore << " beats before the track starts on the beat";
    }
    EXPECT_EQ(left[start - 1], 0.0F) << "silence after the last click until the track";
    const std::size_t passEnd = *first + kPass;
    EXPECT_EQ(heard[passEnd - 1], kB - 1) << "the first pass played to B";
    EXPECT_EQ(*second, passEnd + kRest) << "the rest is exactly half a second";
    for (std::size_t i = passEnd; i < passEnd + kRest && i < left.size(); ++i)
        ASSERT_EQ(left[i], 0.0F) << "frame " << i - passEnd << " of the rest";
}

}  // namespace
}  // namespace orvanta::test
