#pragma once

#include "models/field_value.h"

#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace orvanta {

class TrackLoop;
using TrackLoopPtr = std::shared_ptr<const TrackLoop>;
// Ordered pairs of track key and loop, in ascending code-unit order of the keys.
using TrackLoopList = std::vector<std::pair<QString, TrackLoopPtr>>;

// The A/B loop of one track, in seconds. A negative b means the end of the track.
// Records compare by identity: hold them as TrackLoopPtr.
class TrackLoop {
public:
    TrackLoop(double a, double b, bool enabled) : a(a), b(b), enabled(enabled) {}

    const double a;
    const double b;
    const bool enabled;

    // The one shared default record: a = 0.0, b = -1.0, not enabled.
    static TrackLoopPtr defaultLoop();

    static TrackLoopPtr make(double a, double b, bool enabled);

    // Entries "a", "b", "enabled", in that order.
    FieldMap toMap() const;

    // None gives the shared default; a map always gives a new record. A present,
    // non-null "a" or "b" that is not a number throws TypeError.
    static TrackLoopPtr fromMap(const std::optional<FieldMap>& map);

    TrackLoopPtr copyWith(std::optional<double> a = std::nullopt, std::optional<double> b = std::nullopt,
                          std::optional<bool> enabled = std::nullopt) const;
};

}  // namespace orvanta
