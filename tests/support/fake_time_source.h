/*
 * Keeps a clock and timers as a counter and a map, so that time passes only inside advance().
 * Timers enter through every() and after(), which both go through add(), and the caller gets a
 * handle whose destruction removes the timer. A handle refers back to its source and must not
 * outlive it.
 */
#pragma once

#include "ui/controllers/time_source.h"

#include <algorithm>
#include <map>
#include <memory>

namespace orvanta::test {

// Time that only moves when the test says so; due timers fire in time order.
class FakeTimeSource : public TimeSource {
public:
    using microseconds = std::chrono::microseconds;
    using milliseconds = std::chrono::milliseconds;

    microseconds now() const override { return _now; }

    std::unique_ptr<TimerHandle> every(milliseconds period, std::function<void()> tick) override
    {
        return add(period, true, std::move(tick));
    }

    std::unique_ptr<TimerHandle> after(milliseconds delay, std::function<void()> fire) override
    {
        return add(delay, false, std::move(fire));
    }

    void advance(milliseconds span)
    {
        const microseconds end = _now + span;
        // The search starts again after each callback, since a callback may add or remove timers
        // and so invalidate the iterator. With a 100 ms repeating timer, advancing by 250 ms runs
        // it at 100 and 200 and ends at 250; a timer due exactly at the end still fires.
        while (true) {
            auto next = std::min_element(_timers.begin(), _timers.end(),
                                         [](const auto& x, const auto& y) { return x.second.due < y.second.due; });
            if (next == _timers.end() || next->second.due > end)
                break;
            _now = next->second.due;
            Timer& timer = next->second;
            if (timer.repeating)
                timer.due += timer.period;
            // Copied, with the map brought up to date first, because the callback may destroy its
            // own handle, which erases the entry.
            auto callback = timer.callback;
            if (!timer.repeating)
                _timers.erase(next);
            callback();
        }
        _now = end;
    }

    std::size_t activeTimers() const { return _timers.size(); }

private:
    struct Timer {
        microseconds due;
        microseconds period;
        bool repeating;
        std::function<void()> callback;
    };

    class Handle : public TimerHandle {
    public:
        Handle(FakeTimeSource& owner, int id) : _owner(owner), _id(id) {}
        // Erasing by id does nothing when a one-shot timer has already fired.
        ~Handle() override { _owner._timers.erase(_id); }

    private:
        FakeTimeSource& _owner;
        int _id;
    };

    std::unique_ptr<TimerHandle> add(milliseconds span, bool repeating, std::function<void()> callback)
    {
        const int id = ++_lastId;
        _timers[id] = Timer{_now + span, span, repeating, std::move(callback)};
        return std::make_unique<Handle>(*this, id);
    }

    microseconds _now{1'000'000'000};
    std::map<int, Timer> _timers;
    int _lastId = 0;
};

}  // namespace orvanta::test
