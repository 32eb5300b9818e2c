#pragma once

#include "command.h"

namespace orvanta::tool {

// render IN OUT.wav [--start S] [--seconds N] [--loop A B]: plays IN through
// the engine (decoder, loop region, volume) into a capture as fast as the
// machine allows and writes what was played as a 32-bit float WAV at the
// track's own sample rate, so it compares sample by sample with the source.
// From S seconds (default 0), N seconds of output (default: to the end of the
// track; required with --loop), looping A..B seconds when --loop is given.
Command renderCommand();

}  // namespace orvanta::tool
