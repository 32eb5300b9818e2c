#pragma once

#include "models/slot_source.h"
#include "models/track_item.h"

#include <memory>
#include <optional>

namespace orvanta {

class SlotState;
using SlotStatePtr = std::shared_ptr<const SlotState>;

// What the controller keeps for one slot: its source, its tracks and the selection.
class SlotState {
public:
    SlotState(SlotSourcePtr source, TrackList tracks, std::optional<int> selectedIndex)
        : source(std::move(source)), tracks(std::move(tracks)), selectedIndex(selectedIndex)
    {
    }

    const SlotSourcePtr source;
    const TrackList tracks;
    const std::optional<int> selectedIndex;

    static SlotStatePtr make(SlotSourcePtr source, TrackList tracks, std::optional<int> selectedIndex)
    {
        return std::make_shared<const SlotState>(std::move(source), std::move(tracks), selectedIndex);
    }

    // The track at selectedIndex, or nullptr when nothing (valid) is selected.
    TrackItemPtr selectedTrack() const
    {
        if (!selectedIndex || *selectedIndex < 0 || *selectedIndex >= tracks.size())
            return nullptr;
        return tracks.at(*selectedIndex);
    }

    // Keeps the source. Without clearSelection a selection can only move, never vanish.
    SlotStatePtr copyWith(std::optional<int> newSelectedIndex = std::nullopt,
                          std::optional<TrackList> newTracks = std::nullopt, bool clearSelection = false) const
    {
        const std::optional<int> index =
            clearSelection ? std::nullopt : (newSelectedIndex ? newSelectedIndex : selectedIndex);
        return make(source, newTracks ? std::move(*newTracks) : tracks, index);
    }
};

}  // namespace orvanta
