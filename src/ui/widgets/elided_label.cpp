/*
 * Paints a label's text on one line, cut on the right to the width at hand. The cut is worked out
 * anew at each paint, so text() keeps the full string.
 */
#include "ui/widgets/elided_label.h"

#include <QPainter>
#include <QStyle>

namespace orvanta {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    // Ignored lets a layout give any width, whatever sizeHint asks for.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    setTextFormat(Qt::PlainText);
}

QString ElidedLabel::displayedText() const
{
    // Line breaks would make a second line; the label shows one.
    QString line = text();
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return fontMetrics().elidedText(line, Qt::ElideRight, contentsRect().width());
}

QSize ElidedLabel::sizeHint() const
{
    const QMargins margins = contentsMargins();
    return {fontMetrics().horizontalAdvance(text()) + margins.left() + margins.right(),
            fontMetrics().height() + margins.top() + margins.bottom()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    // Zero width permits full shrinking, while the height still holds one line.
    return {0, sizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), Qt::AlignLeft | Qt::AlignVCenter, palette(), isEnabled(),
                          displayedText(), foregroundRole());
}

}  // namespace orvanta
