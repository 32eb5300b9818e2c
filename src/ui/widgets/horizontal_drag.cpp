/*
 * Turns a press and the moves after it into a drag by sideways distance: press stores the start,
 * move compares against it until the threshold is passed, and release or cancel resets both
 * fields.
 */
#include "ui/widgets/horizontal_drag.h"

#include <QApplication>

#include <cmath>

namespace orvanta {

void HorizontalDrag::press(double x)
{
    pressX_ = x;
    dragging_ = false;
}

HorizontalDrag::Step HorizontalDrag::move(double x)
{
    if (!pressX_)
        return Step::none;
    if (dragging_)
        return Step::moved;
    if (std::abs(x - *pressX_) <= QApplication::startDragDistance())
        return Step::none;
    dragging_ = true;
    return Step::started;
}

bool HorizontalDrag::release()
{
    // Read before cancel clears it.
    const bool wasDragging = dragging_;
    cancel();
    return wasDragging;
}

void HorizontalDrag::cancel()
{
    pressX_.reset();
    dragging_ = false;
}

}  // namespace orvanta
