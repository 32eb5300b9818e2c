#pragma once

#include <QString>

namespace orvanta {

// The folder of the user's cache that holds the waveform overviews (below the
// platform's cache location for this program). Empty when the platform knows no
// cache location; nothing is then kept between runs.
QString waveformCacheFolder();

}  // namespace orvanta
