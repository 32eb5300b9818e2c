#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace orvanta {

// Size and last modification of a regular file (links followed).
struct FileFacts {
    std::int64_t size = 0;
    std::int64_t modifiedMicros = 0;  // since 1970-01-01 00:00 UTC, negative before it
};

// nullopt when no regular file exists at the path.
std::optional<FileFacts> regularFileFacts(const QString& path);

}  // namespace orvanta
