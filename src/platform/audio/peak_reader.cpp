#include "platform/audio/peak_reader.h"

#include "platform/audio/audio_decoder.h"

#include <algorithm>
#include <vector>

namespace orvanta {

namespace {

// About 90 ms of audio at 44.1 kHz: small enough to notice a cancellation at once,
// large enough that the decoder's own per-call cost does not show.
constexpr int kChunkFrames = 4096;

}  // namespace

bool readPeaks(AudioDecoder& decoder, PeakAccumulator& peaks,
               const std::function<bool(const PeakAccumulator&)>& keepGoing)
{
    if (peaks.complete())
        return true;
    if (decoder.position() != peaks.nextFrame())
        decoder.seek(peaks.nextFrame());
    const int channels = decoder.format().channels;
    std::vector<float> chunk(static_cast<std::size_t>(kChunkFrames) * static_cast<std::size_t>(channels));
    while (!peaks.complete()) {
        if (!keepGoing(peaks))
            return false;
        const std::int64_t wanted = peaks.span().endFrame - peaks.nextFrame();
        const int got = decoder.read(chunk.data(), static_cast<int>(std::min<std::int64_t>(wanted, kChunkFrames)));
        if (got <= 0) {
            peaks.finish();
            break;
        }
        peaks.add(chunk.data(), got);
    }
    return true;
}

}  // namespace orvanta
