#include "platform/audio/tempo_stage.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>
#include <cmath>

namespace orvanta {
namespace {

using RubberBand::RubberBandStretcher;

// The most frames handed to the stretcher in one call; larger pushes are cut.
constexpr int kMaxProcessFrames = 1024;

RubberBandStretcher::Options optionsFor(TempoStage::Window window, std::size_t channels)
{
    RubberBandStretcher::Options options = RubberBandStretcher::OptionProcessRealTime |
                                           RubberBandStretcher::OptionEngineFiner |
                                           RubberBandStretcher::OptionThreadingNever;
    if (window == TempoStage::Window::shortWindow)
        options |= RubberBandStretcher::OptionWindowShort;
    // A stereo image that stays where it was, rather than the widest one.
    if (channels == 2)
        options |= RubberBandStretcher::OptionChannelsTogether;
    return options;
}

}  // namespace

TempoStage::TempoStage(const AudioFormat& format, Window window)
    : channels_(static_cast<std::size_t>(format.channels)),
      stretcher_(std::make_unique<RubberBandStretcher>(static_cast<std::size_t>(format.sampleRate), channels_,
                                                       optionsFor(window, channels_))),
      planar_(channels_, std::vector<float>(kMaxProcessFrames)),
      planarPointers_(channels_)
{
    stretcher_->setMaxProcessSize(kMaxProcessFrames);
    for (std::size_t c = 0; c < channels_; ++c)
        planarPointers_[c] = planar_[c].data();
    restart(nullptr, 0);
}

TempoStage::~TempoStage() = default;

void TempoStage::setTempo(const TempoSetting& tempo)
{
    tempo_ = tempo.normalized();
    stretcher_->setTimeRatio(1.0 / tempo_.speed);
    stretcher_->setPitchScale(std::pow(2.0, tempo_.pitch / 12.0));
}

// Twice the stretcher's preferred start pad: fed only the pad, its first output
// still fades in over some 20 ms (the standard window's); one more pad of the
// audio before fills its windows, and the output of that extra pad is dropped.
int TempoStage::leadInFrames() const
{
    return 2 * static_cast<int>(stretcher_->getPreferredStartPad());
}

void TempoStage::restart(const float* leadIn, int frames)
{
    stretcher_->reset();  // keeps the ratios
    runs_.clear();
    pushed_ = 0;
    pulled_ = 0;
    total_ = -1;
    output_.clear();
    outputRead_ = 0;

    // The lead-in's last frames, after silence where there are fewer.
    const int wanted = leadInFrames();
    const int used = std::clamp(frames, 0, wanted);
    std::vector<float> silence(static_cast<std::size_t>(std::min(wanted - used, kMaxProcessFrames)) * channels_, 0.0f);
    for (int left = wanted - used; left > 0;) {
        const int count = std::min(left, kMaxProcessFrames);
        process(silence.data(), count, false);
        left -= count;
    }
    if (used > 0)
        process(leadIn + static_cast<std::size_t>(frames - used) * channels_, used, false);
    const auto pad = static_cast<double>(stretcher_->getPreferredStartPad());
    toDrop_ = static_cast<std::int64_t>(stretcher_->getStartDelay()) + std::llround(pad / tempo_.speed);
    collect();
}

void TempoStage::push(const float* frames, int count, const TrackSpan& where)
{
    if (count <= 0)
        return;
    const bool continues =
        !runs_.empty() && runs_.back().where.step == where.step &&
        std::abs(runs_.back().where.at(pushed_ - runs_.back().input) - where.start) < 1e-6;
    if (!continues)
        runs_.push_back({pushed_, where});
    process(frames, count, false);
    pushed_ += count;
    collect();
}

void TempoStage::finish()
{
    if (total_ >= 0)
        return;
    process(nullptr, 0, true);
    total_ = std::llround(static_cast<double>(pushed_) / tempo_.speed);
    collect();
    // The stretcher may give a few frames less than the length the tempo asks
    // for; the end is made up with silence so the time line holds.
    const std::int64_t held = static_cast<std::int64_t>(output_.size() / channels_ - outputRead_);
    const std::int64_t missing = total_ - pulled_ - held;
    if (missing > 0)
        output_.resize(output_.size() + static_cast<std::size_t>(missing) * channels_, 0.0f);
}

// Hands the stretcher interleaved frames, in pieces it accepts.
void TempoStage::process(const float* frames, int count, bool final)
{
    if (count == 0) {
        stretcher_->process(planarPointers_.data(), 0, final);
        return;
    }
    for (int done = 0; done < count;) {
        const int piece = std::min(count - done, kMaxProcessFrames);
        const float* source = frames + static_cast<std::size_t>(done) * channels_;
        for (int i = 0; i < piece; ++i)
            for (std::size_t c = 0; c < channels_; ++c)
                planar_[c][static_cast<std::size_t>(i)] = source[static_cast<std::size_t>(i) * channels_ + c];
        done += piece;
        stretcher_->process(planarPointers_.data(), static_cast<std::size_t>(piece), final && done == count);
    }
}

// Moves what the stretcher has ready into the interleaved output, without the
// start delay and, after finish(), without the tail past the length.
void TempoStage::collect()
{
    // Read frames are let go once they are half the buffer, so it stays small.
    if (outputRead_ > 0 && outputRead_ * channels_ * 2 >= output_.size()) {
        output_.erase(output_.begin(), output_.begin() + static_cast<std::ptrdiff_t>(outputRead_ * channels_));
        outputRead_ = 0;
    }
    while (true) {
        const int ready = stretcher_->available();
        if (ready <= 0)
            return;
        const auto piece = static_cast<std::size_t>(std::min(ready, kMaxProcessFrames));
        const std::size_t got = stretcher_->retrieve(planarPointers_.data(), piece);
        std::size_t from = 0;
        if (toDrop_ > 0) {
            from = static_cast<std::size_t>(std::min<std::int64_t>(toDrop_, static_cast<std::int64_t>(got)));
            toDrop_ -= static_cast<std::int64_t>(from);
        }
        std::size_t to = got;
        if (total_ >= 0) {
            const std::int64_t held = static_cast<std::int64_t>(output_.size() / channels_ - outputRead_);
            const std::int64_t room = std::max<std::int64_t>(total_ - pulled_ - held, 0);
            to = std::min(to, from + static_cast<std::size_t>(room));
        }
        const std::size_t start = output_.size();
        output_.resize(start + (to - from) * channels_);
        for (std::size_t i = from; i < to; ++i)
            for (std::size_t c = 0; c < channels_; ++c)
                output_[start + (i - from) * channels_ + c] = planar_[c][i];
    }
}

std::int64_t TempoStage::firstOutputOf(std::int64_t input) const
{
    // A hair below, so that 3 / 0.75 is 4 however the division rounds.
    return static_cast<std::int64_t>(std::ceil(static_cast<double>(input) / tempo_.speed - 1e-9));
}

// The first output frame that belongs to the run after the current one.
std::int64_t TempoStage::endOfCurrentRun() const
{
    if (runs_.size() < 2)
        return total_ >= 0 ? total_ : INT64_MAX;
    return firstOutputOf(runs_[1].input);
}

void TempoStage::dropFinishedRuns()
{
    while (runs_.size() > 1 && firstOutputOf(runs_[1].input) <= pulled_)
        runs_.pop_front();
}

int TempoStage::available() const
{
    const std::int64_t held = static_cast<std::int64_t>(output_.size() / channels_ - outputRead_);
    return static_cast<int>(std::min(held, endOfCurrentRun() - pulled_));
}

TrackSpan TempoStage::next() const
{
    if (runs_.empty())
        return {};
    const Run& run = runs_.front();
    const double input = static_cast<double>(pulled_) * tempo_.speed - static_cast<double>(run.input);
    return {run.where.start + input * run.where.step, run.where.step * tempo_.speed};
}

int TempoStage::pull(float* destination, int frames)
{
    const int count = std::min(frames, available());
    if (count <= 0)
        return 0;
    const auto samples = static_cast<std::size_t>(count) * channels_;
    std::copy_n(output_.begin() + static_cast<std::ptrdiff_t>(outputRead_ * channels_), samples, destination);
    outputRead_ += static_cast<std::size_t>(count);
    pulled_ += count;
    dropFinishedRuns();
    return count;
}

bool TempoStage::drained() const
{
    return total_ >= 0 && pulled_ >= total_;
}

}  // namespace orvanta
