#pragma once

#include <QString>

#include <string_view>

namespace orvanta {

// Replaces the file at path with bytes so that a failed write never leaves it half
// written: the bytes go to a temporary file in the same folder, are flushed to disk
// and then renamed over the target. A symbolic link is followed and its target is
// replaced; an existing file keeps its permissions, and one the user may not write
// stays untouched. Where the folder itself is not writable (a writable file in a
// read-only folder), or the target is not a regular file, the bytes are written in
// place instead. Throws std::system_error.
void writeFileAtomically(const QString& path, std::string_view bytes);

}  // namespace orvanta
