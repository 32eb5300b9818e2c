/*
 * Keeps a slot's tracks and selected index for the view and reports changes as narrowly as it can:
 * a different list resets the model, a different selection refreshes at most two rows.
 */
#include "ui/widgets/slot_track_model.h"

namespace orvanta {

void SlotTrackModel::setTracks(const TrackList& tracks)
{
    if (tracks == tracks_)
        return;
    beginResetModel();
    tracks_ = tracks;
    endResetModel();
}

void SlotTrackModel::setSelectedIndex(std::optional<int> index)
{
    if (index == selectedIndex_)
        return;
    const std::optional<int> previous = selectedIndex_;
    // Stored before the signals, since a view may call data() while handling them.
    selectedIndex_ = index;
    notifyRowChanged(previous);
    notifyRowChanged(selectedIndex_);
}

int SlotTrackModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(tracks_.size());
}

QVariant SlotTrackModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= tracks_.size())
        return {};
    switch (role) {
    case Qt::DisplayRole: return tracks_.at(index.row())->name;
    case SelectedRole: return selectedIndex_ == index.row();
    default: return {};
    }
}

void SlotTrackModel::notifyRowChanged(std::optional<int> row)
{
    // setTracks() keeps the old index, which may now be past the end: index 5 with 3 tracks is
    // skipped.
    if (row && *row >= 0 && *row < tracks_.size())
        emit dataChanged(index(*row), index(*row), {SelectedRole});
}

}  // namespace orvanta
