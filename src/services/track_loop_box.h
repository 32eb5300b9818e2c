#pragma once

#include "models/field_value.h"
#include "models/track_loop.h"
#include "services/file_name_index.h"

#include <tarnel/value.h>

#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace tarnel {
class BoxImpl;
class Key;
}

namespace orvanta {

// The "tracks" box as the rest of the program sees it: loops under full track keys,
// in code-unit order of those keys, with an index by file-name part for the fallback.
//
// The box file holds a text key of at most 255 UTF-8 bytes. A longer track key (a long
// file name) is stored under a stand-in key, "\x01" + the SHA-256 of the track key in
// hex, and its loop map carries the full key as an extra "trackKey" entry. Keys within
// the limit keep exactly their own form.
class TrackLoopBox {
public:
    explicit TrackLoopBox(tarnel::BoxImpl& box);

    // The stored loop map, or nullopt when none is stored (or the value is no map).
    std::optional<FieldMap> loopMap(const QString& trackKey) const;
    void put(const QString& trackKey, const FieldMap& loopMap);
    std::size_t clear();

    // Every stored loop as a record, ordered by full track key.
    TrackLoopList all() const;

    // The lowest track key (code-unit order) whose file-name part is the given one.
    std::optional<QString> firstKeyWithFileName(const QString& fileName) const;

private:
    static tarnel::Key boxKeyFor(const QString& trackKey);
    // The box value of a loop: its map, and the full key behind a stand-in key.
    static tarnel::ValueMap storedMap(const QString& trackKey, bool standIn, const FieldMap& loopMap);
    void noteStored(const QString& trackKey, bool standIn, bool mayBeNewToTheIndex);
    // The full track key and loop map behind a box entry; nullopt when it holds no loop.
    static std::optional<std::pair<QString, FieldMap>> entry(const tarnel::Key& boxKey, const tarnel::Value* value);

    tarnel::BoxImpl& _box;
    FileNameIndex _byFileName;
    bool _holdsLongKeys = false;
    bool _holdsOtherEntries = false;  // entries that are not loops, left out of the index
};

}  // namespace orvanta
