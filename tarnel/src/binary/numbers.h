#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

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

// Whole milliseconds of a microsecond count, rounded towards negative infinity.
inline std::int64_t floorMilliseconds(std::int64_t microseconds)
{
    const std::int64_t quotient = microseconds / 1000;
    return (microseconds % 1000 < 0) ? quotient - 1 : quotient;
}

}  // namespace tarnel
