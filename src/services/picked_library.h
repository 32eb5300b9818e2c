#pragma once

#include "models/slot_source.h"
#include "models/track_item.h"

namespace orvanta {

// The result of a successful pick: the slot's new source and the tracks found for it.
struct PickedLibrary {
    SlotSourcePtr source;
    TrackList tracks;
};

}  // namespace orvanta
