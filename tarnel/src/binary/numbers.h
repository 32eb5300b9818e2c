#pragma once

#include "tarnel/decode_errors.h"
#include "tarnel/tarnel_error.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace tarnel {

// Integers are stored as binary64 and read back by truncation. Values outside the
// 64-bit range saturate and NaN reads as 0, where a bare cast would be undefined.
inline std::int64_t truncateToInt64(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::max();
    if (value < -9223372036854775808.0)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

// Date-times lie within 100,000,000 days of the epoch, the range of the usual date
// types; their milliseconds are exact as binary64 and their microseconds fit in 64 bits.
inline constexpr std::int64_t kDateTimeMillisecondsLimit = 8'640'000'000'000'000;

// Whole milliseconds of a date-time's microsecond count, rounded towards negative
// infinity. A date-time out of range throws TarnelError: it could not be read back.
inline std::int64_t storedMilliseconds(std::int64_t microseconds)
{
    const std::int64_t quotient = microseconds / 1000;
    const std::int64_t milliseconds = (microseconds % 1000 < 0) ? quotient - 1 : quotient;
    if (milliseconds > kDateTimeMillisecondsLimit || milliseconds < -kDateTimeMillisecondsLimit)
        throw TarnelError("Cannot write a date-time more than 100,000,000 days from 1970-01-01.");
    return milliseconds;
}

// The microseconds of a stored millisecond count. A count out of range was not written
// by a date-time and cannot be decoded.
inline std::int64_t microsecondsFromMilliseconds(std::int64_t milliseconds)
{
    if (milliseconds > kDateTimeMillisecondsLimit || milliseconds < -kDateTimeMillisecondsLimit)
        throw FormatError("Date-time out of range: " + std::to_string(milliseconds) + " ms.");
    return milliseconds * 1000;
}

}  // namespace tarnel
