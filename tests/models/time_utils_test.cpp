/*
 * Checks that formatDuration() writes minutes and seconds, drops fractions of a second instead of
 * rounding, and lets the minutes run past 59, so one hour, two minutes and five seconds read as
 * 62:05.
 */
#include "utils/time_utils.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using std::chrono::microseconds;

TEST(FormatDuration, Table)
{
    struct Case {
        long long micros;
        const char* text;
    };
    const Case cases[] = {
        {0, "00:00"},
        {999'999, "00:00"},
        {59'999'999, "00:59"},
        {60'000'000, "01:00"},
        {(3600LL + 2 * 60 + 5) * 1'000'000, "62:05"},
        {100LL * 60 * 1'000'000, "100:00"},
        {65'500'000, "01:05"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatDuration(microseconds(c.micros)), QString::fromLatin1(c.text)) << c.micros;
}

}  // namespace
}  // namespace orvanta
