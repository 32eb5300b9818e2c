#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace orvanta {

// The wall clock a loop file's "exportedAt" is taken from; tests fix it.
using WallClock = std::function<std::chrono::system_clock::time_point()>;

inline std::chrono::system_clock::time_point systemNow()
{
    return std::chrono::system_clock::now();
}

// UTC in ISO-8601 with milliseconds, and microseconds only when they are not zero:
// 2024-03-09T17:05:42.318Z, 2024-03-09T17:05:42.318527Z.
std::string formatExportedAt(std::chrono::system_clock::time_point moment);

}  // namespace orvanta
