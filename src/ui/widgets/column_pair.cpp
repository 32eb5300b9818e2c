/*
 * Holds two widgets in one box layout and turns its direction as the width crosses a threshold, so
 * the columns are never rebuilt.
 */
#include "ui/widgets/column_pair.h"

#include <QBoxLayout>
#include <QResizeEvent>

namespace orvanta {

ColumnPair::ColumnPair(QWidget* first, QWidget* second, int minColumnWidth, int gap, QWidget* parent)
    : QWidget(parent), minColumnWidth_(minColumnWidth), gap_(gap)
{
    layout_ = new QBoxLayout(QBoxLayout::TopToBottom, this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    for (QWidget* column : {first, second}) {
        column->setParent(this);
        // Side by side the shorter column keeps its rows at the top.
        layout_->addWidget(column, 1, Qt::AlignTop);
    }
}

bool ColumnPair::sideBySide() const
{
    return layout_->direction() == QBoxLayout::LeftToRight;
}

void ColumnPair::resizeEvent(QResizeEvent* event)
{
    // With a minimum of 300 and a gap of 16, the columns stand side by side from a width of 616.
    const bool wide = event->size().width() >= 2 * minColumnWidth_ + gap_;
    // The layout is touched only when the arrangement really changes.
    if (wide != sideBySide()) {
        layout_->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        layout_->setSpacing(wide ? gap_ : 0);
    }
    QWidget::resizeEvent(event);
}

}  // namespace orvanta
