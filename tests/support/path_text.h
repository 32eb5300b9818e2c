#pragma once

#include <QString>

#include <filesystem>

namespace orvanta::test {

// A temp path as the Qt-facing services take it.
inline QString qstr(const std::filesystem::path& path)
{
    return QString::fromStdString(path.string());
}

}  // namespace orvanta::test
