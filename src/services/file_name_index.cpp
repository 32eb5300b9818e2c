/*
 * Keeps one track key for each file-name part and finds it by that part through a hash table of
 * list indexes. The list holds the keys with their hashes, and the table's places point into it,
 * so both are filled and cleared together.
 */
#include "services/file_name_index.h"

#include "services/track_key.h"

#include <QHashFunctions>

namespace orvanta {

namespace {

std::size_t hashOf(QStringView fileName) { return qHash(fileName, QHashSeed::globalSeed()); }

}  // namespace

void FileNameIndex::reserve(std::size_t keys)
{
    // Replacing the table once keys are listed would lose their places, so a late call does
    // nothing.
    if (!_lowestKeys.empty())
        return;
    _lowestKeys.reserve(keys);
    _places = HashedPlaces(keys);
}

void FileNameIndex::add(const QString& trackKey)
{
    const QStringView fileName = trackKey::fileNamePart(trackKey);
    const std::size_t hash = hashOf(fileName);
    const HashedPlaces::Probe probe = find(fileName, hash);
    if (probe.place >= 0) {
        // The replacement has the same file-name part and so the same hash, which leaves its slot
        // valid.
        QString& kept = _lowestKeys[static_cast<std::size_t>(probe.place)].trackKey;
        if (trackKey < kept)
            kept = trackKey;
        return;
    }
    // Listed before the table hears of it: growing asks for the hash of each place, this new one
    // included.
    _lowestKeys.push_back(LowestKey{trackKey, hash});
    _places.add(probe, hash, _lowestKeys.size() - 1, [this](std::size_t place) { return _lowestKeys[place].hash; });
}

std::optional<QString> FileNameIndex::lowestKey(QStringView fileName) const
{
    const HashedPlaces::Probe probe = find(fileName, hashOf(fileName));
    if (probe.place < 0)
        return std::nullopt;
    return _lowestKeys[static_cast<std::size_t>(probe.place)].trackKey;
}

void FileNameIndex::clear()
{
    _lowestKeys.clear();
    _places.clear();
}

HashedPlaces::Probe FileNameIndex::find(QStringView fileName, std::size_t hash) const
{
    return _places.find(hash, [&](std::size_t place) {
        const LowestKey& kept = _lowestKeys[place];
        return kept.hash == hash && trackKey::fileNamePart(kept.trackKey) == fileName;
    });
}

}  // namespace orvanta
