#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>

#include <functional>

namespace orvanta::test {

// What a change makes a widget repaint: the union of the regions of the paint events
// it gets until the event queue is empty.
inline QRegion repaintedBy(QWidget* widget, const std::function<void()>& change)
{
    struct Recorder : QObject {
        QRegion painted;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                painted += static_cast<QPaintEvent*>(event)->region();
            return false;
        }
    } recorder;
    QCoreApplication::processEvents();
    widget->installEventFilter(&recorder);
    change();
    QCoreApplication::processEvents();
    widget->removeEventFilter(&recorder);
    return recorder.painted;
}

}  // namespace orvanta::test
