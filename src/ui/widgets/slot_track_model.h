#pragma once

#include "models/track_item.h"

#include <QAbstractListModel>

#include <optional>

namespace orvanta {

// The rows of a slot's track list: one per track, in list order, showing the name.
// Rows are made by the view only as they scroll into sight.
class SlotTrackModel : public QAbstractListModel {
    Q_OBJECT

public:
    // True for the row of the slot's selected track.
    static constexpr int SelectedRole = Qt::UserRole + 1;

    using QAbstractListModel::QAbstractListModel;

    // A list that is not the present one (element by element) resets the model.
    void setTracks(const TrackList& tracks);
    void setSelectedIndex(std::optional<int> index);
    std::optional<int> selectedIndex() const { return selectedIndex_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    void notifyRowChanged(std::optional<int> row);

    TrackList tracks_;
    std::optional<int> selectedIndex_;
};

}  // namespace orvanta
