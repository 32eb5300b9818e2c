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

constexpr const char* kUsage = "IN OUT.wav [--start S] [--seconds N] [--loop A B]";
constexpr int kChunkFrames = 4096;

struct RenderRequest {
    QString input;
    QString output;
    double start = 0.0;
    std::optional<double> seconds;
    std::optional<std::pair<double, double>> loop;
};

std::optional<double> seconds(const QString& text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < 0.0)
        return std::nullopt;
    return value;
}

// The request, or the reason it is not one.
std::optional<RenderRequest> parse(const QStringList& arguments, std::string& problem)
{
    RenderRequest request;
    QStringList files;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        const int values = argument == "--loop" ? 2 : (argument == "--start" || argument == "--seconds") ? 1 : 0;
        if (values == 0 && argument.startsWith("--")) {
            problem = "unknown option " + argument.toStdString();
            return std::nullopt;
        }
        if (values == 0) {
            files << argument;
            continue;
        }
        std::vector<double> numbers;
        for (int k = 1; k <= values; ++k) {
            const auto number = i + k < arguments.size() ? seconds(arguments[i + k]) : std::nullopt;
            if (!number) {
                problem = argument.toStdString() + " needs " + (values == 2 ? "two numbers" : "a number") + " of seconds";
                return std::nullopt;
            }
            numbers.push_back(*number);
        }
        i += values;
        if (argument == "--start")
            request.start = numbers[0];
        else if (argument == "--seconds")
            request.seconds = numbers[0];
        else
            request.loop = std::pair{numbers[0], numbers[1]};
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
        engine.setLoopRegion({toFrames(request.loop->first, format.sampleRate),
                              toFrames(request.loop->second, format.sampleRate), true});
    // A decoder that has not moved yet gives the decode from the start; a
    // seek to 0 would re-decode it (not bit for bit, for AAC and opus).
    if (request.start > 0.0)
        engine.seek(std::chrono::microseconds(std::llround(request.start * 1e6)));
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
