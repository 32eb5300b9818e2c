#pragma once

#include <exception>
#include <utility>

namespace orvanta {

// Reports an error that no caller handles: one line on stderr. The program goes on.
void reportUnhandled(const std::exception_ptr& error) noexcept;

// Every entry point from the event loop (slot, lambda, timer, queued call, listener)
// runs through this: an exception must never cross the Qt event loop.
template <typename Fn>
void guarded(Fn&& fn) noexcept
{
    try {
        std::forward<Fn>(fn)();
    } catch (...) {
        reportUnhandled(std::current_exception());
    }
}

// Wraps a callable so that every call of the result is guarded.
template <typename Fn>
auto guard(Fn fn)
{
    return [fn = std::move(fn)](auto&&... args) mutable noexcept {
        guarded([&] { fn(std::forward<decltype(args)>(args)...); });
    };
}

}  // namespace orvanta
