#include "ui/widgets/seek_bar_marker.h"

#include "utils/guard.h"

#include <QMouseEvent>
#include <QPainter>

namespace orvanta {

namespace {

constexpr qreal kLineWidth = 4.0;
constexpr qreal kLineHeight = 28.0;
constexpr qreal kLineRadius = 2.0;

}  // namespace

SeekBarMarker::SeekBarMarker(QColor lineColor, Handlers handlers, QWidget* seekBar)
    : QWidget(seekBar), lineColor_(lineColor), handlers_(std::move(handlers))
{
    resize(kWidth, kHeight);
    setMouseTracking(true);
    setCursor(Qt::SizeHorCursor);
}

void SeekBarMarker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(lineColor_);
    const QRectF line((kWidth - kLineWidth) / 2, (kHeight - kLineHeight) / 2, kLineWidth, kLineHeight);
    painter.drawRoundedRect(line, kLineRadius, kLineRadius);
}

void SeekBarMarker::mousePressEvent(QMouseEvent* event)
{
    // The press belongs to the marker alone, even when it starts no drag.
    event->accept();
    if (event->button() == Qt::LeftButton)
        drag_.press(event->position().x());
}

void SeekBarMarker::mouseMoveEvent(QMouseEvent* event)
{
    guarded([&] {
        const QPoint inBar = mapToParent(event->position().toPoint());
        switch (drag_.move(event->position().x())) {
        case HorizontalDrag::Step::started:
            handlers_.dragStarted(inBar);
            handlers_.dragMoved(inBar);
            break;
        case HorizontalDrag::Step::moved:
            handlers_.dragMoved(inBar);
            break;
        case HorizontalDrag::Step::none:
            if (!drag_.isPressed())
                handlers_.hover(inBar);
            break;
        }
    });
}

void SeekBarMarker::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    guarded([&] {
        if (drag_.release())
            handlers_.dragEnded();
    });
}

void SeekBarMarker::enterEvent(QEnterEvent* event)
{
    guarded([&] {
        if (!drag_.isPressed())
            handlers_.hover(mapToParent(event->position().toPoint()));
    });
}

void SeekBarMarker::leaveEvent(QEvent*)
{
    // A marker that is hidden under the pointer has not been left.
    if (!isVisible() || drag_.isPressed())
        return;
    guarded([&] { handlers_.exit(); });
}

void SeekBarMarker::hideEvent(QHideEvent*)
{
    // A marker that vanishes mid-drag (the loop stopped being shown) ends nothing: the
    // bar keeps its tooltip until the next tooltip action.
    drag_.cancel();
}

}  // namespace orvanta
