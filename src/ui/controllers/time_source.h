#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace orvanta {

// A running timer; destroying the handle cancels it.
class TimerHandle {
public:
    virtual ~TimerHandle() = default;
};

// Monotonic time and timers for the controller, so tests can drive them by hand.
class TimeSource {
public:
    virtual ~TimeSource() = default;

    virtual std::chrono::microseconds now() const = 0;
    virtual std::unique_ptr<TimerHandle> every(std::chrono::milliseconds period, std::function<void()> tick) = 0;
    virtual std::unique_ptr<TimerHandle> after(std::chrono::milliseconds delay, std::function<void()> fire) = 0;
};

// The event loop's timers, precise to the millisecond, and a steady clock.
class QtTimeSource : public TimeSource {
public:
    std::chrono::microseconds now() const override;
    std::unique_ptr<TimerHandle> every(std::chrono::milliseconds period, std::function<void()> tick) override;
    std::unique_ptr<TimerHandle> after(std::chrono::milliseconds delay, std::function<void()> fire) override;
};

}  // namespace orvanta
