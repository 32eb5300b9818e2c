#pragma once

#include <QString>

namespace orvanta {

// What the root's "format" must say and "version" must equal in every loop file.
inline constexpr char kLoopFileFormat[] = "tessilo.loopdb";
inline constexpr int kLoopFileVersion = 1;

// One element of a loop file's "loops": a track key with its A/B loop.
struct LoopFileEntry {
    QString trackKey;
    double a = 0.0;
    double b = -1.0;
    bool enabled = false;
};

}  // namespace orvanta
