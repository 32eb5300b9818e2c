#pragma once

#include <QString>

namespace orvanta {

enum class AudioPlaybackState { stopped, playing, paused };

}  // namespace orvanta
