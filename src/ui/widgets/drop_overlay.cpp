/*
 * Draws a tinted, dashed-frame panel with a centred caption over a parent widget. showVerdict
 * stores the verdict and its text and derives the visibility from the verdict; paintEvent later
 * reads both back to pick the colours and the caption. An event filter on the parent keeps the
 * overlay's geometry equal to the parent's rectangle.
 */
#include "ui/widgets/drop_overlay.h"

#include "ui/theme_colors.h"

#include <QEvent>
#include <QPainter>

namespace orvanta {

namespace {

// The card's own corner radius, so that the frame lies on the card's edge.
constexpr qreal kCornerRadius = 12.0;
constexpr qreal kFrameWidth = 2.0;
constexpr int kTextInset = 24;
constexpr int kTextPixelSize = 16;
// The veil lets the panel show through faintly: the user sees which slot is meant.
constexpr double kVeilOpacity = 0.88;

}  // namespace

DropOverlay::DropOverlay(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // The parent is used at once here and in the next line, so it must not be null.
    parent->installEventFilter(this);
    setGeometry(parent->rect());
    hide();
}

void DropOverlay::showVerdict(Verdict verdict, const QString& text)
{
    verdict_ = verdict;
    text_ = text;
    setVisible(verdict != Verdict::none);
    if (isVisible()) {
        // Siblings stacked above would otherwise hide the overlay.
        raise();
        update();
    }
}

bool DropOverlay::eventFilter(QObject* watched, QEvent* event)
{
    // The resize is only observed: the base class's result is returned, so the parent still
    // handles the event.
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void DropOverlay::paintEvent(QPaintEvent*)
{
    const ColorScheme& colors = appColors();
    const bool accepted = verdict_ == Verdict::accepted;
    QColor veil = accepted ? colors.primaryContainer : colors.errorContainer;
    veil.setAlphaF(kVeilOpacity);
    const QColor ink = accepted ? colors.onPrimaryContainer : colors.onErrorContainer;
    const QColor frame = accepted ? colors.primary : colors.onErrorContainer;

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path. Moving the path in by half the width, 1 of 2 pixels, keeps the
    // outer half of the stroke inside the widget.
    const qreal half = kFrameWidth / 2;
    painter.setPen(QPen(frame, kFrameWidth, Qt::DashLine));
    painter.setBrush(veil);
    painter.drawRoundedRect(QRectF(rect()).adjusted(half, half, -half, -half), kCornerRadius, kCornerRadius);

    QFont font = painter.font();
    font.setPixelSize(kTextPixelSize);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(rect().adjusted(kTextInset, kTextInset, -kTextInset, -kTextInset),
                     Qt::AlignCenter | Qt::TextWordWrap, text_);
}

}  // namespace orvanta
