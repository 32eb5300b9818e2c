// Where an A/B loop really turns. A track of noise (every stretch of it unlike
// every other) plays in the loop A..B at real-time pace into a capture, first
// with the controller's loop (position reports per display frame, the jump
// 20 ms before B, a seek to A, 60 ms settle), then with the engine's gapless
// loop region; the capture is located in a decode of the file from its start,
// which shows where playback left the track and where it came back. The
// inputs are generated with the ffmpeg CLI on first use and kept in the temp
// folder; they are never committed.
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
#include "services/storage_service.h"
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
#include <vector>

namespace {

using namespace orvanta;
using bench::HeardRun;
using bench::HeardRunFinder;
namespace fs = std::filesystem;

// The loop of the comparison figures.
constexpr double kA = 10.0;
constexpr double kB = 12.5;
constexpr int kTrackSeconds = 15;
constexpr int kDefaultSeams = 6;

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
std::chrono::milliseconds playingTime(int seams)
{
    return std::chrono::milliseconds(std::lround((seams + 0.5) * (kB - kA) * 1000));
}

void runEventLoopFor(std::chrono::milliseconds span)
{
    QEventLoop loop;
    QTimer::singleShot(span, &loop, &QEventLoop::quit);
    loop.exec();
}

// The whole player as the program builds it, on storage in a temp folder, with
// the option on that makes Play start at A.
std::vector<float> loopWithController(const fs::path& file, int seams)
{
    QTemporaryDir folder;
    tarnel::TarnelImpl store;
    StorageService storage{store};
    storage.initialize(folder.filePath("documents"));
    test::ScriptedDialogs dialogs;
    auto* output = new PacedCaptureOutput;
    PlayerController controller(
        std::make_unique<AudioPlayerService>(std::make_unique<AudioEngine>(std::unique_ptr<AudioOutput>(output))),
        std::make_unique<CsvConverterService>(AndroidFilePermissionService{}, dialogs),
        std::make_unique<LibraryService>(AndroidFilePermissionService{}, dialogs),
        std::make_unique<LoopDbService>(storage, AndroidFilePermissionService{}, dialogs),
        std::make_unique<DravikDbConverterService>(AndroidFilePermissionService{}, dialogs), storage,
        std::make_unique<PracticeLogService>(storage, dialogs));
    dialogs.answer(qPath(file));
    controller.pickFiles(1);
    controller.selectTrack(0, 1);
    controller.setPlayFromAAfterTrackChange(true);
    controller.updateLoop(kA, kB, true);
    QCoreApplication::sendPostedEvents();  // the duration, without which nothing jumps
    controller.play();
    runEventLoopFor(playingTime(seams));
    controller.pause();
    if (controller.errorMessage)
        std::fprintf(stderr, "  %s\n", qPrintable(*controller.errorMessage));
    return output->captured();
}

std::vector<float> loopWithRegion(const fs::path& file, int seams)
{
    auto* output = new PacedCaptureOutput;
    AudioEngine engine{std::unique_ptr<AudioOutput>(output)};
    engine.setSource(qPath(file));
    const int rate = engine.sourceFormat()->sampleRate;
    engine.setLoopRegion({std::llround(kA * rate), std::llround(kB * rate), true});
    engine.seek(std::chrono::milliseconds(std::lround(kA * 1000)));
    engine.resume();
    runEventLoopFor(playingTime(seams));
    engine.pause();
    return output->captured();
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
    std::printf("  %-8s %5s  %-30s  %-30s  %-28s  %-24s  %8s  %10s\n", "format", "seams", "left: B' - B",
                "re-entered: A' - A", "gap: silence", "gap: other audio", "glitches", "difference");
}

void printRow(const Encoding& encoding, const Track& track, const LoopPlayback& playback)
{
    Spread left(track.sampleRate);
    Spread reentered(track.sampleRate);
    Spread silent(track.sampleRate);
    Spread other(track.sampleRate);
    const std::int64_t a = std::llround(kA * track.sampleRate);
    const std::int64_t b = std::llround(kB * track.sampleRate);
    for (const Seam& seam : playback.seams) {
        left.add(seam.left - b);
        reentered.add(seam.reentered - a);
        silent.add(seam.silent);
        other.add(seam.other);
    }
    const std::string difference =
        std::isinf(playback.differenceDb) ? "exact" : std::to_string(std::lround(playback.differenceDb)) + " dB";
    std::printf("  %-8s %5zu  %-30s  %-30s  %-28s  %-24s  %8d  %10s\n", encoding.name, playback.seams.size(),
                left.text().c_str(), reentered.text().c_str(), silent.text().c_str(), other.text().c_str(),
                playback.glitches, difference.c_str());
    std::fflush(stdout);
}

void printLegend(int seams)
{
    std::printf("Loop seam: A = %.3f s, B = %.3f s, looped %d times per format, captured at real-time pace.\n", kA,
                kB, seams);
    std::printf(
        "  B' is the track frame after the last one heard before playback turned, A' the first one heard after\n"
        "  it, on the decoded track's own timeline (smallest..largest over the seams). B' - B below zero: the\n"
        "  end of the loop was cut off; A' - A above zero: its start was skipped. Gap: what was heard between\n"
        "  leaving and coming back, silence (|x| < 1e-4) or audio that is no stretch of the track (a decoder\n"
        "  warming up). Glitches: jumps inside a pass (audio repeated or skipped). Difference: the heard audio\n"
        "  against a decode from the start (lossy codecs decode slightly differently after a seek).\n"
        "  Located by correlating %d-frame windows; a frame matches when within %g of the track's.\n"
        "  For comparison, mpv's A-B loop with default settings: within one sample on WAV, FLAC, Vorbis and M4A;\n"
        "  29 to 277 ms late, with a gap, on MP3 and Opus.\n",
        HeardRunFinder::kWindow, static_cast<double>(kTolerance));
}

using Player = std::vector<float> (*)(const fs::path&, int);

void measure(const char* title, Player play, const std::vector<const Encoding*>& encodings, int seams)
{
    printHeader(title);
    for (const Encoding* encoding : encodings) {
        const fs::path file = input(*encoding);
        const Track track = decode(file);
        const std::vector<float> heard = firstChannel(play(file, seams), track.channels);
        const HeardRunFinder finder(track.samples, kTolerance);
        const auto loopLength = std::llround((kB - kA) * track.sampleRate);
        printRow(*encoding, track, analyse(heard, finder, loopLength));
    }
}

}  // namespace

// bench_loop_seam [controller] [region] [--seams N] [format ...]: the named loops
// and formats, or all of them.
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
    if (controller || !region)
        measure("The controller's A/B loop: position reports every display frame (60 Hz), jump 20 ms before B, "
                "seek to A, 60 ms settle",
                loopWithController, encodings, seams);
    if (region || !controller)
        measure("The engine's gapless loop region", loopWithRegion, encodings, seams);
    return 0;
}
