#pragma once

#include "ui/controllers/time_source.h"

#include <chrono>
#include <optional>

namespace orvanta {

// Accumulates the time it has been running since its last reset.
class Stopwatch {
public:
    explicit Stopwatch(const TimeSource& time) : _time(time) {}

    bool isRunning() const { return _startedAt.has_value(); }
    void start();
    void stop();
    void reset();
    std::chrono::microseconds elapsed() const;

private:
    const TimeSource& _time;
    std::chrono::microseconds _accumulated{0};
    std::optional<std::chrono::microseconds> _startedAt;
};

}  // namespace orvanta
