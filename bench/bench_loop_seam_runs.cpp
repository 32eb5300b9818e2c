#include "bench_loop_seam_runs.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvanta::bench {
namespace {

// A run is followed a block at a time; a block with more frames off the track
// than this has left the run.
constexpr std::int64_t kBlock = 32;
constexpr std::int64_t kBlockMisses = 8;
// What a device plays when starved is exact zeros; a decoder's own silence is
// nearly so.
constexpr float kSilence = 1e-4f;
constexpr float kFarOff = 4.0f;

// The frame in [lo, hi] that splits the run's frames from the others with the
// fewest frames on the wrong side. Of equally good splits the one that gives
// the run the fewest frames wins: a frame that matches by chance next to the
// run is not taken for part of it.
template <typename Matches>
std::int64_t boundary(std::int64_t lo, std::int64_t hi, bool runFirst, Matches matches)
{
    std::int64_t cost = 0;
    for (std::int64_t frame = lo; frame < hi; ++frame)
        cost += matches(frame) == runFirst ? 1 : 0;
    std::int64_t best = lo;
    std::int64_t bestCost = cost;
    for (std::int64_t frame = lo; frame < hi; ++frame) {
        cost += matches(frame) == runFirst ? -1 : 1;
        const bool better = runFirst ? cost < bestCost : cost <= bestCost;
        if (better) {
            best = frame + 1;
            bestCost = cost;
        }
    }
    return best;
}

}  // namespace

HeardRunFinder::HeardRunFinder(std::span<const float> track, float tolerance)
    : track_(track), tolerance_(tolerance), energy_(track.size() + 1, 0.0)
{
    for (std::size_t i = 0; i < track.size(); ++i)
        energy_[i + 1] = energy_[i] + static_cast<double>(track[i]) * track[i];
}

bool HeardRunFinder::silent(float sample)
{
    return std::abs(sample) < kSilence;
}

std::vector<HeardRun> HeardRunFinder::find(std::span<const float> heard) const
{
    std::vector<HeardRun> runs;
    const auto size = static_cast<std::int64_t>(heard.size());
    std::int64_t frame = 0;
    while (frame + kWindow <= size) {
        if (silent(heard[static_cast<std::size_t>(frame)])) {
            ++frame;
            continue;
        }
        const Match match = locate(heard.subspan(static_cast<std::size_t>(frame), kWindow));
        if (match.correlation < kMinCorrelation) {
            frame += kWindow / 2;  // no stretch of the track here; a run behind it is followed back
            continue;
        }
        const std::int64_t offset = match.trackFrame - frame;
        const std::int64_t earliest = runs.empty() ? 0 : runs.back().heardTo;
        std::int64_t start = runStart(heard, frame, offset, earliest);
        const std::int64_t end = runEnd(heard, frame, offset);
        if (!runs.empty() && start == runs.back().heardTo) {
            start = split(heard, runs.back(), end, offset);
            runs.back().heardTo = start;
        }
        if (end > start)
            runs.push_back({start, end, start + offset});
        frame = std::max(end, frame + 1);
    }
    return runs;
}

double HeardRunFinder::differenceDb(std::span<const float> heard, const std::vector<HeardRun>& runs) const
{
    double difference = 0;
    double signal = 0;
    for (const HeardRun& run : runs) {
        for (std::int64_t frame = run.heardFrom; frame < run.heardTo; ++frame) {
            const double expected = track_[static_cast<std::size_t>(run.trackFrom + frame - run.heardFrom)];
            const double error = heard[static_cast<std::size_t>(frame)] - expected;
            difference += error * error;
            signal += expected * expected;
        }
    }
    if (difference == 0)
        return -std::numeric_limits<double>::infinity();
    return 10 * std::log10(difference / std::max(signal, std::numeric_limits<double>::min()));
}

HeardRunFinder::Match HeardRunFinder::locate(std::span<const float> window) const
{
    double windowEnergy = 0;
    for (const float sample : window)
        windowEnergy += static_cast<double>(sample) * sample;
    Match best;
    const auto lastStart = static_cast<std::int64_t>(track_.size()) - kWindow;
    for (std::int64_t start = 0; start <= lastStart; ++start) {
        const float* candidate = track_.data() + start;
        float dot = 0;
        for (int i = 0; i < kWindow; ++i)
            dot += window[static_cast<std::size_t>(i)] * candidate[i];
        const double candidateEnergy =
            energy_[static_cast<std::size_t>(start + kWindow)] - energy_[static_cast<std::size_t>(start)];
        const double correlation = dot / std::sqrt(std::max(windowEnergy * candidateEnergy, 1e-30));
        if (correlation > best.correlation)
            best = {start, correlation};
    }
    return best;
}

// How far a heard frame is from the track's frame it would be; out of the track
// counts as farther than any two samples are apart.
float HeardRunFinder::difference(std::span<const float> heard, std::int64_t frame, std::int64_t offset) const
{
    const std::int64_t trackFrame = frame + offset;
    if (trackFrame < 0 || trackFrame >= static_cast<std::int64_t>(track_.size()))
        return kFarOff;
    return std::abs(heard[static_cast<std::size_t>(frame)] - track_[static_cast<std::size_t>(trackFrame)]);
}

bool HeardRunFinder::matches(std::span<const float> heard, std::int64_t frame, std::int64_t offset) const
{
    const std::int64_t trackFrame = frame + offset;
    return difference(heard, frame, offset) <= tolerance_ &&
           silent(heard[static_cast<std::size_t>(frame)]) == silent(track_[static_cast<std::size_t>(trackFrame)]);
}

std::int64_t HeardRunFinder::missesInBlock(std::span<const float> heard, std::int64_t first,
                                           std::int64_t offset) const
{
    std::int64_t count = 0;
    for (std::int64_t frame = first; frame < first + kBlock; ++frame)
        count += matches(heard, frame, offset) ? 0 : 1;
    return count;
}

std::int64_t HeardRunFinder::runEnd(std::span<const float> heard, std::int64_t from, std::int64_t offset) const
{
    const auto size = static_cast<std::int64_t>(heard.size());
    std::int64_t block = from;
    while (block + kBlock <= size && missesInBlock(heard, block, offset) <= kBlockMisses)
        block += kBlock;
    return boundary(std::max(from, block - kBlock), std::min(size, block + kBlock), true,
                    [&](std::int64_t frame) { return matches(heard, frame, offset); });
}

std::int64_t HeardRunFinder::runStart(std::span<const float> heard, std::int64_t from, std::int64_t offset,
                                      std::int64_t earliest) const
{
    std::int64_t block = from;
    while (block - kBlock >= earliest && missesInBlock(heard, block - kBlock, offset) <= kBlockMisses)
        block -= kBlock;
    return boundary(std::max(earliest, block - kBlock), std::min(from + kWindow, block + kBlock), false,
                    [&](std::int64_t frame) { return matches(heard, frame, offset); });
}

// Where a run follows another without a frame between them, a frame may match
// both by chance: the split that leaves the smallest differences on both sides wins.
std::int64_t HeardRunFinder::split(std::span<const float> heard, const HeardRun& before, std::int64_t afterEnd,
                                   std::int64_t afterOffset) const
{
    const std::int64_t beforeOffset = before.trackFrom - before.heardFrom;
    const std::int64_t lo = std::max(before.heardFrom, before.heardTo - kBlock);
    const std::int64_t hi = std::min(afterEnd, before.heardTo + kBlock);
    double cost = 0;
    for (std::int64_t frame = lo; frame < hi; ++frame)
        cost += difference(heard, frame, afterOffset);
    std::int64_t best = lo;
    double bestCost = cost;
    for (std::int64_t frame = lo; frame < hi; ++frame) {
        cost += static_cast<double>(difference(heard, frame, beforeOffset)) - difference(heard, frame, afterOffset);
        if (cost < bestCost) {
            best = frame + 1;
            bestCost = cost;
        }
    }
    return best;
}

}  // namespace orvanta::bench
