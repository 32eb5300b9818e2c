/*
 * Drives AudioEngine with short test tracks and checks both the samples it plays and the events it
 * reports. Many tests use an EngineRig, where the test itself pulls frames from the output, so
 * frame counts turn into exact positions: 22050 frames at 44100 per second are 500 ms. Events are
 * collected as text, and takeEvents() empties the list, so a test clears the reports of its setup
 * before the step it checks. Played samples are compared with slices of a decode of the same file
 * from its start. Tests that depend on timing use a paced capture output or the sound device
 * instead.
 */
#include "platform/audio/audio_engine.h"
#include "platform/audio/paced_capture_output.h"
#include "engine_rig.h"
#include "fixtures.h"
#include "audio_test_support.h"
#include "temp_dir.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace orvanta {
namespace {

using namespace std::chrono_literals;
using test::append;
using test::chirp;
using test::chirpPath;
using test::EngineRig;
using test::slice;

TEST(AudioEngine, PlaysEveryFormatToItsEndAndCompletes)
{
    for (const std::string_view extension : test::kAudioFormats) {
        SCOPED_TRACE(extension);
        // A new rig per format keeps events and player state of one track out of the checks on the
        // next.
        EngineRig rig;
        rig.engine.setSource(chirp(extension));
        rig.engine.resume();
        const auto played = rig.pullToEnd();
        EXPECT_EQ(played, test::decodeAll(chirpPath(extension)));
        // The end is reported through the event loop, not from within the pull, so the test has to
        // wait before it reads the events.
        ASSERT_TRUE(rig.waitFor("completed"));
        const QStringList events = rig.takeEvents();
        // The final position must equal the duration reported at the start. Deriving it by
        // replacing the word, "duration 3000" to "position 3000", also covers a format whose
        // length differs, such as aac with 3041.
        const QString end = QString(events.at(0)).replace("duration", "position");
        // The duration and position 0 come from setSource, before resume adds the playing state.
        // The same order is relied on where other tests skip the first three events.
        EXPECT_EQ(events.mid(0, 3), (QStringList{events.at(0), "position 0", "state playing"}));
        EXPECT_EQ(events.mid(events.size() - 3), (QStringList{end, "state completed", "completed"}));
        EXPECT_EQ(rig.engine.state(), PlayerState::completed);
    }
}

TEST(AudioEngine, ReportsTheDurationOfTheDecodedAudio)
{
    // The aac track comes out 41 ms longer than the rest, so a single expected length for all
    // formats would fail.
    const std::map<std::string_view, QString> durations{
        {"mp3", "duration 3000"}, {"wav", "duration 3000"},  {"aac", "duration 3041"}, {"m4a", "duration 3000"},
        {"ogg", "duration 3000"}, {"flac", "duration 3000"}, {"opus", "duration 3000"},
    };
    for (const std::string_view extension : test::kAudioFormats) {
        EngineRig rig;
        rig.engine.setSource(chirp(extension));
        // Both reports must be there as soon as setSource returns; nothing has been pulled and
        // playback has not begun.
        EXPECT_EQ(rig.takeEvents(), (QStringList{durations.at(extension), "position 0"})) << extension;
    }
}

TEST(AudioEngine, ReportsWhatHasBeenPlayedWhileItPlays)
{
    EngineRig rig;
    rig.engine.setSource(chirp("wav"));
    rig.engine.resume();
    // Drops the reports of setSource and resume, so that the last event below can only stem from
    // playing.
    rig.takeEvents();
    rig.pull(22050);
    ASSERT_TRUE(rig.waitForEvent());
    EXPECT_EQ(rig.events.last(), "position 500");
    // 441 frames are 10 ms at 44100 per second, which moves the position from 500 to 510.
    rig.pull(441);
    ASSERT_TRUE(rig.waitFor("position 510"));
}

TEST(AudioEngine, EndOfTrackGivesTheFinalPositionThenNothingMore)
{
    EngineRig rig;
    rig.engine.setSource(chirp("flac"));
    // Starting 100 ms before the end keeps the test short while still passing through the regular
    // end of the track.
    rig.engine.seek(2900ms);
    rig.engine.resume();
    rig.pullToEnd();
    ASSERT_TRUE(rig.waitFor("completed"));
    rig.takeEvents();
    // A few display frames later the reports have ceased.
    EXPECT_FALSE(rig.waitForEvent(100));
    EXPECT_TRUE(rig.events.isEmpty());
}

TEST(AudioEngine, SeekWhilePausedReportsOnlyTheNewPositionAndPlaysFromThere)
{
    const auto reference = test::decodeAll(chirpPath("mp3"));
    EngineRig rig;
    rig.engine.setSource(chirp("mp3"));
    rig.engine.resume();
    rig.pull(10000);
    rig.engine.pause();
    // Clears the reports of playing and pausing. The comparison below then proves that the seek
    // adds one position and no change of state.
    rig.takeEvents();
    rig.engine.seek(1500ms);
    EXPECT_EQ(rig.takeEvents(), QStringList{"position 1500"});
    rig.engine.resume();
    // 1500 ms at 44100 frames per second is frame 66150. Audio decoded ahead before the pause must
    // not be heard here, as the very first sample pulled is already compared.
    EXPECT_EQ(rig.pull(4000), slice(reference, 66150, 70150));
}

TEST(AudioEngine, PauseAndResumeGoOnWithTheNextFrame)
{
    const auto reference = test::decodeAll(chirpPath("ogg"));
    EngineRig rig;
    rig.engine.setSource(chirp("ogg"));
    rig.engine.resume();
    auto played = rig.pull(10000);
    rig.engine.pause();
    // 10000 frames are 226.76 ms, reported as 226, so the fraction is cut off and not rounded. The
    // position has to come before the paused state. The three events skipped are those of
    // setSource and resume.
    EXPECT_EQ(rig.takeEvents().mid(3), (QStringList{"position 226", "state paused"}));
    rig.engine.resume();
    append(played, rig.pull(10000));
    // Joining the two pulls shows that pausing neither drops nor repeats a frame at the seam
    // between them.
    EXPECT_EQ(played, slice(reference, 0, 20000));
}

// Seeks backwards, from about 2267 ms to 500 ms. A late report that still counted the audio handed
// out before the seek would show up as a position that does not fit the new place.
TEST(AudioEngine, PositionsAfterASeekAreNeverBeforeItsTarget)
{
    EngineRig rig;
    rig.engine.setSource(chirp("m4a"));
    rig.engine.resume();
    rig.pull(100000);  // 2267 ms of audio handed out before the seek
    rig.takeEvents();
    rig.engine.seek(500ms);
    ASSERT_TRUE(rig.waitForEvent());
    rig.pull(441);
    ASSERT_TRUE(rig.waitFor("position 510"));
    for (const QString& event : rig.takeEvents()) {
        if (event.startsWith("position")) {
            // The number starts at index 9, after "position " with its space. The check is for the
            // lower bound; the wait above has already established that 510 was reached.
            EXPECT_GE(event.mid(9).toInt(), 500) << event.toStdString();
        }
    }
}

TEST(AudioEngine, SeekPastTheEndStandsAtTheEnd)
{
    EngineRig rig;
    rig.engine.setSource(chirp("wav"));
    rig.takeEvents();
    rig.engine.seek(10s);
    // The target of 10 s is cut down to the track's length, and the position reported is the one
    // really taken, not the one asked for.
    EXPECT_EQ(rig.takeEvents(), QStringList{"position 3000"});
    rig.engine.resume();
    // At the end there is no audio left to hand out, yet playing from there must still complete
    // and not wait for frames that never come.
    EXPECT_TRUE(rig.pull(100).empty());
    EXPECT_TRUE(rig.waitFor("completed"));
}

TEST(AudioEngine, StopReportsStoppedEveryTimeAndRewinds)
{
    const auto reference = test::decodeAll(chirpPath("wav"));
    EngineRig rig;
    rig.engine.setSource(chirp("wav"));
    rig.engine.resume();
    rig.pull(30000);
    rig.takeEvents();
    rig.engine.stop();
    rig.engine.stop();
    // The second stop changes nothing but reports the state and the position again, so a caller
    // may wait for the stopped report without knowing the state beforehand.
    EXPECT_EQ(rig.takeEvents(), (QStringList{"state stopped", "position 0", "state stopped", "position 0"}));
    EXPECT_TRUE(rig.pull(100).empty());  // stopped: nothing is pulled
    rig.engine.resume();
    // No seek is made after the stop: resume itself must begin at frame 0 and not at 30000, where
    // playback had been.
    EXPECT_EQ(rig.pull(1000), slice(reference, 0, 1000));
}

TEST(AudioEngine, CompletedTrackStartsAgainOnResume)
{
    const auto reference = test::decodeAll(chirpPath("opus"));
    EngineRig rig;
    rig.engine.setSource(chirp("opus"));
    rig.engine.resume();
    rig.pullToEnd();
    ASSERT_TRUE(rig.waitFor("completed"));
    rig.takeEvents();

    rig.engine.resume();
    // Resuming a completed track without a seek starts over from frame 0, and the second run must
    // be able to complete just like the first.
    EXPECT_EQ(rig.pull(2000), slice(reference, 0, 2000));
    rig.pullToEnd();
    ASSERT_TRUE(rig.waitFor("completed"));
    rig.takeEvents();

    rig.engine.seek(2000ms);
    EXPECT_EQ(rig.takeEvents(), QStringList{"position 2000"});
    // Seeking does not leave the completed state, but it does set the place where the next resume
    // starts, in contrast to the restart from zero above.
    EXPECT_EQ(rig.engine.state(), PlayerState::completed);
    rig.engine.resume();
    const auto again = rig.pull(2000);
    // This track runs at 48000 frames per second, so 2000 ms is frame 96000. The comparison is by
    // error level and not by equality, because a lossy decoder that starts in the middle need not
    // give the same bits as one that ran from the beginning.
    EXPECT_LT(test::errorDb(again, slice(reference, 96000, 98000)), test::kCodecErrorLimitDb);
}

TEST(AudioEngine, VolumeScalesEverySampleWithinZeroToOne)
{
    const auto reference = test::decodeAll(chirpPath("flac"));
    struct Case {
        double volume;
        float factor;
    };
    // Values outside the range are brought to its nearest end: 2.0 plays like 1.0 and -1.0 like
    // 0.0. NaN needs a case of its own, since it compares false with both bounds and would slip
    // through a plain clamp; it has to mute. Factors of 0, 0.5 and 1 allow an exact comparison of
    // floats.
    const Case cases[] = {{0.5, 0.5f}, {0.0, 0.0f}, {2.0, 1.0f}, {-1.0, 0.0f},
                          {std::numeric_limits<double>::quiet_NaN(), 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume);
        EngineRig rig;
        rig.engine.setSource(chirp("flac"));
        rig.engine.setVolume(c.volume);
        rig.engine.resume();
        const auto played = rig.pull(4000);
        // The size is asserted first: with an empty pull the loop below would check nothing and
        // pass.
        ASSERT_EQ(played.size(), 4000u);
        for (std::size_t i = 0; i < played.size(); ++i)
            ASSERT_EQ(played[i], reference[i] * c.factor) << i;
    }
}

TEST(AudioEngine, WithoutASourceSeekAndResumeFail)
{
    EngineRig rig;
    EXPECT_THROW(rig.engine.resume(), AudioError);
    EXPECT_THROW(rig.engine.seek(1s), AudioError);
    // A file that cannot be opened leaves the engine without a source, so the resume after it must
    // fail in the same way as the one before.
    EXPECT_THROW(rig.engine.setSource(chirp("missing")), AudioError);
    EXPECT_THROW(rig.engine.resume(), AudioError);
    EXPECT_EQ(rig.engine.state(), PlayerState::stopped);
}

TEST(AudioEngine, DisposeReportsDisposedAndRefusesEverythingAfter)
{
    EngineRig rig;
    rig.engine.setSource(chirp("mp3"));
    rig.engine.resume();
    rig.takeEvents();
    rig.engine.dispose();
    // Playing is under way when dispose is called, but disposed is the one event expected: no
    // stopped state or last position goes with it.
    EXPECT_EQ(rig.takeEvents(), QStringList{"state disposed"});
    EXPECT_THROW(rig.engine.resume(), AudioError);
    EXPECT_THROW(rig.engine.setSource(chirp("mp3")), AudioError);
    // A second dispose must neither throw nor report again, which the quiet 100 ms after it
    // confirm.
    rig.engine.dispose();
    EXPECT_FALSE(rig.waitForEvent(100));
}

// The decoder's pieces that fail, and those that play what there is.
TEST(AudioEngine, DamagedFilesAreRefusedOrPlayedButNeverCrash)
{
    const test::TempDir folder;
    const std::string mp3 = test::readFile(chirpPath("mp3"));
    const std::string flac = test::readFile(chirpPath("flac"));
    std::string flipped = test::readFile(chirpPath("m4a"));
    // Inverts every 97th byte from the first third onwards, so the start of the file stays whole
    // and the damage is spread over the rest in the same way on each run.
    for (std::size_t i = flipped.size() / 3; i < flipped.size(); i += 97)
        flipped[i] = static_cast<char>(~flipped[i]);
    // With `either` the decoder may refuse the file or play it. What remains required is that a
    // file once accepted plays through to completion.
    enum class Outcome { refused, played, either };
    struct Case {
        std::string name;
        std::string bytes;
        Outcome outcome;
    };
    // Half a file still counts as playable, while a file that ends after 60 bytes has no audio to
    // offer. The mp3 data under a wav name must play, so the format has to be found from the
    // content and not from the extension.
    const Case cases[] = {
        {"empty.mp3", "", Outcome::refused},
        {"notes.mp3", "This is a text file, not audio.\n", Outcome::refused},
        {"header-only.flac", flac.substr(0, 60), Outcome::refused},
        {"half.mp3", mp3.substr(0, mp3.size() / 2), Outcome::played},
        {"half.flac", flac.substr(0, flac.size() / 2), Outcome::played},
        {"mp3-named.wav", mp3, Outcome::played},
        {"flipped.m4a", flipped, Outcome::either},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineRig rig;
        const QString path = QString::fromStdString(folder.write(c.name, c.bytes).string());
        try {
            rig.engine.setSource(path);
        } catch (const AudioError& error) {
            // A refusal is right for `refused` and `either`. Going on to the next case skips the
            // playback below, as there is no source to resume.
            EXPECT_NE(c.outcome, Outcome::played) << error.what();
            continue;
        }
        EXPECT_NE(c.outcome, Outcome::refused);
        rig.engine.resume();
        rig.pullToEnd();
        EXPECT_TRUE(rig.waitFor("completed"));
    }
}

TEST(AudioEngine, TruncatedFilePlaysWhatIsThereThenCompletes)
{
    const test::TempDir folder;
    const std::string wav = test::readFile(chirpPath("wav"));
    // Keeps the 44 bytes of header and 50000 frames of 2 bytes each. The header is copied
    // unchanged from the full file of 132300 frames, so the length it gives no longer matches the
    // data.
    const auto path = folder.write("cut.wav", wav.substr(0, 44 + 2 * 50000));
    const auto reference = test::decodeAll(chirpPath("wav"));
    EngineRig rig;
    rig.engine.setSource(QString::fromStdString(path.string()));
    // 50000 frames at 44100 per second are 1133.8 ms, reported as 1133: the duration follows the
    // audio that is there.
    EXPECT_EQ(rig.takeEvents().first(), "duration 1133");
    rig.engine.resume();
    EXPECT_EQ(rig.pullToEnd(), slice(reference, 0, 50000));
    EXPECT_TRUE(rig.waitFor("completed"));
}

TEST(AudioEngine, WithoutASoundDevicePlayFailsWithTheDevicesText)
{
    const char* previous = std::getenv("SDL_AUDIODRIVER");
    // The value is copied because a later setenv may invalidate the pointer that getenv returned.
    const std::string restore = previous != nullptr ? previous : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    auto engine = createAudioEngine();
    // Setting the source must succeed without a device; the failure belongs to resume, the first
    // call that needs the output.
    engine->setSource(chirp("wav"));
    try {
        engine->resume();
        ADD_FAILURE() << "resume should fail without a device";
    } catch (const AudioError& error) {
        EXPECT_NE(std::string(error.what()), "");
    }
    // None of these may throw after the failed resume: the engine keeps its source and can still
    // be moved, stopped and disposed of.
    engine->seek(1s);
    engine->stop();
    engine->dispose();
    setenv("SDL_AUDIODRIVER", restore.c_str(), 1);
}

TEST(AudioEngine, PlaysThroughTheSoundDeviceInRealTime)
{
    auto engine = createAudioEngine();
    QSignalSpy completed(engine.get(), &AudioComponent::completed);
    QSignalSpy positions(engine.get(), &AudioComponent::positionChanged);
    engine->setSource(chirp("mp3"));
    // Leaves 300 ms to play, long enough for several position reports and short enough for a test
    // that runs in real time.
    engine->seek(2700ms);
    engine->resume();
    // The wait runs the event loop, which the engine's reports need in order to arrive.
    ASSERT_TRUE(completed.wait(10000));
    ASSERT_GE(positions.size(), 3);
    EXPECT_EQ(positions.last().at(0).value<std::chrono::microseconds>(), 3000ms);
    // Starts at the second report because the first is the position 0 of setSource, which lies
    // before the seek target.
    for (int i = 1; i < positions.size(); ++i)
        EXPECT_GE(positions.at(i).at(0).value<std::chrono::microseconds>(), 2700ms);
}

TEST(AudioEngine, PacedCaptureHearsTheTrackInRealTime)
{
    const auto reference = test::decodeAll(chirpPath("wav"));
    // The engine takes ownership of the output. The plain pointer is kept to read the capture and
    // is valid as long as the engine lives.
    auto* output = new PacedCaptureOutput;
    AudioEngine engine{std::unique_ptr<AudioOutput>(output)};
    QSignalSpy completed(&engine, &AudioComponent::completed);
    engine.setSource(chirp("wav"));
    engine.seek(2800ms);
    engine.resume();
    ASSERT_TRUE(completed.wait(10000));
    // A callback may come up empty while the decoder starts; after that the
    // track goes on without a gap to its end.
    const auto heard = output->captured();
    // The slice runs from 2.8 s, frame 123480, to the end at 3 s, frame 132300.
    const auto track = slice(reference, 123480, 132300);
    // Looks for the whole slice as one unbroken run, so silence before it is allowed but a gap
    // inside it makes the search fail.
    const auto found = std::search(heard.begin(), heard.end(), track.begin(), track.end());
    EXPECT_NE(found, heard.end());
}

// The decoder refills the ring only now and then, while the output plays on at the
// device's pace: a seek into a ring full of older audio must not leave the output
// waiting for the new audio, playing or paused at the seek.
TEST(AudioEngine, PacedCaptureHearsEverySampleAfterASeekIntoAFullRing)
{
    struct SeekCase {
        const char* name;
        bool pausedAtSeek;
    };
    const SeekCase cases[] = {{"while playing", false}, {"while paused", true}};
    const auto reference = test::decodeAll(chirpPath("wav"));
    for (const SeekCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto* output = new PacedCaptureOutput;
        AudioEngine engine{std::unique_ptr<AudioOutput>(output)};
        QSignalSpy completed(&engine, &AudioComponent::completed);
        engine.setSource(chirp("wav"));
        engine.resume();
        QTest::qWait(1000);  // far longer than the ring takes to fill
        if (c.pausedAtSeek)
            engine.pause();
        // The target lies ahead of what has been heard after one second, so audio queued before
        // the seek would be noticed as a break in the track.
        engine.seek(1500ms);
        if (c.pausedAtSeek) {
            // Stays paused for a while after the seek, so that resuming does not simply follow on
            // the heels of it.
            QTest::qWait(300);
            engine.resume();
        }
        ASSERT_TRUE(completed.wait(10000));
        const auto heard = output->captured();
        // From 1.5 s, frame 66150, to the end. The search needs all 66150 frames in one run, so a
        // single missing sample after the seek is enough to fail.
        const auto rest = slice(reference, 66150, 132300);
        EXPECT_NE(std::search(heard.begin(), heard.end(), rest.begin(), rest.end()), heard.end());
    }
}

// ---- the gapless loop region ----

// The bounds in seconds that lie `nudge` frames off the given frames: the
// engine takes the nearest frame.
LoopBounds boundsAround(std::int64_t a, std::optional<std::int64_t> b, int rate, double nudge = 0.0)
{
    // The nudge moves A later and B earlier. With 0.45, frames 22067 and 26480 become 22067.45 and
    // 26479.55, which round back to the same frames, whereas cutting off would lose a frame at B
    // and rounding up would add one at A. It must stay below 0.5.
    const auto seconds = [&](std::int64_t frame, double off) { return (static_cast<double>(frame) + off) / rate; };
    return {seconds(a, nudge), b ? std::optional(seconds(*b, -nudge)) : std::nullopt};
}

// Kept in seconds because the formats differ in sample rate; the test turns both values into
// frames with the rate of the source.
struct LoopCase {
    double a;  // seconds
    double length;
};

// Plays from shortly before A into a loop and checks three passes sample by
// sample against the decode from the start.
TEST(AudioEngineLoop, OutputIsTheRegionRepeated)
{
    // One short loop that comes round quickly and one of more than a second, both starting well
    // inside the track of about 3 s.
    const LoopCase loops[] = {{0.5, 0.1}, {1.0, 1.3}};
    for (const std::string_view extension : test::kAudioFormats) {
        const auto reference = test::decodeAll(chirpPath(extension));
        for (const LoopCase& loop : loops) {
            SCOPED_TRACE(std::string(extension) + " length " + std::to_string(loop.length));
            EngineRig rig;
            rig.engine.setSource(chirp(extension));
            const int rate = rig.engine.sourceFormat()->sampleRate;
            // The odd offsets keep the bounds off round times. At 44100 per second the first loop
            // has A at 22050 + 17 = 22067 and B at 22067 + 4410 + 3 = 26480, a region of 4413
            // frames.
            const auto a = static_cast<std::int64_t>(loop.a * rate) + 17;
            const auto b = a + static_cast<std::int64_t>(loop.length * rate) + 3;
            rig.engine.setLoopRegion(boundsAround(a, b, rate, 0.45));
            rig.engine.seek(std::chrono::milliseconds(static_cast<int>(loop.a * 1000) - 200));
            rig.engine.resume();
            // The frame of the seek target: 200 ms before 0.5 s is 300 ms, or frame 13230 at 44100
            // per second.
            const std::int64_t start = (static_cast<std::int64_t>(loop.a * 1000) - 200) * rate / 1000;
            // Takes the run up to B and three more passes: 13250 + 3 * 4413 = 26489 frames in the
            // first loop at 44100.
            const auto played = rig.pull(static_cast<int>(b - start + 3 * (b - a)));

            std::vector<float> expected = slice(reference, start, b);
            std::vector<std::int64_t> seams;
            for (int pass = 0; pass < 3; ++pass) {
                // Remembers where each pass begins in the output, here 13250, 17663 and 22076, for
                // the closer look at the joins below.
                seams.push_back(static_cast<std::int64_t>(expected.size()));
                append(expected, slice(reference, a, b));
            }
            ASSERT_EQ(played.size(), expected.size());
            if (test::decodesBitExact(extension)) {
                for (std::size_t i = 0; i < played.size(); ++i)
                    ASSERT_EQ(played[i], expected[i]) << "frame " << i;
                continue;
            }
            EXPECT_LT(test::errorDb(played, expected), test::kCodecErrorLimitDb);
            // Over the whole output a short click at a join would hardly raise the error. Each
            // join is therefore measured alone, with 64 frames on either side; the regions are far
            // longer than that, so the window stays within the data.
            for (const std::int64_t seam : seams) {
                const std::span got(played.data() + seam - 64, 128);
                const std::span want(expected.data() + seam - 64, 128);
                EXPECT_LT(test::errorDb(got, want), test::kCodecErrorLimitDb) << "seam at " << seam;
            }
        }
    }
}

// A loop of 10 ms makes every block of the ring that short: the decoder's pauses
// must follow the audio really queued, or the device runs dry between refills.
TEST(AudioEngineLoop, PacedCaptureHearsATinyLoopWithoutAGap)
{
    const auto reference = test::decodeAll(chirpPath("wav"));
    auto* output = new PacedCaptureOutput;
    AudioEngine engine{std::unique_ptr<AudioOutput>(output)};
    engine.setSource(chirp("wav"));
    const int rate = engine.sourceFormat()->sampleRate;
    // At 44100 the region is frames 22050 to 22491, and the seek to 500 ms lands exactly on A.
    const std::int64_t a = rate / 2;
    const std::int64_t b = a + rate / 100;
    engine.setLoopRegion(boundsAround(a, b, rate));
    engine.seek(500ms);
    engine.resume();
    QTest::qWait(2000);
    engine.stop();
    std::vector<float> passes;
    // 120 passes of 10 ms are 1.2 s of unbroken sound to be found in 2 s of capture, which leaves
    // room for a slow start.
    for (int pass = 0; pass < 120; ++pass)
        append(passes, slice(reference, a, b));
    const auto heard = output->captured();
    EXPECT_NE(std::search(heard.begin(), heard.end(), passes.begin(), passes.end()), heard.end());
}

TEST(AudioEngineLoop, PositionsFollowTheWrapAndEveryWrapIsToldBeforeThem)
{
    EngineRig rig;
    rig.engine.setSource(chirp("wav"));
    rig.engine.setLoopRegion(LoopBounds{1.0, 2.0});
    rig.engine.seek(1900ms);
    rig.engine.resume();
    // 4410 frames lead from 1900 ms to B at 2 s, and 22050 more run from A at 1 s to 1500 ms.
    rig.pull(4410 + 22050);
    ASSERT_TRUE(rig.waitFor("position 1500"));
    QStringList events = rig.takeEvents();
    EXPECT_EQ(events.filter("wrapped").size(), 1);
    // The wrap must stand directly before the first position after it, so a listener never sees
    // the position jump back without having been told why.
    EXPECT_EQ(events.indexOf("wrapped") + 1, events.indexOf("position 1500")) << events.join(", ").toStdString();

    // Two more turns between two reports are two events.
    rig.pull(2 * 44100);
    ASSERT_TRUE(rig.waitFor("position 1500"));
    events = rig.takeEvents();
    EXPECT_EQ(events.filter("wrapped").size(), 2) << events.join(", ").toStdString();

    // Pause reports what was heard up to there, turns included.
    rig.pull(44100);
    // There is no wait here: pause itself must deliver the outstanding wrap and position.
    rig.engine.pause();
    events = rig.takeEvents();
    EXPECT_EQ(events.filter("wrapped").size(), 1) << events.join(", ").toStdString();
    EXPECT_EQ(events.indexOf("wrapped") + 1, events.indexOf("position 1500")) << events.join(", ").toStdString();
}

TEST(AudioEngineLoop, ARegionThatCannotLoopIsRefusedAndNoneIsInEffect)
{
    const auto reference = test::decodeAll(chirpPath("wav"));
    struct Case {
        const char* name;
        LoopBounds bounds;
    };
    // The cases on the edge are A at 3.0 s, where no frame is left to play, and B a fifth of a
    // frame after A, where both fall on frame 44100 and the region would be empty.
    const Case cases[] = {
        {"A at the end", {3.0, std::nullopt}},
        {"A past the end", {3.5, 4.0}},
        {"A equal to B", {1.0, 1.0}},
        {"A after B", {1.5, 1.0}},
        {"A and B on one frame", {1.0, 1.0 + 0.2 / 44100}},
        {"A below zero", {-0.5, 1.0}},
        {"A not a number", {std::nan(""), 1.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineRig rig;
        rig.engine.setSource(chirp("wav"));
        // A valid region is set first, to show that a refused one clears it and does not leave it
        // in force.
        rig.engine.setLoopRegion(LoopBounds{1.0, 1.1});
        EXPECT_THROW(rig.engine.setLoopRegion(c.bounds), AudioError);
        // The region before is gone as well: playback runs on past its B.
        rig.engine.seek(1000ms);
        rig.engine.resume();
        // 8820 frames are 200 ms, twice the length of the first region. Had it survived, playback
        // would jump back to 44100 after 4410 frames.
        EXPECT_EQ(rig.pull(8820), slice(reference, 44100, 44100 + 8820));
    }
}

TEST(AudioEngineLoop, WithoutASourceThereIsNoRegion)
{
    EngineRig rig;
    EXPECT_THROW(rig.engine.setLoopRegion(LoopBounds{1.0, 2.0}), AudioError);
    // Clearing a region that cannot exist is allowed, so a caller can switch looping off without
    // checking for a source.
    EXPECT_NO_THROW(rig.engine.setLoopRegion(std::nullopt));
}

TEST(AudioEngineLoop, ANewSourceDropsTheRegion)
{
    const auto reference = test::decodeAll(chirpPath("flac"));
    EngineRig rig;
    rig.engine.setSource(chirp("wav"));
    rig.engine.setLoopRegion(LoopBounds{1.0, 1.1});
    // The region belonged to the wav track. If it carried over, the pull below would wrap at 1.1
    // s, halfway through.
    rig.engine.setSource(chirp("flac"));
    rig.engine.seek(1000ms);
    rig.engine.resume();
    EXPECT_EQ(rig.pull(8820), slice(reference, 44100, 44100 + 8820));
}

TEST(AudioEngineLoop, ARegionSetAfterTheTrackEndedLoopsWhenItPlaysAgain)
{
    const auto reference = test::decodeAll(chirpPath("wav"));
    EngineRig rig;
    rig.engine.setSource(chirp("wav"));
    rig.engine.seek(2900ms);
    rig.engine.resume();
    rig.pullToEnd();
    ASSERT_TRUE(rig.waitFor("completed"));
    // The decoder has already run to the end of the track here, so the new region has to take
    // effect through the seek and resume that follow.
    rig.engine.setLoopRegion(boundsAround(44100, 48510, 44100));
    rig.engine.seek(1000ms);
    rig.engine.resume();
    std::vector<float> expected = slice(reference, 44100, 48510);
    append(expected, slice(reference, 44100, 48510));
    EXPECT_EQ(rig.pull(2 * 4410), expected);
}

TEST(AudioEngineLoop, SwitchedOffInsideTheRegionPlaysOnPastB)
{
    const auto reference = test::decodeAll(chirpPath("flac"));
    EngineRig rig;
    rig.engine.setSource(chirp("flac"));
    rig.engine.setLoopRegion(boundsAround(44100, 48510, 44100));
    rig.engine.seek(1000ms);
    rig.engine.resume();
    // One full pass and 2000 frames of the second, so the region is switched off while playback is
    // inside it.
    auto played = rig.pull(4410 + 2000);
    rig.engine.setLoopRegion(std::nullopt);
    append(played, rig.pull(10000));
    std::vector<float> expected = slice(reference, 44100, 48510);
    // The second pass runs on for 2000 + 10000 frames from A, crossing B after 4410 of them. A
    // wrap already decoded ahead must not be heard, and no frame may be lost at the switch.
    append(expected, slice(reference, 44100, 44100 + 12000));
    EXPECT_EQ(played, expected);
}

TEST(AudioEngineLoop, ALoopEndPastTheTrackWrapsAtTheEnd)
{
    const auto reference = test::decodeAll(chirpPath("mp3"));
    EngineRig rig;
    rig.engine.setSource(chirp("mp3"));
    // B lies far beyond the 132300 frames of the track. This is not refused, unlike an A past the
    // end: the track's end takes the place of B.
    rig.engine.setLoopRegion(boundsAround(130000, 1'000'000, 44100));
    rig.engine.seek(2900ms);
    rig.engine.resume();
    std::vector<float> expected = slice(reference, 127890, 132300);
    append(expected, slice(reference, 130000, 132300));
    // 4410 frames lead from 2900 ms, frame 127890, to the end, and 2300 more make one pass from A
    // at 130000.
    EXPECT_EQ(rig.pull(4410 + 2300), expected);
}

}  // namespace
}  // namespace orvanta
