#include "services/import_match_keys.h"

#include "services/track_key.h"

#include <QHashFunctions>

#include <algorithm>
#include <bit>

namespace orvanta {

namespace {

std::uint32_t tagOf(std::size_t hash) { return static_cast<std::uint32_t>(static_cast<std::uint64_t>(hash) >> 32); }

}  // namespace

LoopDbService::MatchKeys::MatchKeys(std::size_t expectedNames)
    : _slots(std::bit_ceil(std::max<std::size_t>(16, 2 * expectedNames)))
{
    _names.reserve(expectedNames);
}

std::uint64_t LoopDbService::MatchKeys::slotOf(std::size_t hash, std::size_t place)
{
    return std::uint64_t{tagOf(hash)} << 32 | (place + 1);
}

LoopDbService::MatchKeys::Group& LoopDbService::MatchKeys::groupOf(const QString& key)
{
    const QStringView name = trackKey::fileNamePart(key);
    // Seeded per process: names chosen to collide cannot make every lookup a long probe.
    const std::size_t hash = qHash(name, QHashSeed::globalSeed());
    if (2 * (_names.size() + 1) > _slots.size())
        grow();
    std::size_t at = hash & mask();
    for (; _slots[at] != 0; at = (at + 1) & mask()) {
        if (static_cast<std::uint32_t>(_slots[at] >> 32) != tagOf(hash))
            continue;
        Named& known = _names[static_cast<std::uint32_t>(_slots[at]) - 1];
        if (known.hash == hash && known.name == name)
            return known.group;
    }
    _slots[at] = slotOf(hash, _names.size());
    _names.push_back(Named{name, hash, {}});
    return _names.back().group;
}

bool LoopDbService::MatchKeys::contains(const Group& group, const QString& key)
{
    return std::any_of(group.begin(), group.end(), [&key](const QString* known) { return *known == key; });
}

void LoopDbService::MatchKeys::grow()
{
    std::vector<std::uint64_t> wider(2 * _slots.size());
    _slots.swap(wider);
    for (std::size_t place = 0; place < _names.size(); ++place) {
        std::size_t at = _names[place].hash & mask();
        while (_slots[at] != 0)
            at = (at + 1) & mask();
        _slots[at] = slotOf(_names[place].hash, place);
    }
}

}  // namespace orvanta
