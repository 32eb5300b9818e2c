#include "render_command.h"

#include "float_wav_writer.h"
#include "platform/audio/audio_engine.h"
#include "platform/audio/pull_audio_output.h"

#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <vector>

namespace orvanta::tool {
namespace {

constexpr const char* kUsage =
    "IN OUT.wav [--start S] [--seconds N] [--loop A B] [--speed PERCENT] [--pitch SEMITONES]";
constexpr int kChunkFrames = 4096;

struct RenderRequest {
    QString input;
    QString output;
    double start = 0.0;
    std::optional<double> seconds;
    std::optional<std::pair<double, double>> loop;
    TempoSetting tempo;
};

std::optional<double> number(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// How many numbers follow an option, and what they must be.
struct Option {
    const char* name;
    int values;
    const char* needs;
    double low;
    double high;
};

constexpr double kForever = std::numeric_limits<double>::max();
const Option kOptions[] = {
    {"--start", 1, "a number of seconds", 0.0, kForever},
    {"--seconds", 1, "a number of seconds", 0.0, kForever},
    {"--loop", 2, "two numbers of seconds", 0.0, kForever},
    {"--speed", 1, "a percentage from 25 to 200", TempoSetting::kMinSpeed * 100, TempoSetting::kMaxSpeed * 100},
    {"--pitch", 1, "semitones from -12 to 12", -TempoSetting::kMaxPitch, TempoSetting::kMaxPitch},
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
            const auto value = i + k < arguments.size() ? number(arguments[i + k]) : std::nullopt;
            if (!value || *value < option->low || *value > option->high) {
                problem = argument.toStdString() + " needs " + option->needs;
                return std::nullopt;
            }
            numbers.push_back(*value);
        }
        i += option->values;
        if (argument == "--start")
            request.start = numbers[0];
        else if (argument == "--seconds")
            request.seconds = numbers[0];
        else if (argument == "--loop")
            request.loop = std::pair{numbers[0], numbers[1]};
        else if (argument == "--speed")
            request.tempo.speed = numbers[0] / 100.0;
        else
            request.tempo.pitch = numbers[0];
    }
    if (files.size() != 2)
        problem = "needs IN and OUT.wav";
    else if (request.seconds && *request.seconds <= 0.0)
        problem = "--seconds must be more than 0";
    else if (request.loop && !request.seconds)
        problem = "--loop needs --seconds";
    else if (request.loop && request.loop->second <= request.loop->first)
        problem = "--loop needs A before B";
    if (!problem.empty())
        return std::nullopt;
    request.input = files[0];
    request.output = files[1];
    return request;
}

std::filesystem::path toPath(const QString& path)
{
    return std::filesystem::path(path.toStdU16String());
}

std::int64_t toFrames(double seconds, int sampleRate)
{
    return std::llround(seconds * sampleRate);
}

// Plays the request through the engine into the WAV file.
void render(const RenderRequest& request)
{
    auto* output = new PullAudioOutput;
    AudioEngine engine{std::unique_ptr<AudioOutput>(output)};
    engine.setSource(request.input);
    const AudioFormat format = *engine.sourceFormat();
    if (request.loop)
        engine.setLoopRegion(LoopBounds{request.loop->first, request.loop->second});
    // A decoder that has not moved yet gives the decode from the start; a
    // seek to 0 would re-decode it (not bit for bit, for AAC and opus).
    if (request.start > 0.0)
        engine.seek(std::chrono::microseconds(std::llround(request.start * 1e6)));
    engine.setTempo(request.tempo);
    engine.resume();

    FloatWavWriter writer(toPath(request.output), format);
    const std::int64_t limit = request.seconds ? toFrames(*request.seconds, format.sampleRate)
                                               : std::numeric_limits<std::int64_t>::max();
    std::vector<float> chunk(static_cast<std::size_t>(kChunkFrames * format.channels));
    for (std::int64_t written = 0; written < limit;) {
        const auto wanted = static_cast<int>(std::min<std::int64_t>(kChunkFrames, limit - written));
        const int played = output->pull(std::span(chunk.data(), static_cast<std::size_t>(wanted * format.channels)));
        writer.write(chunk.data(), played);
        written += played;
        if (played < wanted)
            break;  // the track has ended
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
