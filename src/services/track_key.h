#pragma once

#include <QString>

#include <cstdint>

namespace orvanta::trackKey {

// "fs:" + slot + ":" + file name: survives edits and moving the folder.
QString folderSlotKey(int slot, const QString& fileName);

// "file:" + slot + ":" + file name + ":" + size + ":" + modification time in milliseconds.
QString fileSlotKey(int slot, const QString& fileName, std::int64_t size, std::int64_t modifiedMillis);

// Milliseconds since 1970 from microseconds, rounded toward minus infinity.
std::int64_t floorMillis(std::int64_t micros);

// The file-name part that links loops of the same file across slots and key forms.
// Names may contain ":" on Linux ("Sinfonie 5: I. Allegro.mp3"), so for the two key
// forms the name is taken between the fixed parts instead of as the third ":"-part:
// after the second ":" of an "fs:" key; between the second ":" and the last two parts
// of a "file:" key with at least five parts. Any other text: its third ":"-part, or
// the whole text when it has fewer than three. For names without ":" all rules agree.
// A view into the key.
QStringView fileNamePart(QStringView key);

}  // namespace orvanta::trackKey
