/*
 * Sums the finished runs and adds the one in progress at each reading, so counting needs no timer.
 */
#include "ui/controllers/stopwatch.h"

namespace orvanta {

void Stopwatch::start()
{
    if (!_startedAt)
        _startedAt = _time.now();
}

void Stopwatch::stop()
{
    if (_startedAt) {
        _accumulated += _time.now() - *_startedAt;
        _startedAt.reset();
    }
}

void Stopwatch::reset()
{
    _accumulated = std::chrono::microseconds{0};
    // A running watch keeps running and counts from zero again.
    if (_startedAt)
        _startedAt = _time.now();
}

std::chrono::microseconds Stopwatch::elapsed() const
{
    return _accumulated + (_startedAt ? _time.now() - *_startedAt : std::chrono::microseconds{0});
}

}  // namespace orvanta
