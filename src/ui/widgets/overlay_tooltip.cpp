/*
 * Paints a text box sized to its text that floats over a window. The constructor does the entire
 * set-up, from size and place to stacking and showing, so the owner only has to create it and
 * later remove it.
 */
#include "ui/widgets/overlay_tooltip.h"

#include <QPainter>

namespace orvanta {

namespace {

constexpr int kHorizontalPadding = 8;
constexpr int kVerticalPadding = 4;
constexpr qreal kCornerRadius = 6.0;
const QColor kBoxColor(0, 0, 0, 222);  // 87 % black

}  // namespace

OverlayTooltip::OverlayTooltip(QWidget* window, const QString& text, QPoint topLeft)
    : QWidget(window), text_(text)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    // Needs text_, which the initializer list has already set, since sizeHint measures it.
    resize(sizeHint());
    move(topLeft);
    raise();
    // A child added to a window that is already visible stays hidden until it is shown explicitly.
    show();
}

QSize OverlayTooltip::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    return {metrics.horizontalAdvance(text_) + 2 * kHorizontalPadding, metrics.height() + 2 * kVerticalPadding};
}

void OverlayTooltip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kBoxColor);
    painter.drawRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    painter.setPen(Qt::white);
    painter.drawText(rect().adjusted(kHorizontalPadding, kVerticalPadding, -kHorizontalPadding, -kVerticalPadding),
                     Qt::AlignLeft | Qt::AlignVCenter, text_);
}

}  // namespace orvanta
