/*
 * Groups track keys by their file-name part, using a hash table whose places index the list of
 * names. groupOf finds a name's group or creates an empty one, and the caller appends to it.
 */
#include "services/import_match_keys.h"

#include "services/track_key.h"

#include <QHashFunctions>

#include <algorithm>

namespace orvanta {

LoopDbService::MatchKeys::MatchKeys(std::size_t expectedNames) : _places(expectedNames)
{
    _names.reserve(expectedNames);
}

LoopDbService::MatchKeys::Group& LoopDbService::MatchKeys::groupOf(const QString& key)
{
    const QStringView name = trackKey::fileNamePart(key);
    // Seeded per process: names chosen to collide cannot make every lookup a long probe.
    const std::size_t hash = qHash(name, QHashSeed::globalSeed());
    const HashedPlaces::Probe probe = _places.find(hash, [&](std::size_t place) {
        return _names[place].hash == hash && _names[place].name == name;
    });
    if (probe.place >= 0)
        return _names[static_cast<std::size_t>(probe.place)].group;
    // The name is a view into the key's text, not a copy, so that text must stay alive and
    // unchanged. Adding to the list may move its elements, which ends earlier references to
    // groups.
    _names.push_back(Named{name, hash, {}});
    _places.add(probe, hash, _names.size() - 1, [this](std::size_t place) { return _names[place].hash; });
    return _names.back().group;
}

bool LoopDbService::MatchKeys::contains(const Group& group, const QString& key)
{
    // Compares the texts, not the pointers, since an equal key from the file is a different object
    // from the stored one.
    return std::any_of(group.begin(), group.end(), [&key](const QString* known) { return *known == key; });
}

}  // namespace orvanta
