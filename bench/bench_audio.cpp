// Figures for the audio engine: set source -> prepared and seek on 10-minute
// files of every offered format, the process's CPU while a 5-minute mp3 plays
// through SDL's dummy driver, and the resident memory added while a 60-minute
// file plays. The inputs are generated with the ffmpeg CLI on first use and
// kept in the temp folder; they are never committed.
#include "platform/audio/audio_decoder.h"
#include "platform/audio/audio_engine.h"
#include "platform/audio/pull_audio_output.h"
#include "process_usage.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using orvanta::bench::cpuSeconds;
using orvanta::bench::residentMegabytes;

using namespace orvanta;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// Two drifting tones and a little noise: not trivially compressible.
const char* const kSignal =
    "aevalsrc=0.25*sin(2*PI*(220+20*sin(0.5*t))*t)+0.15*sin(2*PI*660*t)*sin(2*PI*0.25*t)+0.04*(random(0)-0.5)"
    "|0.25*sin(2*PI*(330+25*sin(0.3*t))*t)+0.15*sin(2*PI*440*t)*sin(2*PI*0.2*t)+0.04*(random(1)-0.5)"
    ":s=44100";

// The extension is both the row label and the suffix from which ffmpeg picks the container; the
// options go to ffmpeg unchanged, ahead of the output path.
struct Encoding {
    const char* extension;
    std::vector<const char*> options;
};

// The order matters: cpuWhilePlaying takes index 0 (mp3), memoryWhilePlaying indices 0 and 5 (mp3
// and flac). The aac and m4a rows encode alike and differ only in the container.
const std::array<Encoding, 7> kEncodings{{
    {"mp3", {"-c:a", "libmp3lame", "-b:a", "192k"}},
    {"wav", {"-c:a", "pcm_s16le"}},
    {"aac", {"-c:a", "aac", "-b:a", "160k"}},
    {"m4a", {"-c:a", "aac", "-b:a", "160k"}},
    {"ogg", {"-c:a", "libvorbis", "-q:a", "5"}},
    {"flac", {"-c:a", "flac"}},
    {"opus", {"-c:a", "libopus", "-b:a", "128k"}},
}};

constexpr auto kBetweenSeeks = std::chrono::milliseconds(50);

double milliseconds(Clock::duration span)
{
    return std::chrono::duration<double, std::milli>(span).count();
}

// Sorts its own copy, so the caller's values keep their order. An even count gives the upper of
// the two middle values: 70 seeks yield index 35, the 36th smallest. The vector must not be empty.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Generates the file unless it is there from an earlier run.
fs::path input(const Encoding& encoding, int minutes)
{
    const fs::path folder = fs::temp_directory_path() / "orvanta-bench-audio";
    fs::create_directories(folder);
    // The name holds only length and extension, as in 10min.mp3. After a change to kSignal or to
    // the options, the old files must be deleted by hand, or they are used again.
    const fs::path file = folder / (std::to_string(minutes) + "min." + encoding.extension);
    if (fs::exists(file))
        return file;
    std::printf("  generating %s ...\n", file.string().c_str());
    // Encoding can take a while, so the message is pushed out before ffmpeg starts.
    std::fflush(stdout);
    // The arguments reach ffmpeg without a shell, so the brackets and bars in kSignal need no
    // quoting. With -y, a partial file left by an interrupted run is overwritten instead of
    // prompting.
    QStringList arguments{"-hide_banner", "-loglevel", "error", "-y", "-f",
                          "lavfi",        "-i",        kSignal, "-t", QString::number(minutes * 60)};
    for (const char* option : encoding.options)
        arguments << option;
    // ffmpeg writes under a temporary name that still ends in the real extension. The rename
    // follows only on success, so an interrupted encode is never taken for a finished input by the
    // exists check above.
    const fs::path partial = folder / ("partial." + std::string(encoding.extension));
    arguments << QString::fromStdString(partial.string());
    // execute gives a negative value when ffmpeg cannot start or crashes, and otherwise its exit
    // code, so a missing program and a failed encode both end here.
    if (QProcess::execute("ffmpeg", arguments) != 0) {
        std::fprintf(stderr, "bench_audio needs the ffmpeg CLI (scripts/setup.sh fixtures)\n");
        std::exit(1);
    }
    fs::rename(partial, file);
    return file;
}

QString qPath(const fs::path& path)
{
    return QString::fromStdString(path.string());
}

void setSourceAndSeek()
{
    std::printf("set source -> prepared, and seek, on 10-minute stereo files (budgets 30 ms and 15 ms)\n");
    std::printf("  %-5s %18s %18s %20s %20s\n", "", "prepare median", "prepare max", "seek median", "seek max");
    for (const Encoding& encoding : kEncodings) {
        const fs::path file = input(encoding, 10);
        std::vector<double> prepares;
        std::vector<double> seeks;
        // Reseeded for each format, so all formats seek to the same sequence of targets and their
        // figures can be compared.
        std::mt19937 random(7);
        for (int run = 0; run < 7; ++run) {
            // A new engine for each run keeps one run's source out of the next one's prepare time.
            // It is built before the clock starts.
            AudioEngine engine{std::make_unique<PullAudioOutput>()};
            const auto before = Clock::now();
            engine.setSource(qPath(file));
            prepares.push_back(milliseconds(Clock::now() - before));
            for (int i = 0; i < 10; ++i) {
                // One seek at a time, as a hand or a loop makes them: the decoder
                // has refilled its ring before the next one.
                std::this_thread::sleep_for(kBetweenSeeks);
                // Targets stop at 599,000 ms, one second short of the end, so a seek does not land
                // on the end of the track. The draw and the sleep both stay outside the timed
                // span.
                const auto target = std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 599'000)(random));
                const auto start = Clock::now();
                engine.seek(target);
                seeks.push_back(milliseconds(Clock::now() - start));
            }
        }
        std::printf("  %-5s %15.1f ms %15.1f ms %17.2f ms %17.2f ms\n", encoding.extension, median(prepares),
                    *std::max_element(prepares.begin(), prepares.end()), median(seeks),
                    *std::max_element(seeks.begin(), seeks.end()));
        std::fflush(stdout);
    }
}

void durationAgainstDecode()
{
    std::printf("reported duration against a full decode (10-minute files; must be within 1 ms)\n");
    for (const Encoding& encoding : kEncodings) {
        AudioDecoder decoder(input(encoding, 10));
        std::vector<float> chunk(8192 * 2);
        std::int64_t decoded = 0;
        // Counts are in frames, not samples: 8192 stereo frames fill the 16,384 floats of the
        // chunk. A read of 0 ends the loop.
        while (const int got = decoder.read(chunk.data(), 8192))
            decoded += got;
        // Positive when the reported length exceeds what was decoded. At 44,100 Hz, 44 frames are
        // 0.998 ms and just within the limit, while 45 are 1.02 ms and over it.
        const double difference = 1000.0 * static_cast<double>(decoder.length() - decoded) / decoder.format().sampleRate;
        std::printf("  %-5s length %lld frames, decoded %lld frames, difference %.3f ms\n", encoding.extension,
                    static_cast<long long>(decoder.length()), static_cast<long long>(decoded), difference);
    }
}

void cpuWhilePlaying(QCoreApplication& application)
{
    constexpr int kSeconds = 60;
    const fs::path file = input(kEncodings[0], 5);
    auto engine = createAudioEngine();
    // The empty slot gives the signal a receiver, as a user interface would, so delivering
    // position reports counts towards the measured CPU.
    QObject::connect(engine.get(), &AudioComponent::positionChanged, [](std::chrono::microseconds) {});
    engine->setSource(qPath(file));
    engine->resume();
    // Read after setSource and resume return, so the work done inside those calls is left out of
    // the playing figure.
    const double cpuBefore = cpuSeconds();
    const auto wallBefore = Clock::now();
    // The event loop has to run for the timer and for queued signals. One minute of a 5-minute
    // file keeps the end of the track out of the measurement.
    QTimer::singleShot(kSeconds * 1000, &application, &QCoreApplication::quit);
    QCoreApplication::exec();
    const double cpu = cpuSeconds() - cpuBefore;
    const double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
    // Both readings are taken by now, so shutting down the engine does not count.
    engine->dispose();
    // CPU time over wall time: 1.2 s of CPU in 60 s is 2 %. The driver name is present because
    // main sets a default for it.
    std::printf("CPU while a 5-minute mp3 plays through SDL's %s driver, %d s, no window: %.2f %% of one core "
                "(budget 3 %%)\n",
                std::getenv("SDL_AUDIODRIVER"), kSeconds, 100.0 * cpu / wall);
}

void memoryWhilePlaying()
{
    std::printf("resident memory added while playing 60-minute files to their end (budget 50 MB)\n");
    for (const Encoding* encoding : {&kEncodings[0], &kEncodings[5]}) {
        const fs::path file = input(*encoding, 60);
        // The engine takes ownership; the raw pointer is kept only to pull from, and is used only
        // while the engine lives.
        auto* output = new PullAudioOutput;
        AudioEngine engine{std::unique_ptr<AudioOutput>(output)};
        const double before = residentMegabytes();
        double peak = before;
        engine.setSource(qPath(file));
        engine.resume();
        std::vector<float> chunk(4096 * 2);
        // Pulls as fast as the engine delivers, not at playing speed, until a pull returns fewer
        // than 4096 frames. Memory is sampled every 64 pulls, about 6 s of audio at 44,100 Hz, and
        // once more after the loop.
        for (int i = 0; output->pull(chunk) == 4096; ++i) {
            if (i % 64 == 0)
                peak = std::max(peak, residentMegabytes());
        }
        peak = std::max(peak, residentMegabytes());
        std::printf("  %-5s %.1f MB (before %.1f MB, peak %.1f MB)\n", encoding->extension, peak - before, before,
                    peak);
    }
}

}  // namespace

// bench_audio [memory] [prepare] [duration] [cpu]: the named parts, or all.
int main(int argc, char* argv[])
{
    // The final 0 keeps a driver already chosen in the environment. This has to come before an
    // engine is created.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    QCoreApplication application(argc, argv);
    const QStringList chosen = QCoreApplication::arguments().mid(1);
    // The parts run in the fixed order below, whatever the order of the arguments; an unknown name
    // selects nothing.
    const auto wanted = [&](const char* part) { return chosen.isEmpty() || chosen.contains(part); };
    if (wanted("memory"))
        memoryWhilePlaying();  // first, while the heap holds nothing of the other runs
    if (wanted("prepare"))
        setSourceAndSeek();
    if (wanted("duration"))
        durationAgainstDecode();
    if (wanted("cpu"))
        cpuWhilePlaying(application);
    return 0;
}
