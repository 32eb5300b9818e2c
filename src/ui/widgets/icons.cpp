/*
 * Builds each icon by handing a small painting function to drawIcon, which runs it once per pixel
 * density and collects the pixmaps in one QIcon. The shapes use the same logical coordinates at
 * both densities, and the caller's colour is baked into the pixels, so another colour needs a new
 * icon.
 */
#include "ui/widgets/icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace orvanta {

namespace {

constexpr int kIconSize = 24;

// Draws on a 24 × 24 grid, at two pixel densities.
QIcon drawIcon(const std::function<void(QPainter&)>& draw)
{
    QIcon icon;
    for (const qreal scale : {1.0, 2.0}) {
        // At scale 2 the pixmap has 48 × 48 pixels, and the device pixel ratio set below makes the
        // painter still count 24 × 24.
        QPixmap pixmap(QSize(kIconSize, kIconSize) * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        draw(painter);
        // Painting must be finished before the icon takes its copy of the pixmap.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace

QIcon backArrowIcon(const QColor& color)
{
    return drawIcon([&](QPainter& painter) {
        painter.setPen(QPen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath path;
        path.moveTo(19, 12);
        path.lineTo(5, 12);
        // A second moveTo starts the arrow head as its own stroke, so the shaft isn't joined to
        // it.
        path.moveTo(11, 6);
        path.lineTo(5, 12);
        path.lineTo(11, 18);
        painter.drawPath(path);
    });
}

QIcon moreVertIcon(const QColor& color)
{
    return drawIcon([&](QPainter& painter) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        for (const qreal y : {6.0, 12.0, 18.0})
            painter.drawEllipse(QPointF(12, y), 2.0, 2.0);
    });
}

QIcon playingIcon(const QColor& color)
{
    return drawIcon([&](QPainter& painter) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPolygon(QPolygonF({QPointF(8, 5), QPointF(19, 12), QPointF(8, 19)}));
    });
}

QIcon pausedIcon(const QColor& color)
{
    return drawIcon([&](QPainter& painter) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawRoundedRect(QRectF(6, 5, 4, 14), 1, 1);
        painter.drawRoundedRect(QRectF(14, 5, 4, 14), 1, 1);
    });
}

QIcon stoppedIcon(const QColor& color)
{
    return drawIcon([&](QPainter& painter) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawRoundedRect(QRectF(6, 6, 12, 12), 1.5, 1.5);
    });
}

// drawArc counts sixteenths of a degree, counter-clockwise from three o'clock. The arc starts at
// 135 degrees, and the negative span takes it clockwise over the top, right and bottom to 225
// degrees.
QIcon resetIcon(const QColor& color)
{
    return drawIcon([&](QPainter& painter) {
        painter.setPen(QPen(color, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // drawPath would fill the open head if a brush were set.
        painter.setBrush(Qt::NoBrush);
        // Three quarters of a circle, open at the top left, with the arrow head there.
        painter.drawArc(QRectF(5, 5, 14, 14), 135 * 16, -270 * 16);
        QPainterPath head;
        head.moveTo(5.5, 4.5);
        head.lineTo(6.2, 9.8);
        head.lineTo(11.2, 8.6);
        painter.drawPath(head);
    });
}

}  // namespace orvanta
