#pragma once

#include <QString>

#include <chrono>

namespace orvanta {

// "MM:SS" with at least two digits each; minutes keep counting past 59 and the
// fraction of a second is cut off, never rounded.
QString formatDuration(std::chrono::microseconds span);

}  // namespace orvanta
