#include "ui/controllers/time_source.h"

#include "utils/guard.h"

#include <QTimer>

namespace orvanta {

namespace {

class QtTimerHandle : public TimerHandle {
public:
    QtTimerHandle(std::chrono::milliseconds interval, bool repeating, std::function<void()> callback)
    {
        _timer.setSingleShot(!repeating);
        // A coarse timer may fire up to 5 % early: the loop's settle time and the
        // stopwatch's tick would be cut short.
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setInterval(interval);
        QObject::connect(&_timer, &QTimer::timeout, [callback = std::move(callback)] { guarded(callback); });
        _timer.start();
    }

private:
    QTimer _timer;
};

}  // namespace

std::chrono::microseconds QtTimeSource::now() const
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

std::unique_ptr<TimerHandle> QtTimeSource::every(std::chrono::milliseconds period, std::function<void()> tick)
{
    return std::make_unique<QtTimerHandle>(period, true, std::move(tick));
}

std::unique_ptr<TimerHandle> QtTimeSource::after(std::chrono::milliseconds delay, std::function<void()> fire)
{
    return std::make_unique<QtTimerHandle>(delay, false, std::move(fire));
}

}  // namespace orvanta
