/*
 * Watches a widget and its window through one event filter and runs a callback when the widget may
 * be visible again. The filter sits on both objects, and watchWindow() moves it when a new parent
 * brings another window.
 */
#include "ui/widgets/window_sight.h"

#include "utils/guard.h"

#include <QEvent>
#include <QWidget>

namespace orvanta {

WindowSight::WindowSight(QWidget& widget, std::function<void()> onSeenAgain)
    : QObject(&widget), widget_(widget), onSeenAgain_(std::move(onSeenAgain))
{
    widget_.installEventFilter(this);
    watchWindow();
}

bool WindowSight::seen() const
{
    return widget_.isVisible() && !widget_.window()->isMinimized();
}

void WindowSight::watchWindow()
{
    QWidget* window = widget_.window();
    if (window == window_)
        return;
    // A widget that was its own window keeps the filter: without it, a later ParentChange would go
    // unnoticed.
    if (window_ && window_ != &widget_)
        window_->removeEventFilter(this);
    window_ = window;
    if (window_ != &widget_)
        window_->installEventFilter(this);
}

bool WindowSight::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ParentChange:
        if (watched == &widget_)
            watchWindow();
        break;
    case QEvent::Show:  // the widget may not count as visible yet while it is told
        guarded(onSeenAgain_);
        break;
    case QEvent::WindowStateChange:
        if (watched == window_ && !window_->isMinimized())
            guarded(onSeenAgain_);
        break;
    default:
        break;
    }
    // Events are only observed, so they go on.
    return false;
}

}  // namespace orvanta
