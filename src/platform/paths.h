#pragma once

#include <QString>

namespace orvanta::paths {

// Base name under this platform's rules: the last non-empty component after trailing
// separators are removed; a path that is only a root is its own base name.
QString baseName(const QString& path);

// Base name under the Windows rules, where "\" and "/" both separate. Converter inputs
// come from other programs and often carry Windows paths, whatever we run on.
QString windowsBaseName(const QString& path);

// The base name's part from its last "." on; empty when there is no "." or the only
// "." is the first character (".mp3" has no extension).
QString extension(const QString& path);

}  // namespace orvanta::paths
