#pragma once

#include "models/field_value.h"
#include "services/file_name_index.h"

#include <tarnel/value.h>

#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace tarnel {
class BoxImpl;
class Key;
}

namespace orvanta {

// A box that keeps one map per track key, as the rest of the program sees it: maps
// under full track keys, with an index by file-name part for the fallback.
//
// The box file holds a text key of at most 255 UTF-8 bytes. A longer track key (a long
// file name) is stored under a stand-in key, "\x01" + the SHA-256 of the track key in
// hex, and its map carries the full key as an extra "trackKey" entry. Keys within
// the limit keep exactly their own form.
class TrackKeyedBox {
public:
    explicit TrackKeyedBox(tarnel::BoxImpl& box);

    // The stored map, or nullopt when none is stored (or the value is no map).
    std::optional<FieldMap> map(const QString& trackKey) const;
    // The map of this key or, failing that, of the lowest key for the same file name:
    // a file-slot key changes with the file's modification time.
    std::optional<FieldMap> mapForFile(const QString& trackKey) const;
    void put(const QString& trackKey, const FieldMap& map);
    std::size_t clear();

    // Every stored map with its full track key, in the box's order.
    void forEach(const std::function<void(QString trackKey, FieldMap map)>& visit) const;
    std::size_t size() const;
    // Whether some full keys are stored under stand-ins, whose order is not theirs.
    bool holdsLongKeys() const { return _holdsLongKeys; }

    // The lowest track key (code-unit order) whose file-name part is the given one.
    std::optional<QString> firstKeyWithFileName(const QString& fileName) const;

private:
    static tarnel::Key boxKeyFor(const QString& trackKey);
    // The box value of a map: the map, and the full key behind a stand-in key.
    static tarnel::ValueMap storedMap(const QString& trackKey, bool standIn, const FieldMap& map);
    void noteStored(const QString& trackKey, bool standIn, bool mayBeNewToTheIndex);
    // The full track key and map behind a box entry; nullopt when it holds no map.
    static std::optional<std::pair<QString, FieldMap>> entry(const tarnel::Key& boxKey, const tarnel::Value* value);

    tarnel::BoxImpl& _box;
    FileNameIndex _byFileName;
    bool _holdsLongKeys = false;
    bool _holdsOtherEntries = false;  // entries that are no maps, left out of the index
};

}  // namespace orvanta
