#include "services/track_loop_box.h"

#include <algorithm>

namespace orvanta {

TrackLoopList TrackLoopBox::all() const
{
    TrackLoopList loops;
    loops.reserve(size());
    // Each map becomes its record at once, so the maps of 100,000 loops never exist together.
    forEach([&loops](QString trackKey, FieldMap map) {
        loops.emplace_back(std::move(trackKey), TrackLoop::fromMap(map));
    });
    // Stand-in keys sit wherever their digest falls; put them where their full key belongs.
    if (holdsLongKeys())
        std::stable_sort(loops.begin(), loops.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    return loops;
}

}  // namespace orvanta
