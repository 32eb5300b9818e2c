#pragma once

#include "platform/audio/audio_format.h"
#include "platform/audio/audio_stage.h"
#include "models/tempo_setting.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace RubberBand {
class RubberBandStretcher;
}

namespace orvanta {

// Changes speed and pitch independently: Rubber Band's R3 engine in real-time
// mode. Its output keeps the track's time line: the output frame j after a
// restart stands where input frame j × speed stood, within the stretcher's
// steady offset, which the stage removes (the start pad goes in, the start
// delay is dropped). A restart primed with the audio before the next frame
// starts at full level, without a fade-in.
//
// A new setting is for a restart: call restart() next. Changing the ratios
// while the stretcher holds audio would smear the time line by its latency.
class TempoStage final : public AudioStage {
public:
    enum class Window {
        standard,
        shortWindow,  // a third to a half of the CPU, a rougher sound
    };
    // The standard window, by quality (bench_tempo): clicks land closer to
    // their time and ring on shorter, and two tones a semitone apart keep
    // 15 dB less smear. It costs two to four times the CPU.
    static constexpr Window kChosenWindow = Window::standard;

    explicit TempoStage(const AudioFormat& format, Window window = kChosenWindow);
    ~TempoStage() override;
    TempoStage(const TempoStage&) = delete;
    TempoStage& operator=(const TempoStage&) = delete;

    void setTempo(const TempoSetting& tempo);
    const TempoSetting& tempo() const { return tempo_; }

    bool bypassed() const override { return tempo_.neutral(); }
    int leadInFrames() const override;
    void restart(const float* leadIn, int frames) override;
    void push(const float* frames, int count, const TrackSpan& where) override;
    void finish() override;
    int available() const override;
    TrackSpan next() const override;
    int pull(float* destination, int frames) override;
    bool drained() const override;

private:
    // Input frames from `input` on (counted since the restart) continue the track from `where`.
    struct Run {
        std::int64_t input = 0;
        TrackSpan where;
    };

    void process(const float* frames, int count, bool final);
    void collect();
    std::int64_t firstOutputOf(std::int64_t input) const;
    std::int64_t endOfCurrentRun() const;
    void dropFinishedRuns();

    const std::size_t channels_;
    std::unique_ptr<RubberBand::RubberBandStretcher> stretcher_;
    TempoSetting tempo_;

    std::deque<Run> runs_;
    std::int64_t pushed_ = 0;   // input frames since the restart, lead-in not counted
    std::int64_t pulled_ = 0;   // output frames handed out since the restart
    std::int64_t toDrop_ = 0;   // the stretcher's start delay still to come
    std::int64_t total_ = -1;   // after finish(): all output frames there will be

    std::vector<float> output_;  // interleaved, from frame outputRead_ on
    std::size_t outputRead_ = 0;
    std::vector<std::vector<float>> planar_;
    std::vector<float*> planarPointers_;
};

}  // namespace orvanta
