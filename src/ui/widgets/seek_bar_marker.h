#pragma once

#include "ui/widgets/horizontal_drag.h"

#include <QColor>
#include <QWidget>

#include <functional>

namespace orvanta {

// The hit area of one loop marker on the seek bar, with its visible line in the middle.
// It only reports what the pointer does; the seek bar decides what that means. Every
// position it reports is in the coordinates of its parent, the seek bar.
class SeekBarMarker : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 20;
    static constexpr int kHeight = 40;
    static constexpr int kTop = 2;

    struct Handlers {
        std::function<void(QPoint)> hover;        // entered or moved with no button held
        std::function<void()> exit;               // left the hit area
        std::function<void(QPoint)> dragStarted;  // a horizontal drag began
        std::function<void(QPoint)> dragMoved;    // every move of the drag, the first included
        std::function<void()> dragEnded;
    };

    SeekBarMarker(QColor lineColor, Handlers handlers, QWidget* seekBar);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QColor lineColor_;
    Handlers handlers_;
    HorizontalDrag drag_;
};

}  // namespace orvanta
