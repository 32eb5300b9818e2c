#include "ui/widgets/tap_or_drag.h"

#include <utility>

namespace orvanta {

TapOrDrag::TapOrDrag(TimeSource& time, TapHandler onTap) : time_(time), onTap_(std::move(onTap)) {}

void TapOrDrag::press(double x, Qt::KeyboardModifiers modifiers)
{
    cancel();
    drag_.press(x);
    waiting_ = Press{x, modifiers};
    // The fired timer is left to the next press: it is not deleted from its own call.
    timeout_ = time_.after(kPressTimeout, [this] { recognise(); });
}

HorizontalDrag::Step TapOrDrag::move(double x)
{
    const HorizontalDrag::Step step = drag_.move(x);
    if (step == HorizontalDrag::Step::started) {
        waiting_.reset();
        timeout_.reset();
    }
    return step;
}

bool TapOrDrag::release()
{
    timeout_.reset();
    recognise();
    return drag_.release();
}

void TapOrDrag::cancel()
{
    waiting_.reset();
    timeout_.reset();
    drag_.cancel();
}

void TapOrDrag::recognise()
{
    if (const std::optional<Press> press = std::exchange(waiting_, std::nullopt))
        onTap_(press->x, press->modifiers);
}

}  // namespace orvanta
