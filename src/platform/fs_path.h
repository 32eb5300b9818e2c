#pragma once

#include <QString>

#include <filesystem>
#include <optional>

namespace orvanta {

std::filesystem::path toFsPath(const QString& path);

// The path as text, or nullopt when its bytes are not valid UTF-8: such a name could
// not be turned back into the same file through a text path.
std::optional<QString> fromFsPath(const std::filesystem::path& path);

}  // namespace orvanta
