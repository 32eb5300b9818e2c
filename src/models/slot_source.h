#pragma once

#include "models/field_value.h"

#include <QStringList>

#include <memory>
#include <optional>

namespace orvanta {

// Where a slot's tracks come from. The names are what the map form stores.
enum class SlotMode { none = 0, directory = 1, files = 2 };

QString slotModeName(SlotMode mode);      // "none", "directory", "files"
QString slotModePrintable(SlotMode mode);  // "SlotMode.none", ...

class SlotSource;
using SlotSourcePtr = std::shared_ptr<const SlotSource>;

// The source of one slot as the user chose it.
class SlotSource {
public:
    SlotSource(int slot, SlotMode mode, QString label, std::optional<QString> folderPath, QStringList filePaths)
        : slot(slot), mode(mode), label(std::move(label)), folderPath(std::move(folderPath)),
          filePaths(std::move(filePaths))
    {
    }

    const int slot;
    const SlotMode mode;
    const QString label;
    const std::optional<QString> folderPath;
    const QStringList filePaths;

    static inline const QString emptyLabel = QStringLiteral("[Leer]");

    // Mode none, label "[Leer]", no folder, no files.
    static SlotSourcePtr empty(int slot);

    static SlotSourcePtr make(int slot, SlotMode mode, QString label, std::optional<QString> folderPath,
                              QStringList filePaths);

    // Entries "mode", "folderPath", "label", "filePaths", in that order. The slot
    // number is not part of it: it is the box key.
    FieldMap toMap() const;

    // None gives the empty source of the slot. Unknown mode texts give none; non-text
    // file paths are dropped; a wrong kind under a key throws TypeError.
    static SlotSourcePtr fromMap(int slot, const std::optional<FieldMap>& map);
};

}  // namespace orvanta
