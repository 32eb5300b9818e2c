#include "ui/widgets/slot_track_list.h"

#include "ui/widgets/slot_track_delegate.h"
#include "ui/widgets/slot_track_model.h"
#include "utils/guard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>

namespace orvanta {

SlotTrackList::SlotTrackList(int slot, QWidget* parent) : QListView(parent), model_(new SlotTrackModel(this))
{
    setObjectName(QStringLiteral("slot-%1-list").arg(slot));
    setModel(model_);
    setItemDelegate(new SlotTrackDelegate(this));
    setUniformItemSizes(true);
    setSelectionMode(NoSelection);
    setEditTriggers(NoEditTriggers);
    setAutoScroll(false);
    setVerticalScrollMode(ScrollPerPixel);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    // Focus comes from a single tap (or keyboard traversal), not from every press.
    setFocusPolicy(Qt::TabFocus);
    viewport()->setAttribute(Qt::WA_Hover);
    viewport()->setAutoFillBackground(false);

    pendingTapTimer_.setSingleShot(true);
    connect(&pendingTapTimer_, &QTimer::timeout, this, [this] { guarded([this] { reportSingleTap(); }); });
}

void SlotTrackList::setOnSelectTrack(std::function<void(int)> handler)
{
    onSelectTrack_ = std::move(handler);
}

void SlotTrackList::setOnActivate(std::function<void()> handler)
{
    onActivate_ = std::move(handler);
}

void SlotTrackList::setOnHighlightTrack(std::function<void(int)> handler)
{
    onHighlightTrack_ = std::move(handler);
}

void SlotTrackList::showTracks(const TrackList& tracks, std::optional<int> selectedIndex)
{
    const int scrolled = verticalScrollBar()->value();
    model_->setTracks(tracks);
    model_->setSelectedIndex(selectedIndex);
    // A reset lays the rows out later and would start from the top; lay them out now
    // and go back to where the user had scrolled.
    executeDelayedItemsLayout();
    verticalScrollBar()->setValue(scrolled);
}

std::optional<int> SlotTrackList::rowAt(QPointF position) const
{
    const QModelIndex index = indexAt(position.toPoint());
    return index.isValid() ? std::optional<int>(index.row()) : std::nullopt;
}

void SlotTrackList::mousePressEvent(QMouseEvent* event)
{
    pressedRow_ = event->button() == Qt::LeftButton ? rowAt(event->position()) : std::nullopt;
}

void SlotTrackList::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !pressedRow_)
        return;
    const std::optional<int> row = rowAt(event->position());
    const std::optional<int> pressed = std::exchange(pressedRow_, std::nullopt);
    if (row != pressed)
        return;
    pendingRow_ = row;
    pendingTapTimer_.start(QApplication::doubleClickInterval());
}

void SlotTrackList::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double tap: the pending single tap is dropped, and the
    // release that follows starts no new one.
    pendingTapTimer_.stop();
    pendingRow_.reset();
    pressedRow_.reset();
    if (event->button() != Qt::LeftButton || !rowAt(event->position()))
        return;
    guarded([this] {
        if (onActivate_)
            onActivate_();
    });
}

void SlotTrackList::mouseMoveEvent(QMouseEvent*)
{
    // No drag selection; the hover highlight comes from the viewport's hover events.
}

void SlotTrackList::reportSingleTap()
{
    const std::optional<int> row = std::exchange(pendingRow_, std::nullopt);
    if (!row)
        return;
    setFocus(Qt::MouseFocusReason);
    if (onSelectTrack_)
        onSelectTrack_(*row);
}

// The row a moving key asks for, from the highlighted row (the first row when none is
// highlighted); none for every other key, with modifiers, or in an empty list.
std::optional<int> SlotTrackList::rowForKey(const QKeyEvent& event) const
{
    const int rows = model_->rowCount();
    if (rows == 0 || (event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return std::nullopt;
    const std::optional<int> selected = model_->selectedIndex();
    const bool highlighted = selected && *selected >= 0 && *selected < rows;
    const int page = std::max(1, viewport()->height() / std::max(1, sizeHintForRow(0)) - 1);
    int row = 0;
    switch (event.key()) {
    case Qt::Key_Up: row = highlighted ? *selected - 1 : 0; break;
    case Qt::Key_Down: row = highlighted ? *selected + 1 : 0; break;
    case Qt::Key_PageUp: row = highlighted ? *selected - page : 0; break;
    case Qt::Key_PageDown: row = highlighted ? *selected + page : 0; break;
    case Qt::Key_Home: row = 0; break;
    case Qt::Key_End: row = rows - 1; break;
    default: return std::nullopt;
    }
    return std::clamp(row, 0, rows - 1);
}

void SlotTrackList::keyPressEvent(QKeyEvent* event)
{
    if (const std::optional<int> row = rowForKey(*event)) {
        event->accept();
        if (*row != model_->selectedIndex()) {
            guarded([&] {
                if (onHighlightTrack_)
                    onHighlightTrack_(*row);
            });
        }
        scrollTo(model_->index(*row), EnsureVisible);
        return;
    }
    // Only a fresh press of Return; the keypad's Enter, repeats and every other key go
    // on to the widgets around the list.
    if (event->key() != Qt::Key_Return || event->isAutoRepeat()) {
        event->ignore();
        return;
    }
    event->accept();
    guarded([this] {
        if (onActivate_)
            onActivate_();
    });
}

void SlotTrackList::keyReleaseEvent(QKeyEvent* event)
{
    event->ignore();
}

}  // namespace orvanta
