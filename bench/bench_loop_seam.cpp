// Where an A/B loop really turns. A track of noise (every stretch of it unlike
// every other) plays in the loop A..B at real-time pace into a capture, first
// through the whole player (the controller keeps the engine's loop region on
// the loop, position reports per display frame), then with the engine's loop
// region set directly; the capture is located in a decode of the file from its
// start, which shows where playback left the track and where it came back.
// The player's run ends with a drag of marker B, which shows how long setting
// the region holds the GUI thread. The inputs are generated with the ffmpeg
// CLI on first use and kept in the temp folder; they are never committed.
#include "bench_loop_seam_runs.h"
#include "scripted_dialogs.h"

#include "platform/audio/audio_decoder.h"
#include "platform/audio/audio_engine.h"
#include "platform/audio/paced_capture_output.h"
#include "services/audio_player_service.h"
#include "services/csv_converter_service.h"
#include "services/dravik_db_converter_service.h"
#include "services/library_service.h"
#include "services/loop_db_service.h"
#include "services/practice_log_service.h"
#include "services/sections_service.h"
#include "services/storage_service.h"
#include "services/waveform/waveform_service.h"
#include "ui/controllers/player_controller.h"

#include <tarnel/tarnel.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace orvanta;
using bench::HeardRun;
using bench::HeardRunFinder;
namespace fs = std::filesystem;

// Loops at whole tenths of a second, as the buttons and the seek bar set them,
// and at arbitrary points, as typed values and stored loops may have them.
struct LoopPoints {
    const char* name;
    double a;
    double b;
};

const std::array<LoopPoints, 2> kLoops{{{"tenths", 10.0, 12.5}, {"arbitrary", 7.31234, 9.87654}}};
constexpr int kTrackSeconds = 15;
constexpr int kDefaultSeams = 5;

// The drag of marker B at the end of the player's run: one loop change per
// display frame, as mouse moves arrive.
constexpr int kDragSteps = 60;
constexpr auto kDragStepInterval = std::chrono::milliseconds(16);

// Lossy codecs decode a little differently after a seek than from the start.
constexpr float kTolerance = 1e-3f;

// Noise below 4 kHz: every codec keeps it as a waveform instead of
// synthesising noise of its own in its place.
const QString kSignal =
    QStringLiteral("anoisesrc=d=%1:c=white:r=44100:a=0.5:s=20240611,lowpass=f=4000").arg(kTrackSeconds);

struct Encoding {
    const char* name;
    const char* file;
    std::vector<const char*> options;
};

const std::array<Encoding, 8> kEncodings{{
    {"mp3", "noise.mp3", {"-c:a", "libmp3lame", "-b:a", "192k"}},
    {"mp3-vbr", "noise-vbr.mp3", {"-c:a", "libmp3lame", "-q:a", "2"}},
    {"wav", "noise.wav", {"-c:a", "pcm_s16le"}},
    {"aac", "noise.aac", {"-c:a", "aac", "-b:a", "160k"}},
    {"m4a", "noise.m4a", {"-c:a", "aac", "-b:a", "160k"}},
    {"ogg", "noise.ogg", {"-c:a", "libvorbis", "-q:a", "5"}},
    {"flac", "noise.flac", {"-c:a", "flac"}},
    {"opus", "noise.opus", {"-c:a", "libopus", "-b:a", "128k"}},
}};

QString qPath(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

// Generates the file unless it is there from an earlier run.
fs::path input(const Encoding& encoding)
{
    const fs::path folder = fs::temp_directory_path() / "orvanta-bench-loop-seam";
    fs::create_directories(folder);
    const fs::path file = folder / encoding.file;
    if (fs::exists(file))
        return file;
    QStringList arguments{"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", kSignal, "-ac", "1"};
    for (const char* option : encoding.options)
        arguments << option;
    const fs::path partial = folder / (std::string("partial-") + encoding.file);
    arguments << qPath(partial);
    if (QProcess::execute("ffmpeg", arguments) != 0) {
        std::fprintf(stderr, "bench_loop_seam needs the ffmpeg CLI (scripts/setup.sh fixtures)\n");
        std::exit(1);
    }
    fs::rename(partial, file);
    return file;
}

// The first channel of a whole decode from the start: the track's own timeline.
struct Track {
    int sampleRate = 0;
    int channels = 0;
    std::vector<float> samples;
};

Track decode(const fs::path& file)
{
    AudioDecoder decoder(file);
    Track track{decoder.format().sampleRate, decoder.format().channels, {}};
    std::vector<float> chunk(static_cast<std::size_t>(4096 * track.channels));
    while (const int got = decoder.read(chunk.data(), 4096)) {
        for (int frame = 0; frame < got; ++frame)
            track.samples.push_back(chunk[static_cast<std::size_t>(frame * track.channels)]);
    }
    return track;
}

std::vector<float> firstChannel(const std::vector<float>& interleaved, int channels)
{
    std::vector<float> channel;
    channel.reserve(interleaved.size() / static_cast<std::size_t>(channels));
    for (std::size_t i = 0; i < interleaved.size(); i += static_cast<std::size_t>(channels))
        channel.push_back(interleaved[i]);
    return channel;
}

// Long enough for the seams asked for and half a pass more.
std::chrono::milliseconds playingTime(const LoopPoints& loop, int seams)
{
    return std::chrono::milliseconds(std::lround((seams + 0.5) * (loop.b - loop.a) * 1000));
}

void runEventLoopFor(std::chrono::milliseconds span)
{
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    loop.exec();
}

// The engine, with the time each setting of the loop region held the calling
// thread written down.
class TimedEngine final : public AudioComponent {
public:
    explicit TimedEngine(std::unique_ptr<AudioOutput> output) : engine_(std::move(output))
    {
        connect(&engine_, &AudioComponent::positionChanged, this, &AudioComponent::positionChanged);
        connect(&engine_, &AudioComponent::durationChanged, this, &AudioComponent::durationChanged);
        connect(&engine_, &AudioComponent::completed, this, &AudioComponent::completed);
        connect(&engine_, &AudioComponent::stateChanged, this, &AudioComponent::stateChanged);
        connect(&engine_, &AudioComponent::loopWrapped, this, &AudioComponent::loopWrapped);
        connect(&engine_, &AudioComponent::passGapChanged, this, &AudioComponent::passGapChanged);
    }

    void setVolume(double volume) override { engine_.setVolume(volume); }
    void stop() override { engine_.stop(); }
    void setSource(const QString& path) override { engine_.setSource(path); }
    void resume() override { engine_.resume(); }
    void pause() override { engine_.pause(); }
    void seek(std::chrono::microseconds position) override { engine_.seek(position); }
    void dispose() override { engine_.dispose(); }
    void setTempo(const TempoSetting& tempo) override { engine_.setTempo(tempo); }
    void setTempoAtNextWrap(const TempoSetting& tempo) override { engine_.setTempoAtNextWrap(tempo); }
    void setPassGaps(const PassGaps& gaps) override { engine_.setPassGaps(gaps); }
    void pauseAtNextWrap(bool on) override { engine_.pauseAtNextWrap(on); }

    void setLoopRegion(const std::optional<LoopBounds>& region) override
    {
        const auto start = std::chrono::steady_clock::now();
        try {
            engine_.setLoopRegion(region);
        } catch (...) {
            holds.push_back(std::chrono::steady_clock::now() - start);
            throw;
        }
        holds.push_back(std::chrono::steady_clock::now() - start);
    }

    std::vector<std::chrono::steady_clock::duration> holds;

private:
    AudioEngine engine_;
};

struct PlayerRun {
    std::vector<float> captured;
    std::vector<std::chrono::steady_clock::duration> loadHolds;  // while the track was loaded and started
    std::vector<std::chrono::steady_clock::duration> dragHolds;
};

// The whole player as the program builds it, on storage in a temp folder, with
// the option on that makes Play start at A.
PlayerRun loopWithController(const fs::path& file, const LoopPoints& loop, int seams)
{
    QTemporaryDir folder;
    tarnel::TarnelImpl store;
    StorageService storage{store};
    storage.initialize(folder.filePath("documents"));
    test::ScriptedDialogs dialogs;
    auto* output = new PacedCaptureOutput;
    auto* engine = new TimedEngine(std::unique_ptr<AudioOutput>(output));
    PlayerController controller(
        std::make_unique<AudioPlayerService>(std::unique_ptr<AudioComponent>(engine)),
        std::make_unique<CsvConverterService>(AndroidFilePermissionService{}, dialogs),
        std::make_unique<LibraryService>(AndroidFilePermissionService{}, dialogs),
        std::make_unique<LoopDbService>(storage, AndroidFilePermissionService{}, dialogs),
        std::make_unique<DravikDbConverterService>(AndroidFilePermissionService{}, dialogs), storage,
        std::make_unique<PracticeLogService>(storage, dialogs),
        std::make_unique<WaveformService>(folder.filePath("cache")), std::make_unique<SectionsService>(storage));
    dialogs.answer(qPath(file));
    controller.pickFiles(1);
    controller.selectTrack(0, 1);
    controller.setPlayFromAAfterTrackChange(true);
    controller.updateLoop(loop.a, loop.b, true);
    QCoreApplication::sendPostedEvents();  // the duration, then the loop region
    controller.play();
    runEventLoopFor(playingTime(loop, seams));
    PlayerRun run{output->captured(), std::exchange(engine->holds, {}), {}};

    for (int step = 1; step <= kDragSteps; ++step) {
        controller.updateLoop(std::nullopt, loop.b + 0.01 * step);
        runEventLoopFor(kDragStepInterval);
    }
    runEventLoopFor(kDragStepInterval);
    run.dragHolds = engine->holds;
    controller.pause();
    if (controller.errorMessage)
        std::fprintf(stderr, "  %s\n", qPrintable(*controller.errorMessage));
    return run;
}

PlayerRun loopWithRegion(const fs::path& file, const LoopPoints& loop, int seams)
{
    auto* output = new PacedCaptureOutput;
    AudioEngine engine{std::unique_ptr<AudioOutput>(output)};
    engine.setSource(qPath(file));
    engine.setLoopRegion(LoopBounds{loop.a, loop.b});
    engine.seek(std::chrono::milliseconds(std::lround(loop.a * 1000)));
    engine.resume();
    runEventLoopFor(playingTime(loop, seams));
    engine.pause();
    return {output->captured(), {}, {}};
}

// One turn of the loop: where playback left the track and where it came back
// (track frames), and what was heard in between.
struct Seam {
    std::int64_t left = 0;
    std::int64_t reentered = 0;
    std::int64_t silent = 0;
    std::int64_t other = 0;
};

struct LoopPlayback {
    std::vector<Seam> seams;
    int glitches = 0;  // jumps inside a pass: audio repeated or skipped
    double differenceDb = 0;
};

LoopPlayback analyse(const std::vector<float>& heard, const HeardRunFinder& finder, std::int64_t loopLength)
{
    const std::vector<HeardRun> runs = finder.find(heard);
    LoopPlayback playback;
    playback.differenceDb = finder.differenceDb(heard, runs);
    for (std::size_t i = 1; i < runs.size(); ++i) {
        const HeardRun& before = runs[i - 1];
        const HeardRun& after = runs[i];
        if (after.trackFrom > before.trackTo() - loopLength / 2) {
            ++playback.glitches;
            continue;
        }
        const auto silent = std::count_if(heard.begin() + before.heardTo, heard.begin() + after.heardFrom,
                                          HeardRunFinder::silent);
        const std::int64_t between = after.heardFrom - before.heardTo;
        playback.seams.push_back({before.trackTo(), after.trackFrom, silent, between - silent});
    }
    return playback;
}

// The smallest and largest of some frame counts, printed in samples and milliseconds.
class Spread {
public:
    explicit Spread(int sampleRate) : rate_(sampleRate) {}

    void add(long long value)
    {
        min_ = std::min(min_, value);
        max_ = std::max(max_, value);
    }

    std::string text() const
    {
        char buffer[96] = "-";
        if (min_ == max_)
            std::snprintf(buffer, sizeof buffer, "%+lld (%+.2f ms)", min_, milliseconds(min_));
        else if (min_ < max_)
            std::snprintf(buffer, sizeof buffer, "%+lld..%+lld (%+.2f..%+.2f ms)", min_, max_, milliseconds(min_),
                          milliseconds(max_));
        return buffer;
    }

private:
    double milliseconds(long long frames) const { return 1000.0 * static_cast<double>(frames) / rate_; }

    int rate_;
    long long min_ = std::numeric_limits<long long>::max();
    long long max_ = std::numeric_limits<long long>::min();
};

void printHeader(const char* title)
{
    std::printf("\n%s\n", title);
    std::printf("  %-8s %-9s %5s  %-30s  %-30s  %-28s  %-24s  %8s  %10s\n", "format", "loop", "seams",
                "left: B' - B", "re-entered: A' - A", "gap: silence", "gap: other audio", "glitches", "difference");
}

void printRow(const Encoding& encoding, const LoopPoints& loop, const Track& track, const LoopPlayback& playback)
{
    Spread left(track.sampleRate);
    Spread reentered(track.sampleRate);
    Spread silent(track.sampleRate);
    Spread other(track.sampleRate);
    const std::int64_t a = std::llround(loop.a * track.sampleRate);
    const std::int64_t b = std::llround(loop.b * track.sampleRate);
    for (const Seam& seam : playback.seams) {
        left.add(seam.left - b);
        reentered.add(seam.reentered - a);
        silent.add(seam.silent);
        other.add(seam.other);
    }
    const std::string difference =
        std::isinf(playback.differenceDb) ? "exact" : std::to_string(std::lround(playback.differenceDb)) + " dB";
    std::printf("  %-8s %-9s %5zu  %-30s  %-30s  %-28s  %-24s  %8d  %10s\n", encoding.name, loop.name,
                playback.seams.size(), left.text().c_str(), reentered.text().c_str(), silent.text().c_str(), other.text().c_str(),
                playback.glitches, difference.c_str());
    std::fflush(stdout);
}

void printLegend(int seams)
{
    std::printf("Loop seam: looped %d times per format and loop, captured at real-time pace. Loops:", seams);
    for (const LoopPoints& loop : kLoops)
        std::printf(" %s A = %g s, B = %g s;", loop.name, loop.a, loop.b);
    std::printf("\n");
    std::printf(
        "  B' is the track frame after the last one heard before playback turned, A' the first one heard after\n"
        "  it, on the decoded track's own timeline (smallest..largest over the seams); A and B are the nearest\n"
        "  frames. B' - B below zero: the end of the loop was cut off; A' - A above zero: its start was skipped.\n"
        "  Gap: what was heard between leaving and coming back, silence (|x| < 1e-4) or audio that is no stretch\n"
        "  of the track (a decoder warming up). Glitches: jumps inside a pass (audio repeated or skipped).\n"
        "  Difference: the heard audio against a decode from the start (lossy codecs decode slightly differently\n"
        "  after a seek). Located by correlating %d-frame windows; a frame matches when within %g of the track's.\n"
        "  For comparison, mpv's A-B loop with default settings: within one sample on WAV, FLAC, Vorbis and M4A;\n"
        "  29 to 277 ms late, with a gap, on MP3 and Opus.\n",
        HeardRunFinder::kWindow, static_cast<double>(kTolerance));
}

double milliseconds(std::chrono::steady_clock::duration span)
{
    return std::chrono::duration<double, std::milli>(span).count();
}

// The longest and the median time the GUI thread was held by setting the region.
std::string holdText(std::vector<std::chrono::steady_clock::duration> holds)
{
    if (holds.empty())
        return "-";
    std::sort(holds.begin(), holds.end());
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%zu: %.1f / %.1f ms", holds.size(), milliseconds(holds.back()),
                  milliseconds(holds[holds.size() / 2]));
    return buffer;
}

struct HoldRow {
    const Encoding* encoding;
    const LoopPoints* loop;
    PlayerRun run;
};

void printHolds(const std::vector<HoldRow>& rows)
{
    std::printf("\nThe GUI thread held by setting the loop region in the player (sets: longest / median)\n");
    std::printf("  %-8s %-9s  %-26s  %-26s\n", "format", "loop", "loading the track", "dragging B (60 changes)");
    auto longest = std::chrono::steady_clock::duration::zero();
    for (const HoldRow& row : rows) {
        std::printf("  %-8s %-9s  %-26s  %-26s\n", row.encoding->name, row.loop->name,
                    holdText(row.run.loadHolds).c_str(), holdText(row.run.dragHolds).c_str());
        for (const auto& holds : {row.run.loadHolds, row.run.dragHolds}) {
            for (const auto hold : holds)
                longest = std::max(longest, hold);
        }
    }
    std::printf("  longest hold overall: %.1f ms\n", milliseconds(longest));
}

using Player = PlayerRun (*)(const fs::path&, const LoopPoints&, int);

// Plays every format in every loop, prints the seam table and returns the runs.
std::vector<HoldRow> measure(const char* title, Player play, const std::vector<const Encoding*>& encodings,
                             int seams)
{
    printHeader(title);
    std::vector<HoldRow> rows;
    for (const Encoding* encoding : encodings) {
        const fs::path file = input(*encoding);
        const Track track = decode(file);
        const HeardRunFinder finder(track.samples, kTolerance);
        for (const LoopPoints& loop : kLoops) {
            PlayerRun run = play(file, loop, seams);
            const std::vector<float> heard = firstChannel(run.captured, track.channels);
            const auto loopLength = std::llround((loop.b - loop.a) * track.sampleRate);
            printRow(*encoding, loop, track, analyse(heard, finder, loopLength));
            rows.push_back({encoding, &loop, std::move(run)});
        }
    }
    return rows;
}

}  // namespace

// bench_loop_seam [controller] [region] [--seams N] [format ...]: the named
// players and formats, or all of them.
int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments().mid(1);
    int seams = kDefaultSeams;
    if (const qsizetype at = arguments.indexOf("--seams"); at >= 0 && at + 1 < arguments.size()) {
        seams = std::max(1, arguments.at(at + 1).toInt());
        arguments.remove(at, 2);
    }
    const auto pick = [&](const QString& name) {
        return arguments.removeAll(name) > 0;
    };
    const bool controller = pick("controller");
    const bool region = pick("region");
    std::vector<const Encoding*> encodings;
    for (const Encoding& encoding : kEncodings) {
        if (arguments.isEmpty() || arguments.contains(encoding.name))
            encodings.push_back(&encoding);
    }

    printLegend(seams);
    if (controller || !region) {
        const std::vector<HoldRow> rows =
            measure("The player's A/B loop: the controller keeps the engine's loop region on the loop "
                    "(position reports every display frame)",
                    loopWithController, encodings, seams);
        printHolds(rows);
    }
    if (region || !controller)
        measure("The engine's gapless loop region, set directly", loopWithRegion, encodings, seams);
    return 0;
}
