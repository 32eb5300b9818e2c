#pragma once

#include "services/hashed_places.h"

#include <QString>
#include <QStringView>

#include <cstddef>
#include <optional>
#include <vector>

namespace orvanta {

// The lowest track key (code-unit order) of every file-name part, for the fallback to
// the same file in another slot. Keys only ever leave all together, so the lowest key
// per part is all it keeps. A kept key stands for its part: the table compares keys by
// their parts, so a part is never stored beside its key; its hash is, so that growing
// the table and probing it touch no key's text.
class FileNameIndex {
public:
    // Room for this many parts; only before the first key.
    void reserve(std::size_t keys);
    void add(const QString& trackKey);
    std::optional<QString> lowestKey(QStringView fileName) const;
    void clear();

private:
    struct LowestKey {
        QString trackKey;
        std::size_t hash;
    };

    HashedPlaces::Probe find(QStringView fileName, std::size_t hash) const;

    std::vector<LowestKey> _lowestKeys;
    HashedPlaces _places;
};

}  // namespace orvanta
