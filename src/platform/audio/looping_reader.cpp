/*
 * Reads decoded frames so that a loop region repeats: read() stops short at the region's end, and
 * the next call seeks back to A before decoding. The decoder's own position is the only playback
 * position kept.
 */
#include "platform/audio/looping_reader.h"

#include "platform/audio/audio_decoder.h"

#include <algorithm>

namespace orvanta {

LoopingReader::LoopingReader(AudioDecoder& decoder) : decoder_(decoder) {}

bool LoopingReader::setRegion(const LoopRegion& region)
{
    const std::int64_t end = std::min(region.b, decoder_.length());
    const bool loops = region.enabled && region.a >= 0 && region.a < end;
    a_ = loops ? region.a : 0;
    end_ = loops ? end : -1;
    return loops;
}

std::int64_t LoopingReader::position() const
{
    return decoder_.position();
}

void LoopingReader::seek(std::int64_t frame)
{
    decoder_.seek(frame);
}

int LoopingReader::seekWithLeadIn(std::int64_t frame, float* destination, int frames)
{
    // Near the start there is less to give: frame 100 with 512 asked for starts at 0 and yields at
    // most 100.
    const std::int64_t from = std::max<std::int64_t>(frame - frames, 0);
    decoder_.seek(from);
    int got = 0;
    // One read may deliver fewer frames than asked, so it repeats until the target or the end of
    // the data.
    while (decoder_.position() < frame) {
        const int read = decoder_.read(destination + static_cast<std::size_t>(got) * decoder_.format().channels,
                                       static_cast<int>(frame - decoder_.position()));
        if (read == 0)
            break;
        got += read;
    }
    return got;
}

bool LoopingReader::atWrap() const
{
    return loops() && decoder_.position() == end_;
}

int LoopingReader::read(float* destination, int maxFrames, bool& wrapped)
{
    wrapped = atWrap();
    if (wrapped)
        decoder_.seek(a_);
    const std::int64_t position = decoder_.position();
    // Beyond B (a seek put it there) playback goes on to the end of the track.
    const bool inside = loops() && position < end_;
    const int wanted = inside ? static_cast<int>(std::min<std::int64_t>(maxFrames, end_ - position)) : maxFrames;
    const int got = decoder_.read(destination, wanted);
    // Requiring a position past A ends the recursion: if nothing decodes at A itself, 0 is
    // returned instead of wrapping forever.
    if (got == 0 && inside && position > a_) {
        // The file broke off inside the loop: loop from there.
        end_ = position;
        return read(destination, maxFrames, wrapped);
    }
    return got;
}

}  // namespace orvanta
