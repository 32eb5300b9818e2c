#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace orvanta {

// Whether a widget can be seen: it is shown and its window is not minimised. Painting
// for a widget nobody can see is wasted, so its owner skips that while it cannot, and
// catches up when the widget may be seen again: `onSeenAgain` runs when it or its
// window is shown and when the window comes back from being minimised, before the
// next frame is painted.
class WindowSight final : public QObject {
public:
    WindowSight(QWidget& widget, std::function<void()> onSeenAgain);

    bool seen() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchWindow();

    QWidget& widget_;
    QPointer<QWidget> window_;  // the widget's window, which changes when it is reparented
    std::function<void()> onSeenAgain_;
};

}  // namespace orvanta
