/*
 * Renders a track through the player's audio engine into a float WAV file, pulling the sound
 * instead of sending it to a device. run has parse turn the options into a checked RenderRequest,
 * with status 2 for a bad one; render sets up the engine, then copies chunk after chunk from the
 * PullAudioOutput to the FloatWavWriter. The copying ends at the frame limit from --seconds or at
 * a pull that comes back short. After each full chunk reportHeard lets the engine announce the
 * wraps by which --passes is counted.
 */
#include "render_command.h"

#include "float_wav_writer.h"
#include "platform/audio/audio_engine.h"
#include "platform/audio/pull_audio_output.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <tuple>
#include <stdexcept>
#include <vector>

namespace orvanta::tool {
namespace {

constexpr const char* kUsage =
    "IN OUT.wav [--start S] [--seconds N] [--loop A B] [--speed PERCENT] [--pitch SEMITONES]"
    " [--count-in CLICKS BPM] [--rest SECONDS] [--passes N]";
constexpr int kChunkFrames = 4096;

// An empty optional means the option was not given. Once parse has returned it, a loop comes with
// seconds, passes or both, so that a looping render has an end.
struct RenderRequest {
    QString input;
    QString output;
    double start = 0.0;
    std::optional<double> seconds;
    std::optional<std::pair<double, double>> loop;
    TempoSetting tempo;
    PassGaps gaps;
    std::optional<int> passes;
};

std::optional<double> number(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Both ends belong to the range. With whole set, 1 to 8 holds 3 but not 2.5.
struct Range {
    double low;
    double high;
    bool whole = false;

    bool holds(double value) const { return value >= low && value <= high && (!whole || value == std::floor(value)); }
};

// How many numbers follow an option, and what each must be.
struct Option {
    const char* name;
    int values;
    const char* needs;
    std::array<Range, 2> ranges;
};

constexpr double kForever = std::numeric_limits<double>::max();
constexpr Range kSeconds{0.0, kForever};
// parse reads only the first `values` ranges, so an option can take at most two numbers. The
// limits come from constants but the texts spell them out: changing a constant means changing its
// text too.
const Option kOptions[] = {
    {"--start", 1, "a number of seconds", {kSeconds}},
    {"--seconds", 1, "a number of seconds", {kSeconds}},
    {"--loop", 2, "two numbers of seconds", {kSeconds, kSeconds}},
    {"--speed", 1, "a percentage from 25 to 200", {Range{TempoSetting::kMinSpeed * 100, TempoSetting::kMaxSpeed * 100}}},
    {"--pitch", 1, "semitones from -12 to 12", {Range{-TempoSetting::kMaxPitch, TempoSetting::kMaxPitch}}},
    {"--count-in", 2, "a whole number of clicks from 1 to 8 and beats per minute from 20 to 400",
     {Range{1, PassGaps::kMaxCountInClicks, true}, Range{PassGaps::kMinCountInBpm, PassGaps::kMaxCountInBpm}}},
    {"--rest", 1, "seconds from 0 to 10", {Range{0.0, PassGaps::kMaxRestSeconds}}},
    {"--passes", 1, "a whole number of at least 1", {Range{1, std::numeric_limits<int>::max(), true}}},
};

const Option* optionNamed(const QString& argument)
{
    for (const Option& option : kOptions) {
        if (argument == QLatin1String(option.name))
            return &option;
    }
    return nullptr;
}

// The request, or the reason it is not one.
std::optional<RenderRequest> parse(const QStringList& arguments, std::string& problem)
{
    RenderRequest request;
    QStringList files;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const Option* option = optionNamed(argument);
        if (option == nullptr && argument.startsWith("--")) {
            problem = "unknown option " + argument.toStdString();
            return std::nullopt;
        }
        if (option == nullptr) {
            files << argument;
            continue;
        }
        std::vector<double> numbers;
        for (int k = 1; k <= option->values; ++k) {
            // Values are taken by position, so "--pitch -3" works despite the dash. For "--loop 2
            // 5" with the option at i = 2, arguments 3 and 4 are read, i moves to 4 and the loop
            // goes on at 5.
            const auto value = i + k < arguments.size() ? number(arguments[i + k]) : std::nullopt;
            if (!value || !option->ranges[static_cast<std::size_t>(k - 1)].holds(*value)) {
                problem = argument.toStdString() + " needs " + option->needs;
                return std::nullopt;
            }
            numbers.push_back(*value);
        }
        i += option->values;
        // An option given twice keeps its last values. The closing else stands for --passes, so a
        // new entry in kOptions needs a branch of its own before it.
        if (argument == "--start")
            request.start = numbers[0];
        else if (argument == "--seconds")
            request.seconds = numbers[0];
        else if (argument == "--loop")
            request.loop = std::pair{numbers[0], numbers[1]};
        else if (argument == "--speed")
            request.tempo.speed = numbers[0] / 100.0;
        else if (argument == "--pitch")
            request.tempo.pitch = numbers[0];
        else if (argument == "--count-in")
            std::tie(request.gaps.countInClicks, request.gaps.countInBpm) = std::pair{static_cast<int>(numbers[0]), numbers[1]};
        else if (argument == "--rest")
            request.gaps.restSeconds = numbers[0];
        else
            request.passes = static_cast<int>(numbers[0]);
    }
    // Rules that need the whole command line; the first one broken is reported. Zero seconds lies
    // within kSeconds, as --start may be 0, so --seconds is tested again here.
    if (files.size() != 2)
        problem = "needs IN and OUT.wav";
    else if (request.seconds && *request.seconds <= 0.0)
        problem = "--seconds must be more than 0";
    else if (request.loop && !request.seconds && !request.passes)
        problem = "--loop needs --seconds or --passes";
    else if (request.loop && request.loop->second <= request.loop->first)
        problem = "--loop needs A before B";
    else if (!request.loop && (request.gaps != PassGaps{} || request.passes))
        problem = "--count-in, --rest and --passes need --loop";
    if (!problem.empty())
        return std::nullopt;
    request.input = files[0];
    request.output = files[1];
    return request;
}

std::filesystem::path toPath(const QString& path)
{
    // UTF-16 keeps file names that a narrow string could not hold on Windows.
    return std::filesystem::path(path.toStdU16String());
}

std::int64_t toFrames(double seconds, int sampleRate)
{
    // Rounds to the nearest frame, so a product that falls just below a whole number does not lose
    // one.
    return std::llround(seconds * sampleRate);
}

// Makes the engine stop at B of the last pass: it is asked to at the wrap
// before, which the engine tells when it has heard it.
void stopAfterPasses(AudioEngine& engine, int passes)
{
    // A single pass has no earlier wrap to wait for, so the pause is asked for before playback
    // starts.
    if (passes == 1) {
        engine.pauseAtNextWrap(true);
        return;
    }
    // The count lives in the lambda. With 3 passes the pause is asked for at the second wrap, and
    // the third arrival at B stops the engine.
    QObject::connect(&engine, &AudioComponent::loopWrapped, &engine, [&engine, passes, wraps = 0]() mutable {
        if (++wraps == passes - 1)
            engine.pauseAtNextWrap(true);
    });
}

// The engine hears a wrap only at the end of the pull that played it: a pull
// shorter than half a pass at the fastest speed lets no further wrap slip
// through before the pause is asked for.
int chunkFrames(const RenderRequest& request, int sampleRate)
{
    if (!request.passes)
        return kChunkFrames;
    // A loop of 0.25 seconds at 48000 Hz is 12000 frames, 6000 at double speed, so the chunk is
    // 3000. Long loops stay at 4096, and tiny ones still get 1, since a chunk of 0 would never
    // advance.
    const double passFrames = (request.loop->second - request.loop->first) * sampleRate / TempoSetting::kMaxSpeed;
    return static_cast<int>(std::clamp(std::floor(passFrames / 2), 1.0, static_cast<double>(kChunkFrames)));
}

// Plays the request through the engine into the WAV file.
void render(const RenderRequest& request)
{
    // The engine owns the output; this pointer is kept for pulling and is valid only while the
    // engine lives.
    auto* output = new PullAudioOutput;
    AudioEngine engine{std::unique_ptr<AudioOutput>(output)};
    engine.setSource(request.input);
    const AudioFormat format = *engine.sourceFormat();
    if (request.loop)
        engine.setLoopRegion(LoopBounds{request.loop->first, request.loop->second});
    engine.setPassGaps(request.gaps);
    // A decoder that has not moved yet gives the decode from the start; a
    // seek to 0 would re-decode it (not bit for bit, for AAC and opus).
    if (request.start > 0.0)
        engine.seek(std::chrono::microseconds(std::llround(request.start * 1e6)));
    engine.setTempo(request.tempo);
    if (request.passes)
        stopAfterPasses(engine, *request.passes);  // after the seek, which would withdraw it
    engine.resume();

    // The writer empties an existing file, so it is made only now: an exception in the setup above
    // leaves the old output as it was.
    FloatWavWriter writer(toPath(request.output), format);
    const std::int64_t limit = request.seconds ? toFrames(*request.seconds, format.sampleRate)
                                               : std::numeric_limits<std::int64_t>::max();
    const int chunkSize = chunkFrames(request, format.sampleRate);
    std::vector<float> chunk(static_cast<std::size_t>(chunkSize * format.channels));
    for (std::int64_t written = 0; written < limit;) {
        // The last chunk is cut to what is left: a limit of 10000 frames is pulled as 4096, 4096
        // and 1808.
        const auto wanted = static_cast<int>(std::min<std::int64_t>(chunkSize, limit - written));
        const int played = output->pull(std::span(chunk.data(), static_cast<std::size_t>(wanted * format.channels)));
        // Written before the test for the end, so the frames of a short pull are kept.
        writer.write(chunk.data(), played);
        written += played;
        if (played < wanted)
            break;  // the track has ended, or the last pass
        // Must come before the next pull, or the pause for the last pass would be asked for too
        // late.
        engine.reportHeard();
    }
    writer.finish();
}

int run(const QStringList& arguments, std::ostream&, std::ostream& err)
{
    std::string problem;
    const auto request = parse(arguments, problem);
    if (!request) {
        err << "orvanta-tool render: " << problem << "\nusage: orvanta-tool render " << kUsage << '\n';
        return 2;
    }
    try {
        render(*request);
    } catch (const AudioError& error) {
        // Only this handler names the input file; it stands first so that the general one cannot
        // take an AudioError.
        err << "orvanta-tool render: " << request->input.toStdString() << ": " << error.what() << '\n';
        return 1;
    } catch (const std::runtime_error& error) {
        err << "orvanta-tool render: " << error.what() << '\n';
        return 1;
    }
    return 0;
}

}  // namespace

Command renderCommand()
{
    return Command{"render", kUsage, &run};
}

}  // namespace orvanta::tool
