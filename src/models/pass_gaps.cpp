/*
 * Brings count-in and rest settings into their allowed ranges.
 */
#include "models/pass_gaps.h"

#include <algorithm>
#include <cmath>

namespace orvanta {
namespace {

double within(double value, double low, double high, double fallback)
{
    // std::clamp would let NaN through. Infinity takes the fallback too, so an infinite rest
    // becomes 0 s, not 10.
    return std::isfinite(value) ? std::clamp(value, low, high) : fallback;
}

}  // namespace

PassGaps PassGaps::normalized() const
{
    const PassGaps defaults;
    return {std::clamp(countInClicks, 0, kMaxCountInClicks),
            within(countInBpm, kMinCountInBpm, kMaxCountInBpm, defaults.countInBpm), countInEveryPass,
            within(restSeconds, 0.0, kMaxRestSeconds, defaults.restSeconds)};
}

}  // namespace orvanta
