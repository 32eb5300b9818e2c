#pragma once

#include "models/track_loop.h"
#include "services/track_keyed_box.h"

namespace orvanta {

// The "tracks" box: the loop of each track key (long keys as TrackKeyedBox keeps them).
class TrackLoopBox : public TrackKeyedBox {
public:
    using TrackKeyedBox::TrackKeyedBox;

    // Every stored loop as a record, ordered by full track key.
    TrackLoopList all() const;
};

}  // namespace orvanta
