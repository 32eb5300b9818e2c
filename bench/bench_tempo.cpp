// Figures for tempo and pitch: Rubber Band's R3 engine as the stage in the
// decoder thread, with its two window settings side by side.
//   - CPU per second of output at 100 % (the stage passed by), 75 %, 50 % and
//     100 % with +2 semitones, on a 60-second stereo signal of a chord and clicks;
//   - what each window does to the sound: the pitch of a steady tone, the place
//     of clicks in track time, how long a click rings on, and how much of a
//     two-tone chord is left over once its two tones are taken out (the smear
//     and the "phasiness" a stretcher adds);
//   - the resident memory a running stage adds;
//   - how soon a seek and a change of tempo are heard while a stream plays in
//     real time (a thread renders 1,024 frames every 23 ms, as the device does).
// The whole program's CPU with a tempo set is in bench_ui.
#include "platform/audio/playback_stream.h"
#include "platform/audio/tempo_stage.h"
#include "float_wav_writer.h"
#include "process_usage.h"
#include "signal_measures.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

namespace {

using orvanta::bench::cpuSeconds;
using orvanta::bench::residentMegabytes;

using namespace orvanta;

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kBlock = 1024;
constexpr int kRuns = 5;

struct Setting {
    const char* name;
    TempoSetting tempo;
};

const std::array<Setting, 4> kSettings{{
    {"100 % (passed by)", {1.0, 0.0}},
    {"75 %", {0.75, 0.0}},
    {"50 %", {0.5, 0.0}},
    {"100 %, +2 semitones", {1.0, 2.0}},
}};

struct Window {
    const char* name;
    TempoStage::Window window;
};

const std::array<Window, 2> kWindows{{{"standard", TempoStage::Window::standard},
                                      {"short", TempoStage::Window::shortWindow}}};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A major triad on A3 with clicks every half second, stereo.
std::vector<float> chordAndClicks(std::int64_t frames)
{
    std::vector<std::int64_t> at;
    for (std::int64_t click = kRate / 4; click < frames; click += kRate / 2)
        at.push_back(click);
    std::vector<float> signal = test::clicks(at, frames, kRate, kChannels);
    for (const double hertz : {220.0, 277.18, 329.63}) {
        const std::vector<float> tone = test::sine(hertz, frames, kRate, kChannels, 0.15f);
        for (std::size_t i = 0; i < signal.size(); ++i)
            signal[i] += tone[i];
    }
    return signal;
}

// What came out, and the track position of every output frame.
struct Output {
    std::vector<float> frames;
    std::vector<double> track;
};

// The signal through the stage in decoder-sized blocks, as the decoder thread
// runs it; a neutral setting passes it by.
Output run(TempoStage& stage, const std::vector<float>& signal, bool keep)
{
    Output out;
    const auto frames = static_cast<std::int64_t>(signal.size() / kChannels);
    std::vector<float> block(kBlock * kChannels);
    const auto take = [&] {
        while (const int ready = std::min(stage.available(), kBlock)) {
            const TrackSpan where = stage.next();
            stage.pull(block.data(), ready);
            if (!keep)
                continue;
            out.frames.insert(out.frames.end(), block.begin(), block.begin() + ready * kChannels);
            for (int i = 0; i < ready; ++i)
                out.track.push_back(where.at(i));
        }
    };
    if (stage.bypassed()) {
        for (std::int64_t at = 0; at < frames; at += kBlock) {
            const auto count = std::min<std::int64_t>(kBlock, frames - at);
            std::copy_n(signal.begin() + at * kChannels, count * kChannels, block.begin());
            if (keep)
                out.frames.insert(out.frames.end(), block.begin(), block.begin() + count * kChannels);
        }
        return out;
    }
    stage.restart(nullptr, 0);
    for (std::int64_t at = 0; at < frames; at += kBlock) {
        const auto count = static_cast<int>(std::min<std::int64_t>(kBlock, frames - at));
        stage.push(signal.data() + at * kChannels, count, {static_cast<double>(at), 1.0});
        take();
    }
    stage.finish();
    take();
    return out;
}

void cpuPerSecond()
{
    constexpr std::int64_t kSeconds = 60;
    const std::vector<float> signal = chordAndClicks(kSeconds * kRate);
    std::printf("CPU per second of output, %lld s of a chord with clicks, 44.1 kHz stereo, %d-frame blocks "
                "(median of %d runs)\n",
                static_cast<long long>(kSeconds), kBlock, kRuns);
    std::printf("  %-22s %14s %14s %8s\n", "", "standard", "short", "ratio");
    for (const Setting& setting : kSettings) {
        std::array<double, 2> perSecond{};
        for (std::size_t w = 0; w < kWindows.size(); ++w) {
            std::vector<double> runs;
            for (int r = 0; r < kRuns; ++r) {
                TempoStage stage({kRate, kChannels}, kWindows[w].window);
                stage.setTempo(setting.tempo);
                const double before = cpuSeconds();
                run(stage, signal, false);
                const double outputSeconds = static_cast<double>(kSeconds) / setting.tempo.speed;
                runs.push_back(1000.0 * (cpuSeconds() - before) / outputSeconds);
            }
            perSecond[w] = median(runs);
        }
        std::printf("  %-22s %11.2f ms %11.2f ms %7.2fx\n", setting.name, perSecond[0], perSecond[1],
                    perSecond[1] > 0 ? perSecond[0] / perSecond[1] : 0.0);
    }
}

// The energy left after the best fit of sines at the given frequencies, per
// 50 ms window, relative to the signal's, in dB: lower is cleaner.
double leftOverDb(const std::vector<float>& mono, const std::vector<double>& hertz)
{
    const std::size_t window = kRate / 20;
    const std::size_t unknowns = 2 * hertz.size();
    double left = 0;
    double total = 0;
    for (std::size_t start = mono.size() / 4; start + window <= mono.size() * 3 / 4; start += window) {
        // Normal equations of the least-squares fit of cos and sin per tone.
        std::vector<double> gram(unknowns * unknowns, 0.0);
        std::vector<double> rhs(unknowns, 0.0);
        std::vector<double> basis(unknowns);
        for (std::size_t i = start; i < start + window; ++i) {
            for (std::size_t k = 0; k < hertz.size(); ++k) {
                const double phase = 2 * std::numbers::pi * hertz[k] * static_cast<double>(i) / kRate;
                basis[2 * k] = std::cos(phase);
                basis[2 * k + 1] = std::sin(phase);
            }
            for (std::size_t a = 0; a < unknowns; ++a) {
                rhs[a] += basis[a] * mono[i];
                for (std::size_t b = 0; b < unknowns; ++b)
                    gram[a * unknowns + b] += basis[a] * basis[b];
            }
        }
        // Gaussian elimination; the system is small and well conditioned.
        for (std::size_t p = 0; p < unknowns; ++p) {
            for (std::size_t r = p + 1; r < unknowns; ++r) {
                const double f = gram[r * unknowns + p] / gram[p * unknowns + p];
                for (std::size_t c = p; c < unknowns; ++c)
                    gram[r * unknowns + c] -= f * gram[p * unknowns + c];
                rhs[r] -= f * rhs[p];
            }
        }
        std::vector<double> x(unknowns);
        for (std::size_t p = unknowns; p-- > 0;) {
            double sum = rhs[p];
            for (std::size_t c = p + 1; c < unknowns; ++c)
                sum -= gram[p * unknowns + c] * x[c];
            x[p] = sum / gram[p * unknowns + p];
        }
        for (std::size_t i = start; i < start + window; ++i) {
            double fit = 0;
            for (std::size_t k = 0; k < hertz.size(); ++k) {
                const double phase = 2 * std::numbers::pi * hertz[k] * static_cast<double>(i) / kRate;
                fit += x[2 * k] * std::cos(phase) + x[2 * k + 1] * std::sin(phase);
            }
            left += (mono[i] - fit) * (mono[i] - fit);
            total += static_cast<double>(mono[i]) * mono[i];
        }
    }
    return 10 * std::log10(left / total);
}

// How long the clicks ring on: frames from each onset until the level stays
// 20 dB below the click's peak, as a median in ms.
double ringMilliseconds(const std::vector<float>& mono, const std::vector<std::int64_t>& onsets)
{
    std::vector<double> rings;
    for (const std::int64_t onset : onsets) {
        const auto end = std::min<std::int64_t>(onset + kRate / 10, static_cast<std::int64_t>(mono.size()));
        float peak = 0;
        for (std::int64_t i = onset; i < end; ++i)
            peak = std::max(peak, std::abs(mono[static_cast<std::size_t>(i)]));
        std::int64_t last = onset;
        for (std::int64_t i = onset; i < end; ++i) {
            if (std::abs(mono[static_cast<std::size_t>(i)]) > peak * 0.1f)
                last = i;
        }
        rings.push_back(1000.0 * static_cast<double>(last - onset) / kRate);
    }
    return rings.empty() ? 0.0 : median(rings);
}

void soundOfTheWindows()
{
    constexpr std::int64_t kFrames = 8 * kRate;
    const std::vector<float> tone = test::sine(440.0, kFrames, kRate, kChannels);
    std::vector<float> twoTones = test::sine(440.0, kFrames, kRate, kChannels, 0.3f);
    const std::vector<float> second = test::sine(466.16, kFrames, kRate, kChannels, 0.3f);
    for (std::size_t i = 0; i < twoTones.size(); ++i)
        twoTones[i] += second[i];
    std::vector<std::int64_t> clickAt;
    for (std::int64_t at = kRate / 4; at < kFrames; at += kRate / 3)
        clickAt.push_back(at);
    const std::vector<float> clicks = test::clicks(clickAt, kFrames, kRate, kChannels);

    std::printf("what each window does to the sound (8 s signals; pitch and click place must stay within "
                "1 cent and 10 ms)\n");
    std::printf("  %-22s %-9s %11s %17s %11s %17s\n", "", "window", "pitch", "click place", "click ring",
                "two tones left");
    for (const Setting& setting : kSettings) {
        if (setting.tempo.neutral())
            continue;
        const double shift = std::pow(2.0, setting.tempo.pitch / 12.0);
        for (const Window& window : kWindows) {
            TempoStage stage({kRate, kChannels}, window.window);
            stage.setTempo(setting.tempo);
            const Output pitched = run(stage, tone, true);
            const auto mono = test::firstChannel(pitched.frames, kChannels);
            const std::span<const float> middle(mono.data() + mono.size() / 4, mono.size() / 2);
            const double cents = test::centsBetween(test::frequencyOf(middle, kRate), 440.0 * shift);

            const Output clicked = run(stage, clicks, true);
            const auto clickMono = test::firstChannel(clicked.frames, kChannels);
            const auto onsets = test::clickOnsets(clickMono, kRate / 10);
            double worst = 0;
            for (std::size_t i = 0; i < std::min(onsets.size(), clickAt.size()); ++i) {
                const double error = clicked.track[static_cast<std::size_t>(onsets[i])] - static_cast<double>(clickAt[i]);
                worst = std::max(worst, std::abs(error) * 1000.0 / kRate);
            }

            const Output chord = run(stage, twoTones, true);
            const double left =
                leftOverDb(test::firstChannel(chord.frames, kChannels), {440.0 * shift, 466.16 * shift});

            std::printf("  %-22s %-9s %+8.3f ct %8.2f ms max %8.1f ms %14.1f dB%s\n", setting.name, window.name,
                        cents, worst, ringMilliseconds(clickMono, onsets), left,
                        onsets.size() == clickAt.size() ? "" : "  (clicks lost)");
        }
    }
}

void memory()
{
    std::printf("resident memory a running stage adds (75 %%, 10 s through it)\n");
    const std::vector<float> signal = chordAndClicks(10 * kRate);
    for (const Window& window : kWindows) {
        const double before = residentMegabytes();
        TempoStage stage({kRate, kChannels}, window.window);
        stage.setTempo({0.75, 0.0});
        run(stage, signal, false);
        std::printf("  %-9s %.1f MB (budget 20 MB)\n", window.name, residentMegabytes() - before);
    }
}

// Renders a stream at the device's pace on a thread of its own, as SDL would.
class RealTimeOutput {
public:
    explicit RealTimeOutput(PlaybackStream& stream) : stream_(stream)
    {
        thread_ = std::thread([this] {
            std::vector<float> buffer(kBlock * kChannels);
            auto next = std::chrono::steady_clock::now();
            while (!quit_.load()) {
                stream_.render(buffer.data(), kBlock, Pacing::realTime);
                rendered_.fetch_add(kBlock);
                next += std::chrono::microseconds(1'000'000LL * kBlock / kRate);
                std::this_thread::sleep_until(next);
            }
        });
    }
    ~RealTimeOutput()
    {
        quit_.store(true);
        thread_.join();
    }
    std::int64_t rendered() const { return rendered_.load(); }

private:
    PlaybackStream& stream_;
    std::atomic<bool> quit_{false};
    std::atomic<std::int64_t> rendered_{0};
    std::thread thread_;
};

// From the call to the first frame that shows it, plus the device's buffer.
double heardAfterMs(std::int64_t calledAt, std::int64_t rendered,
                    const std::function<bool(std::int64_t frame)>& shows)
{
    for (std::int64_t frame = calledAt; frame < rendered; ++frame) {
        if (shows(frame))
            return 1000.0 * static_cast<double>(frame - calledAt + kBlock) / kRate;
    }
    return -1;
}

void latency()
{
    const auto file = std::filesystem::temp_directory_path() / "orvanta-bench-tempo.wav";
    {
        tool::FloatWavWriter writer(file, {kRate, kChannels});
        const std::vector<float> signal = chordAndClicks(30 * kRate);
        writer.write(signal.data(), static_cast<int>(signal.size() / kChannels));
        writer.finish();
    }
    std::printf("heard after the call while playing in real time (device buffer included; budgets: seek 60 ms, "
                "change 100 ms), median of %d\n", kRuns);
    std::vector<double> seeks;
    std::vector<double> changes;
    for (int run = 0; run < kRuns; ++run) {
        PlaybackStream stream(std::make_unique<AudioDecoder>(file), {0.75, 0.0});
        stream.setRunning(true);
        RealTimeOutput output(stream);
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        const std::int64_t target = (10 + run) * kRate;
        const std::int64_t seekAt = output.rendered();
        stream.seek(target);
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        seeks.push_back(heardAfterMs(seekAt, output.rendered(), [&](std::int64_t frame) {
            const std::int64_t position = stream.cursor(frame).position;
            return position > target && position < target + kRate;
        }));
        const std::int64_t changeAt = output.rendered();
        stream.setTempo({0.5, 0.0});
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        changes.push_back(heardAfterMs(changeAt, output.rendered(), [&](std::int64_t frame) {
            return stream.cursor(frame + 1000).position - stream.cursor(frame).position <= 501;
        }));
    }
    std::printf("  a seek at 75 %%: %.0f ms (max %.0f); 75 %% -> 50 %%: %.0f ms (max %.0f)\n", median(seeks),
                *std::max_element(seeks.begin(), seeks.end()), median(changes),
                *std::max_element(changes.begin(), changes.end()));
    std::filesystem::remove(file);
}

}  // namespace

int main()
{
    memory();  // first, while the heap holds nothing of the other runs
    soundOfTheWindows();
    cpuPerSecond();
    latency();
    return 0;
}
