/*
 * Draws check boxes and focus rings in the colours of appColors() and leaves the other primitives
 * to Fusion. drawPrimitive does the sorting: the check box indicator goes to drawCheckBox, and a
 * focus frame goes to drawFocusRing if the keyboard moved the focus. pixelMetric reports the
 * indicator size, which reaches drawCheckBox again as the rectangle in the option, and polish sets
 * the focus policy of buttons.
 */
#include "ui/theme_style.h"

#include "ui/theme_colors.h"

#include <QAbstractButton>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyleFactory>
#include <QStyleOption>

namespace orvanta {

namespace {

constexpr int kCheckBoxSize = 18;

void drawCheckBox(const QStyleOption& option, QPainter& painter)
{
    const ColorScheme& colors = appColors();
    const bool enabled = option.state & QStyle::State_Enabled;
    // The partly checked state counts as checked here, so it gets the same filled box and only the
    // mark inside differs.
    const bool checked = option.state & (QStyle::State_On | QStyle::State_NoChange);
    const QColor disabled = blend(colors.surface, colors.onSurface, 0.38);
    const QColor accent = enabled ? colors.primary : disabled;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // An 18 by 18 rectangle at the origin leaves a box from 1 to 17 on both axes.
    const QRectF box = QRectF(option.rect).adjusted(1, 1, -1, -1);
    if (checked) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(accent);
        painter.drawRoundedRect(box, 2, 2);
        QPen tick(colors.onPrimary, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter.setPen(tick);
        painter.setBrush(Qt::NoBrush);
        if (option.state & QStyle::State_NoChange) {
            painter.drawLine(QPointF(box.left() + 4, box.center().y()), QPointF(box.right() - 4, box.center().y()));
        } else {
            QPainterPath path;
            // Fractions of the box keep the tick in proportion: in that 16-pixel box it runs from
            // (4.52, 9.32) down to (7.72, 12.52) and up to (13.48, 5.8).
            path.moveTo(box.left() + 0.22 * box.width(), box.top() + 0.52 * box.height());
            path.lineTo(box.left() + 0.42 * box.width(), box.top() + 0.72 * box.height());
            path.lineTo(box.left() + 0.78 * box.width(), box.top() + 0.30 * box.height());
            painter.drawPath(path);
        }
    } else {
        painter.setPen(QPen(enabled ? colors.onSurfaceVariant : disabled, 2.0));
        painter.setBrush(Qt::NoBrush);
        // The 2-pixel pen straddles its path, so one more pixel of inset puts the outline's outer
        // edge where the filled box ends.
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 2, 2);
    }
    painter.restore();
}

// Push buttons get the ring along their whole pill, in a colour that stands out
// against their own; everything else around the part the style marks.
void drawFocusRing(const QStyleOption& option, QPainter& painter, const QWidget* widget)
{
    const ColorScheme& colors = appColors();
    QRectF ring = QRectF(option.rect).adjusted(-3, -2, 3, 2);
    qreal radius = 4.0;
    QColor color = colors.primary;
    // The cast gives null for a null widget too, which then keeps the ring around option.rect.
    if (qobject_cast<const QPushButton*>(widget) != nullptr) {
        // One pixel of inset keeps the 2-pixel pen inside the widget; a button 40 high gets a ring
        // 38 high with radius 19.
        ring = QRectF(widget->rect()).adjusted(1, 1, -1, -1);
        radius = ring.height() / 2;
        if (widget->property("buttonRole").toString() == QLatin1String("filled"))
            color = colors.onPrimaryContainer;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 2.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(ring, radius, radius);
    painter.restore();
}

}  // namespace

// QProxyStyle takes ownership of the style it is given.
ThemeStyle::ThemeStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

void ThemeStyle::polish(QWidget* widget)
{
    QProxyStyle::polish(widget);
    if (qobject_cast<QAbstractButton*>(widget) != nullptr)
        widget->setFocusPolicy(Qt::TabFocus);
}

void ThemeStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const
{
    switch (element) {
    case PE_IndicatorCheckBox:
        drawCheckBox(*option, *painter);
        return;
    case PE_FrameFocusRect:
        // A ring only for focus that came from the keyboard; a click needs no marking.
        if (option->state & State_KeyboardFocusChange)
            drawFocusRing(*option, *painter, widget);
        // Returning in both cases keeps the base style's own frame from appearing after a click.
        return;
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

int ThemeStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const
{
    switch (metric) {
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
        return kCheckBoxSize;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

}  // namespace orvanta
