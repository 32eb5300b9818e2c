/*
 * Plays a two-second ramp through the render tool and through an engine pulled by hand, and checks
 * where count-in clicks, rests and passes fall, to the frame where the speed allows. A ramp value
 * tells its track position and the gaps are zeros apart from the clicks, so the samples themselves
 * show what was played. The render tests decode the written file. The engine tests go through
 * GapRig, whose play pulls frames and then has the engine report, so that takeEvents returns what
 * was heard in that stretch.
 */
#include "float_wav_writer.h"
#include "engine_rig.h"
#include "signal_measures.h"
#include "audio_test_support.h"
#include "temp_dir.h"
#include "tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

namespace orvanta {
namespace {

using namespace std::chrono_literals;

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr std::int64_t kA = kRate;              // the loop 1.0 .. 1.5 s
constexpr std::int64_t kB = kRate * 3 / 2;
constexpr std::int64_t kClickFrames = 1323;     // 30 ms
constexpr float kAccent = 0.7f;                 // the first click's first frame

// Every frame tells where it stands in the track: a ramp that never touches
// zero, so the track's audio is told apart from the silence of a gap.
float rampAt(std::int64_t frame)
{
    // Values run from 0.1 to just under 0.9 over the two seconds: A is 0.5 and B would be 0.7.
    return static_cast<float>(0.1 + 0.8 * static_cast<double>(frame) / (2.0 * kRate));
}

std::vector<float> ramp(std::int64_t from, std::int64_t to)
{
    std::vector<float> frames;
    for (std::int64_t frame = from; frame < to; ++frame)
        frames.push_back(rampAt(frame));
    return frames;
}

// The ramp as a stereo file in its own temporary folder. folder must stay declared before path,
// which is built from it; both are ready when the constructor body opens the writer.
struct RampFile {
    RampFile()
    {
        std::vector<float> samples;
        // Both channels get the same value, so the first channel alone is the whole ramp.
        for (std::int64_t frame = 0; frame < 2 * kRate; ++frame)
            samples.insert(samples.end(), kChannels, rampAt(frame));
        tool::FloatWavWriter writer(path, {kRate, kChannels});
        writer.write(samples.data(), static_cast<int>(samples.size() / kChannels));
        writer.finish();
    }

    QString text() const { return QString::fromStdString(path.string()); }

    test::TempDir folder;
    std::filesystem::path path = folder / "ramp.wav";
};

std::vector<float> mono(const std::vector<float>& frames)
{
    return test::firstChannel(frames, kChannels);
}

std::vector<float> part(const std::vector<float>& samples, std::int64_t from, std::int64_t to)
{
    return test::slice(samples, from, to);
}

double beatFrames(double bpm, double speed)
{
    // At 120 bpm a beat is 22050 frames at full speed and 29400 at 0.75.
    return 60.0 * kRate / (bpm * speed);
}

std::int64_t beat(int index, double bpm, double speed)
{
    // Rounds the distance from the first beat instead of adding rounded beats, so no error builds
    // up. At 97 bpm a beat is 27278.35 frames: beat 3 is at 81835, where three rounded beats would
    // give 81834.
    return std::llround(index * beatFrames(bpm, speed));
}

// The clicks of a count-in that starts at `from`: each on its beat after
// silence, the first accented, and silence from the end of the last one to
// one beat after it.
void expectCountIn(const std::vector<float>& played, std::int64_t from, int clicks, double bpm, double speed)
{
    for (int k = 0; k < clicks; ++k) {
        SCOPED_TRACE("click " + std::to_string(k));
        const std::int64_t onset = from + beat(k, bpm, speed);
        const std::int64_t next = from + beat(k + 1, bpm, speed);
        // Keeps the reads below inside played. The caller must therefore pass at least one frame
        // beyond the beat that follows the last click.
        ASSERT_LT(next, static_cast<std::int64_t>(played.size()));
        EXPECT_NE(played[static_cast<std::size_t>(onset)], 0.0f);
        if (k == 0)
            EXPECT_EQ(played[static_cast<std::size_t>(onset)], kAccent);
        else
            EXPECT_LT(std::abs(played[static_cast<std::size_t>(onset)]), kAccent);
        // The beat must be longer than a click, or this range would run backwards. The shortest
        // one used here, 400 bpm at 150 %, is 4410 frames against 1323.
        const auto silence = part(played, onset + kClickFrames, next);
        EXPECT_EQ(std::count(silence.begin(), silence.end(), 0.0f), static_cast<long>(silence.size()));
    }
}

// ---- through orvanta-tool render ----

TEST(PassGapRender, CountInClicksSitOnTheBeatGridAndAFollowsOneBeatAfterTheLast)
{
    struct Case {
        const char* speed;
        const char* clicks;
        const char* bpm;
    };
    // 97 bpm gives beats that are no whole number of frames, and the 75 % and 150 % cases show
    // that the count-in follows the playback speed.
    const Case cases[] = {{"100", "4", "120"}, {"75", "4", "120"}, {"100", "3", "97"}, {"150", "8", "400"}};
    const RampFile input;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.clicks) + " clicks at " + c.bpm + " bpm, " + c.speed + " %");
        const auto out = input.folder / "out.wav";
        ASSERT_EQ(test::renderWithTool({input.text(), QString::fromStdString(out.string()), "--loop", "1", "1.5", "--start", "1",
                          "--count-in", c.clicks, c.bpm, "--speed", c.speed, "--passes", "1"}),
                  0);
        const auto played = mono(test::decodeAll(out));
        const double speed = std::atof(c.speed) / 100.0;
        const int clicks = std::atoi(c.clicks);
        const double bpm = std::atof(c.bpm);
        expectCountIn(played, 0, clicks, bpm, speed);
        const std::int64_t loopStart = beat(clicks, bpm, speed);
        // At full speed the samples pass through unchanged, so the whole pass can be compared
        // exactly, its end at B included.
        if (speed == 1.0) {
            EXPECT_EQ(part(played, loopStart, static_cast<std::int64_t>(played.size())), ramp(kA, kB));
            continue;
        }
        // Stretched: the pass's audio sets in on the frame, and lasts the pass.
        EXPECT_EQ(played[static_cast<std::size_t>(loopStart - 1)], 0.0f);
        EXPECT_NEAR(played[static_cast<std::size_t>(loopStart)], rampAt(kA), 0.05);
        // At 75 % the 22050 frames of the loop become 29400; two frames either way are allowed.
        EXPECT_NEAR(static_cast<double>(played.size() - loopStart), (kB - kA) / speed, 2.0);
    }
}

TEST(PassGapRender, ARestIsExactSilenceOfItsLengthAndTheLastPassEndsAtB)
{
    struct Case {
        const char* rest;
        std::int64_t restFrames;
        const char* speed;
    };
    // A rest is a whole number of frames, 0.0101 * 44100 = 445.41 giving 445, and the speed does
    // not stretch it: 0.25 s stays 11025 frames at 75 %.
    const Case cases[] = {{"0.5", 22050, "100"}, {"0.0101", 445, "100"}, {"0.25", 11025, "75"}};
    const RampFile input;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("rest ") + c.rest + " s at " + c.speed + " %");
        const auto out = input.folder / "out.wav";
        ASSERT_EQ(test::renderWithTool({input.text(), QString::fromStdString(out.string()), "--loop", "1", "1.5", "--rest", c.rest,
                          "--speed", c.speed, "--passes", "3"}),
                  0);
        const auto played = mono(test::decodeAll(out));
        if (std::string(c.speed) == "100") {
            // Without a start option the first pass runs from the beginning of the track to B. The
            // later ones start at A, each after its rest, which makes 66150 + 2 * 44100 = 154350
            // frames.
            std::vector<float> expected = ramp(0, kB);
            for (int pass = 2; pass <= 3; ++pass) {
                expected.insert(expected.end(), static_cast<std::size_t>(c.restFrames), 0.0f);
                test::append(expected, ramp(kA, kB));
            }
            EXPECT_EQ(played, expected);
            continue;
        }
        // Stretched audio never holds an exact zero here: the runs of zeros
        // are the rests. The stretcher hears the pass go on at A, so its very
        // last frames lean towards A; a little before, they are B's.
        std::vector<std::int64_t> runs;
        // Length of the zeros being counted. It is stored when a sound follows, so a value left
        // after the loop would be silence at the end of the output.
        std::int64_t run = 0;
        for (const float sample : played) {
            if (sample == 0.0f) {
                ++run;
            } else if (run > 0) {
                runs.push_back(run);
                run = 0;
            }
        }
        EXPECT_EQ(runs, (std::vector<std::int64_t>{c.restFrames, c.restFrames}));
        EXPECT_EQ(run, 0) << "the output ends with the last pass";
        // 200 output frames at 75 % cover 150 frames of the track, hence the two different
        // offsets.
        EXPECT_NEAR(played[played.size() - 200], rampAt(kB - 150), 0.05) << "the last pass ends at B";
    }
}

// ---- on the engine, reports told as the frame timer would ----

struct GapRig {
    // The engine with the ramp loaded, looping from A to B with the given gaps. input is declared
    // before rig, so the engine is destroyed first and its file outlasts it.
    explicit GapRig(const PassGaps& gaps)
    {
        rig.engine.setSource(input.text());
        rig.engine.setLoopRegion(LoopBounds{1.0, 1.5});
        rig.engine.setPassGaps(gaps);
    }

    // Pulls that many frames (gaps included) and tells what was heard.
    std::vector<float> play(std::int64_t frames)
    {
        const auto played = mono(rig.pull(static_cast<int>(frames)));
        // The report comes after the pull, so the events tell where these frames ended.
        rig.engine.reportHeard();
        return played;
    }

    RampFile input;
    test::EngineRig rig;
};

TEST(PassGapEngine, TellsGapsAndWrapsInTheOrderHeardWhileTheTrackStandsAtA)
{
    // Two clicks at 120 bpm are 44100 frames, a pass 22050, the rest 11025.
    GapRig gaps({2, 120.0, true, 0.25});
    gaps.rig.engine.seek(1000ms);
    gaps.rig.engine.resume();
    // Drops the events of the setup, so that the first step sees just its own.
    gaps.rig.takeEvents();
    struct Step {
        std::int64_t frames;
        QStringList heard;
    };
    // Each step goes on where the last one ended. The first stops halfway through the count-in;
    // the second plays its other 22050 frames and 11025 of the pass, which is 1250 ms. The third
    // finishes the pass and stops 5512 frames into the rest, and the fourth ends 100 frames into
    // the next count-in. The last crosses a wrap and both gaps in one pull, and still gets each
    // change reported in order, with a single position.
    const Step steps[] = {
        {22050, {"gap countIn", "position 1000"}},
        {33075, {"gap none", "position 1250"}},
        {16537, {"wrapped", "gap rest", "position 1000"}},
        {5613, {"gap countIn", "position 1000"}},
        {48410, {"gap none", "position 1100"}},
        {17640 + 11025 + 44100 + 2205, {"wrapped", "gap rest", "gap countIn", "gap none", "position 1050"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.heard.join(", ").toStdString());
        EXPECT_EQ(gaps.play(step.frames).size(), static_cast<std::size_t>(step.frames));
        EXPECT_EQ(gaps.rig.takeEvents(), step.heard);
    }
    // A pause in a gap ends it; playing on from A counts in again.
    gaps.play(22050 - 2205 + 100);
    gaps.rig.engine.pause();
    EXPECT_EQ(gaps.rig.takeEvents(),
              (QStringList{"wrapped", "gap rest", "position 1000", "gap none", "position 1000", "state paused"}));
    gaps.rig.engine.resume();
    const auto played = gaps.play(44100 + 10);
    expectCountIn(played, 0, 2, 120.0, 1.0);
    EXPECT_EQ(part(played, 44100, 44110), ramp(kA, kA + 10));
}

TEST(PassGapEngine, CountsInOnlyWhenPlaybackSetsOffFromA)
{
    struct Case {
        const char* name;
        std::function<void(AudioEngine&)> start;
        bool countsIn;
    };
    const Case cases[] = {
        {"resume at A", [](AudioEngine& e) { e.seek(1000ms); e.resume(); }, true},
        {"resume elsewhere", [](AudioEngine& e) { e.seek(1200ms); e.resume(); }, false},
        {"seek to A while paused", [](AudioEngine& e) { e.resume(); e.pause(); e.seek(1000ms); e.resume(); }, true},
        {"seek to A while playing", [](AudioEngine& e) { e.seek(1200ms); e.resume(); e.seek(1000ms); }, true},
        {"resume at A without a loop",
         [](AudioEngine& e) { e.setLoopRegion(std::nullopt); e.seek(1000ms); e.resume(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Three beats of 14700 frames make 44100, so the ten further frames are the first of the
        // pass.
        GapRig gaps({3, 180.0, false, 0.0});
        c.start(gaps.rig.engine);
        const auto played = gaps.play(44100 + 10);
        if (c.countsIn) {
            expectCountIn(played, 0, 3, 180.0, 1.0);
            EXPECT_EQ(part(played, 44100, 44110), ramp(kA, kA + 10));
        } else {
            EXPECT_NE(played[0], kAccent);
            // Starting at 1200 ms, B is reached after 13230 frames. The playback wraps within this
            // stretch, and with no rest and no repeated count-in it still holds no zero.
            EXPECT_EQ(std::count(played.begin(), played.end(), 0.0f), 0);
        }
    }
}

TEST(PassGapEngine, PauseAtNextWrapEndsThePassAtBAndStandsPausedAtA)
{
    GapRig gaps({2, 120.0, false, 0.25});
    gaps.rig.engine.seek(1200ms);
    gaps.rig.engine.resume();
    gaps.rig.engine.pauseAtNextWrap(true);
    gaps.rig.takeEvents();
    // A full second is asked for, but just the 13230 frames from 1200 ms to B come back: the pause
    // at the wrap ends the audio before the rest begins.
    EXPECT_EQ(gaps.play(kRate), ramp(1200 * kRate / 1000, kB));
    EXPECT_EQ(gaps.rig.takeEvents(), (QStringList{"wrapped", "position 1000", "state paused"}));
    EXPECT_EQ(gaps.rig.engine.state(), PlayerState::paused);

    // It acted once: the next play starts at A, counted in, and loops on.
    gaps.rig.engine.resume();
    // Count-in, pass and rest take 77175 frames. The ten after them must be the ramp at A again,
    // as the count-in is not set to repeat before later passes.
    const auto played = gaps.play(44100 + 22050 + 11025 + 10);
    expectCountIn(played, 0, 2, 120.0, 1.0);
    EXPECT_EQ(part(played, 44100 + 22050 + 11025, static_cast<std::int64_t>(played.size())), ramp(kA, kA + 10));
}

TEST(PassGapEngine, PauseAtNextWrapIsWithdrawnByOffSeekAndStop)
{
    const std::pair<const char*, std::function<void(AudioEngine&)>> withdrawals[] = {
        {"off", [](AudioEngine& e) { e.pauseAtNextWrap(false); }},
        {"seek", [](AudioEngine& e) { e.seek(1300ms); }},
        {"stop", [](AudioEngine& e) { e.stop(); e.resume(); }},
    };
    for (const auto& [name, withdraw] : withdrawals) {
        SCOPED_TRACE(name);
        GapRig gaps({});
        gaps.rig.engine.seek(1200ms);
        gaps.rig.engine.resume();
        gaps.rig.engine.pauseAtNextWrap(true);
        withdraw(gaps.rig.engine);
        // Two seconds reach the wrap even from the start of the track, 66150 frames before B, so a
        // request still standing would cut the pull short.
        EXPECT_EQ(gaps.play(2 * kRate).size(), static_cast<std::size_t>(2 * kRate));
        EXPECT_FALSE(gaps.rig.takeEvents().contains("state paused"));
    }
}

TEST(PassGapEngine, ATempoChangeAtTheWrapTimesTheNextCountInAndItsPass)
{
    GapRig gaps({2, 120.0, true, 0.0});
    gaps.rig.engine.seek(1000ms);
    gaps.rig.engine.resume();
    gaps.rig.engine.setTempoAtNextWrap({0.75, 0.0});
    // Ends exactly at B, so this stretch is all at the old tempo and the next pull begins with the
    // new one.
    const auto first = gaps.play(44100 + 22050);
    expectCountIn(first, 0, 2, 120.0, 1.0);
    EXPECT_EQ(part(first, 44100, 44100 + 22050), ramp(kA, kB));

    // At 75 % a beat is 29400 frames, a pass about as long; then the next count-in.
    const auto second = gaps.play(3 * 29400 + 2 * 29400 + 100);
    expectCountIn(second, 0, 2, 120.0, 0.75);
    // The last silent frame of the count-in; the pass sets in on the next. Stretched audio is
    // compared with a tolerance, silence exactly.
    EXPECT_EQ(second[58799], 0.0f);
    EXPECT_NEAR(second[58800], rampAt(kA), 0.05);
    // The pass at 75 % lasts 29400 frames, and the third count-in follows at once.
    expectCountIn(second, 58800 + 29400, 2, 120.0, 0.75);
}

}  // namespace
}  // namespace orvanta
