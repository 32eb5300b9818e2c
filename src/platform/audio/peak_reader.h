#pragma once

#include "platform/audio/peak_accumulator.h"

#include <functional>

namespace orvanta {

class AudioDecoder;

// Decodes the frames the accumulator still waits for, from its next frame to the end
// of its span, and folds them in. Between two reads (a few milliseconds of work) it
// asks `keepGoing`, which also serves to hand out the columns finished so far; false
// stops the reading and returns false. A stream that ends early closes the span.
// Errors of the decoder (AudioError) pass through.
bool readPeaks(AudioDecoder& decoder, PeakAccumulator& peaks,
               const std::function<bool(const PeakAccumulator&)>& keepGoing);

}  // namespace orvanta
