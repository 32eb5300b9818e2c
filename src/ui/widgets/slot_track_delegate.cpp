/*
 * Draws each row of a slot's track list from two model values, the name and the selected flag, and
 * tells the view how high a row is. Both methods use the same vertical margin, so the height
 * always leaves room for the text that is painted.
 */
#include "ui/widgets/slot_track_delegate.h"

#include "ui/theme_colors.h"
#include "ui/widgets/slot_track_model.h"

#include <QPainter>

namespace orvanta {

namespace {

// The highlight is a rounded shape inside the row, so that it never covers the list
// frame's rounded corners.
constexpr int kHighlightInsetX = 4;
constexpr int kHighlightInsetY = 1;
constexpr qreal kHighlightRadius = 8.0;
constexpr double kHoverOpacity = 0.08;

}  // namespace

void SlotTrackDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const ColorScheme& colors = appColors();
    const bool selected = index.data(SlotTrackModel::SelectedRole).toBool();
    const bool hovered = option.state & QStyle::State_MouseOver;

    // The view hands the same painter to every row, so the pen, brush, font and render hint set
    // here must not leak into the next one.
    painter->save();
    if (selected || hovered) {
        QColor background = selected ? colors.secondaryContainer : colors.onSurface;
        // Selection wins over hover: only a row that is merely hovered gets the faint tint.
        if (!selected)
            background.setAlphaF(kHoverOpacity);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(background);
        painter->drawRoundedRect(QRectF(option.rect.adjusted(kHighlightInsetX, kHighlightInsetY, -kHighlightInsetX,
                                                             -kHighlightInsetY)),
                                 kHighlightRadius, kHighlightRadius);
    }
    const QRect textArea = option.rect.adjusted(kHorizontalMargin, kVerticalMargin, -kHorizontalMargin,
                                                -kVerticalMargin);
    const QString name = index.data(Qt::DisplayRole).toString();
    painter->setFont(option.font);
    painter->setPen(selected ? colors.onSecondaryContainer : colors.onSurface);
    // A row 200 pixels wide leaves 200 - 2 * 12 = 176 for the name.
    painter->drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter,
                      option.fontMetrics.elidedText(name, Qt::ElideRight, textArea.width()));
    painter->restore();
}

QSize SlotTrackDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // A font 16 pixels high gives 16 + 2 * 10 = 36.
    return {option.rect.width(), option.fontMetrics.height() + 2 * kVerticalMargin};
}

}  // namespace orvanta
