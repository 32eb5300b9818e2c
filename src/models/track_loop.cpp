/*
 * Creates immutable loop records and converts them to and from a map. Changing a loop means making
 * a new record through copyWith(), so holders of the old pointer keep seeing the old values.
 */
#include "models/track_loop.h"

#include "models/type_error.h"

namespace orvanta {

namespace {

double readSeconds(const FieldMap& map, const QString& key, double absent)
{
    const FieldValue* value = findField(map, key);
    if (value == nullptr || value->isNull())
        return absent;
    if (!value->isNumber())
        throw TypeError::notASubtype(value->typeName(), QStringLiteral("num?"));
    return value->toDouble();
}

}  // namespace

TrackLoopPtr TrackLoop::defaultLoop()
{
    // Built on the first call and kept, so callers can recognise the default by its pointer.
    static const TrackLoopPtr shared = make(0.0, -1.0, false);
    return shared;
}

TrackLoopPtr TrackLoop::make(double a, double b, bool enabled)
{
    return std::make_shared<const TrackLoop>(a, b, enabled);
}

FieldMap TrackLoop::toMap() const
{
    return {{QStringLiteral("a"), a}, {QStringLiteral("b"), b}, {QStringLiteral("enabled"), enabled}};
}

TrackLoopPtr TrackLoop::fromMap(const std::optional<FieldMap>& map)
{
    if (!map)
        return defaultLoop();
    const double a = readSeconds(*map, QStringLiteral("a"), 0.0);
    const double b = readSeconds(*map, QStringLiteral("b"), -1.0);
    const FieldValue* enabled = findField(*map, QStringLiteral("enabled"));
    // Unlike a and b, a flag of the wrong kind does not throw; it reads as not enabled.
    const bool* flag = enabled != nullptr ? enabled->get<bool>() : nullptr;
    return make(a, b, flag != nullptr && *flag);
}

// Returns a new record even when nothing changes. To move the end back to the track's end, pass a
// negative newB; nullopt keeps the current one.
TrackLoopPtr TrackLoop::copyWith(std::optional<double> newA, std::optional<double> newB,
                                 std::optional<bool> newEnabled) const
{
    return make(newA.value_or(a), newB.value_or(b), newEnabled.value_or(enabled));
}

}  // namespace orvanta
