/*
 * Checks that a default PassGaps has its count-in and rest off, and that normalized() brings each
 * number back into its range: 0 to 8 clicks, 20 to 400 bpm, 0 to 10 seconds of rest.
 */
#include "models/pass_gaps.h"

#include <gtest/gtest.h>

#include <limits>

namespace orvanta {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(PassGaps, OffByDefault)
{
    const PassGaps gaps;
    EXPECT_EQ(gaps.countInClicks, 0);
    EXPECT_EQ(gaps.restSeconds, 0.0);
    EXPECT_FALSE(gaps.countInEveryPass);
    EXPECT_EQ(gaps.normalized(), gaps);
}

TEST(PassGaps, NormalizedKeepsEveryValueInsideItsRange)
{
    struct Case {
        PassGaps given;
        PassGaps expected;
    };
    // Values at a limit stay and values past it are clamped. NaN and infinity are both replaced by
    // 120.0 bpm and 0.0 seconds, so infinity does not end up at the upper limit of 400.0 or 10.0.
    const Case cases[] = {
        {{8, 400.0, true, 10.0}, {8, 400.0, true, 10.0}},
        {{1, 20.0, false, 0.25}, {1, 20.0, false, 0.25}},
        {{9, 401.0, true, 10.5}, {8, 400.0, true, 10.0}},
        {{-1, 5.0, false, -0.5}, {0, 20.0, false, 0.0}},
        {{3, nan, false, nan}, {3, 120.0, false, 0.0}},
        {{3, inf, false, inf}, {3, 120.0, false, 0.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.given.countInClicks << " clicks at " << c.given.countInBpm << ", rest "
                                        << c.given.restSeconds);
        EXPECT_EQ(c.given.normalized(), c.expected);
    }
}

}  // namespace
}  // namespace orvanta
