#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvanta {

// Open addressing over records that a list kept elsewhere holds: finds the place (the
// index in that list) of the record with a hash and a match, or where a new one goes.
// A slot holds the upper half of its record's hash and the place plus one (0: free), so
// that a probe past another record reads neither that record nor its text, each a cache
// miss of its own in a table of 100,000 names. At most half the slots are taken.
class HashedPlaces {
public:
    // Room for this many records before the slots grow.
    explicit HashedPlaces(std::size_t expected = 0) : _slots(slotsFor(expected)) {}

    struct Probe {
        std::size_t slot;
        // The place of the matching record, or -1 where none matches: then `slot` is
        // where it goes.
        std::ptrdiff_t place;
    };

    // `matches(place)` tells whether the record at that place is the one looked for.
    template <typename Matches> Probe find(std::size_t hash, const Matches& matches) const
    {
        std::size_t at = hash & mask();
        for (; _slots[at] != 0; at = (at + 1) & mask()) {
            const std::size_t place = static_cast<std::uint32_t>(_slots[at]) - 1;
            if (static_cast<std::uint32_t>(_slots[at] >> 32) == tagOf(hash) && matches(place))
                return {at, static_cast<std::ptrdiff_t>(place)};
        }
        return {at, -1};
    }

    // Takes note of the record just added at `place`, where `find` found none;
    // `hashOf(place)` gives any record's hash when the slots grow.
    template <typename HashOf>
    void add(const Probe& probe, std::size_t hash, std::size_t place, const HashOf& hashOf)
    {
        _slots[probe.slot] = slotOf(hash, place);
        if (2 * (place + 1) > _slots.size())
            grow(place + 1, hashOf);
    }

    void clear() { std::fill(_slots.begin(), _slots.end(), 0); }

private:
    static std::size_t slotsFor(std::size_t records) { return std::bit_ceil(std::max<std::size_t>(16, 2 * records)); }
    static std::uint32_t tagOf(std::size_t hash) { return static_cast<std::uint32_t>(std::uint64_t{hash} >> 32); }
    static std::uint64_t slotOf(std::size_t hash, std::size_t place)
    {
        return std::uint64_t{tagOf(hash)} << 32 | (place + 1);
    }
    std::size_t mask() const { return _slots.size() - 1; }

    template <typename HashOf> void grow(std::size_t records, const HashOf& hashOf)
    {
        std::vector<std::uint64_t> wider(2 * _slots.size());
        _slots.swap(wider);
        for (std::size_t place = 0; place < records; ++place) {
            std::size_t at = hashOf(place) & mask();
            while (_slots[at] != 0)
                at = (at + 1) & mask();
            _slots[at] = slotOf(hashOf(place), place);
        }
    }

    std::vector<std::uint64_t> _slots;
};

}  // namespace orvanta
