/*
 * A wrapping layout whose line breaking lives in arrange. heightForWidth runs it as a dry
 * measurement and setGeometry runs it to place the items, so the height promised to the parent and
 * the real placement follow the same rules. The size hints are worked out separately, straight
 * from the items.
 */
#include "ui/widgets/flow_layout.h"

#include <QWidget>

#include <algorithm>

namespace orvanta {

FlowLayout::FlowLayout(int horizontalSpacing, int verticalSpacing, QWidget* parent)
    : QLayout(parent), horizontalSpacing_(horizontalSpacing), verticalSpacing_(verticalSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // QLayout leaves its items to the subclass, so those still held are deleted here.
    qDeleteAll(items_);
}

void FlowLayout::addItem(QLayoutItem* item)
{
    items_.append(item);
}

int FlowLayout::count() const
{
    return static_cast<int>(items_.size());
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    // The item leaves the list undeleted, and from then on the caller owns it.
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

Qt::Orientations FlowLayout::expandingDirections() const
{
    return {};
}

bool FlowLayout::hasHeightForWidth() const
{
    return true;
}

int FlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const
{
    // The largest minimum in each direction, not a sum: the items can always stand one below
    // another.
    QSize size;
    for (const QLayoutItem* item : items_) {
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    }
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const
{
    // Everything on one line.
    int width = 0;
    int height = 0;
    int visible = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        width += hint.width();
        height = std::max(height, hint.height());
        ++visible;
    }
    // Gaps lie between items, so three visible items have two; the max keeps an empty layout from
    // a negative width.
    width += std::max(visible - 1, 0) * horizontalSpacing_;
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

// With width 100, spacing 10 and items 40, 40 and 30 wide, the first two take 90; the third would
// need 130 and starts a new line. At item height 20 and vertical spacing 5 the result is 45 plus
// margins.
int FlowLayout::arrange(const QRect& rect, bool apply) const
{
    const QMargins margins = contentsMargins();
    const QRect area = rect.marginsRemoved(margins);
    QList<QPair<QLayoutItem*, QSize>> line;
    int lineWidth = 0;
    int lineHeight = 0;
    int y = area.y();

    // A line is placed only once it is complete, because centring needs the height of its tallest
    // item.
    const auto placeLine = [&] {
        int x = area.x();
        for (const auto& [item, size] : line) {
            if (apply)
                item->setGeometry(QRect(QPoint(x, y + (lineHeight - size.height()) / 2), size));
            x += size.width() + horizontalSpacing_;
        }
    };

    for (QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        // An item wider than the whole line gets the line's width.
        QSize size = item->sizeHint();
        size.setWidth(std::min(size.width(), std::max(area.width(), 1)));
        // The first item of a line is taken without a test, so a line is never left empty.
        if (!line.isEmpty() && lineWidth + horizontalSpacing_ + size.width() > area.width()) {
            placeLine();
            y += lineHeight + verticalSpacing_;
            line.clear();
            lineWidth = 0;
            lineHeight = 0;
        }
        lineWidth += (line.isEmpty() ? 0 : horizontalSpacing_) + size.width();
        lineHeight = std::max(lineHeight, size.height());
        line.append({item, size});
    }
    // Empty here means that no item was visible, since each break is followed by an append.
    if (line.isEmpty())
        return margins.top() + margins.bottom();
    placeLine();
    return y - area.y() + lineHeight + margins.top() + margins.bottom();
}

}  // namespace orvanta
