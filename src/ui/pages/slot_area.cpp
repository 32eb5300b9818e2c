#include "ui/pages/slot_area.h"

#include "ui/widgets/slot_panel.h"

#include <QBoxLayout>
#include <QResizeEvent>

namespace orvanta {

SlotArea::SlotArea(QWidget* parent) : QWidget(parent), layout_(new QBoxLayout(QBoxLayout::TopToBottom, this))
{
    // A margin around every panel: half the gap between two panels, all of it at the edges.
    layout_->setContentsMargins(kPanelMargin, kPanelMargin, kPanelMargin, kPanelMargin);
    layout_->setSpacing(2 * kPanelMargin);
    for (int slot = 1; slot <= 3; ++slot) {
        auto* panel = new SlotPanel(slot, this);
        // Equal thirds side by side, whatever the panels' contents would like.
        panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        layout_->addWidget(panel, 1, Qt::AlignTop);
        panels_.at(static_cast<std::size_t>(slot - 1)) = panel;
    }
}

bool SlotArea::isSideBySide() const
{
    return layout_->direction() == QBoxLayout::LeftToRight;
}

void SlotArea::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const auto direction = event->size().width() >= kSideBySideWidth ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (layout_->direction() != direction)
        layout_->setDirection(direction);
}

}  // namespace orvanta
