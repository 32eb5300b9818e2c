/*
 * Finds compressed frames by their headers alone, reporting where each begins and counting its
 * samples. feed() appends to a window that scan() walks, jumping from header to header by the
 * frame length; what was walked is cut off and added to windowPosition_, which keeps reported
 * positions absolute. Until the scanner is locked, a frame counts only if the data behind it
 * confirms it; afterwards a matching stream key is enough. finish() has to follow the last feed(),
 * because frames near the end of the window are held back until then.
 */
#include "platform/audio/frame_scanner.h"

#include <array>
#include <optional>

namespace orvanta {
namespace {

using Header = FrameScanner::Header;

// The largest frame either syntax allows (13-bit ADTS length) plus a header,
// so a frame and the header behind it always fit into the look-ahead.
constexpr std::size_t kLookahead = 8192 + 16;
// parseAdts() reads h[0] to h[6], so no parse may begin with fewer bytes left; the MPEG parser
// needs only the first three.
constexpr std::size_t kHeaderBytes = 7;

std::optional<Header> parseAdts(const std::uint8_t* h)
{
    // The mask checks the 12 sync bits and the two layer bits, which are zero in ADTS, and ignores
    // the version and checksum bits.
    if (h[0] != 0xFF || (h[1] & 0xF6) != 0xF0)
        return std::nullopt;
    static constexpr std::array<int, 13> kRates{96000, 88200, 64000, 48000, 44100, 32000, 24000,
                                                22050, 16000, 12000, 11025, 8000,  7350};
    const int rateIndex = (h[2] >> 2) & 0x0F;
    if (rateIndex >= static_cast<int>(kRates.size()))
        return std::nullopt;
    const int headerLength = (h[1] & 0x01) != 0 ? 7 : 9;
    // The length includes the header: h[4] = 46 and h[5] = 0x60 with the upper bits zero give 368
    // + 3 = 371 bytes. Nothing longer than the header means no audio.
    const int length = ((h[3] & 0x03) << 11) | (h[4] << 3) | (h[5] >> 5);
    if (length <= headerLength)
        return std::nullopt;
    const int blocks = (h[6] & 0x03) + 1;
    // Holds version, profile and sample rate; the frame length, which changes from frame to frame,
    // stays out.
    const std::uint32_t key = (static_cast<std::uint32_t>(h[1]) << 16) | (static_cast<std::uint32_t>(h[2] & 0xFC) << 8);
    return Header{length, 1024 * blocks, kRates[static_cast<std::size_t>(rateIndex)], key};
}

std::optional<Header> parseMpegAudio(const std::uint8_t* h)
{
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0)
        return std::nullopt;
    const int version = (h[1] >> 3) & 0x03;  // 0: 2.5, 1: reserved, 2: 2, 3: 1
    const int layer = (h[1] >> 1) & 0x03;    // 1: III, 2: II, 3: I
    const int bitrateIndex = h[2] >> 4;
    const int rateIndex = (h[2] >> 2) & 0x03;
    // Besides the reserved values this turns away bitrate index 0, free format, whose header does
    // not tell the frame length.
    if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return std::nullopt;

    static constexpr std::array<std::array<int, 15>, 5> kBitrates{{
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},  // MPEG-1 layer I
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // MPEG-1 layer II
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // MPEG-1 layer III
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},     // MPEG-2/2.5 layer I
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},          // MPEG-2/2.5 layers II, III
    }};
    static constexpr std::array<int, 3> kRates{44100, 48000, 32000};

    const bool mpeg1 = version == 3;
    const int table = mpeg1 ? 3 - layer : (layer == 3 ? 3 : 4);
    const int bitrate = kBitrates[static_cast<std::size_t>(table)][static_cast<std::size_t>(bitrateIndex)] * 1000;
    // MPEG-2 halves and MPEG-2.5 quarters the MPEG-1 rate: 44100, 22050, 11025.
    const int rate = kRates[static_cast<std::size_t>(rateIndex)] >> (mpeg1 ? 0 : (version == 2 ? 1 : 2));
    const int padding = (h[2] >> 1) & 0x01;

    Header header;
    header.sampleRate = rate;
    if (layer == 3) {
        header.samples = 384;
        header.length = (12 * bitrate / rate + padding) * 4;
    } else {
        const bool halfFrames = layer == 1 && !mpeg1;
        header.samples = halfFrames ? 576 : 1152;
        // Layer III at 128 kbit/s and 44100 Hz: 144 * 128000 / 44100 is cut to 417 bytes, 418 with
        // padding.
        header.length = (halfFrames ? 72 : 144) * bitrate / rate + padding;
    }
    // Bitrate and padding stay out, since they may differ between the frames of one stream.
    header.streamKey = (static_cast<std::uint32_t>(h[1] & 0xFE) << 8) | (h[2] & 0x0C);
    return header;
}

}  // namespace

FrameScanner::FrameScanner(FrameSyntax syntax, std::int64_t startPosition, FrameHandler onFrame)
    : syntax_(syntax), onFrame_(std::move(onFrame)), windowPosition_(startPosition)
{
}

void FrameScanner::feed(std::span<const std::uint8_t> bytes)
{
    window_.insert(window_.end(), bytes.begin(), bytes.end());
    scan(false);
}

void FrameScanner::finish()
{
    scan(true);
    window_.clear();
}

bool FrameScanner::confirmed(std::size_t offset, const Header& header, bool final) const
{
    const std::size_t next = offset + static_cast<std::size_t>(header.length);
    // A frame that ends exactly with the window has no header behind it; only the end of the data
    // can stand in for one.
    if (next == window_.size())
        return final;
    if (next + kHeaderBytes > window_.size())
        return false;
    const auto following = syntax_ == FrameSyntax::adts ? parseAdts(&window_[next]) : parseMpegAudio(&window_[next]);
    return following && following->streamKey == header.streamKey;
}

void FrameScanner::scan(bool final)
{
    std::size_t offset = 0;
    while (true) {
        const std::size_t available = window_.size() - offset;
        if (available < kHeaderBytes || (!final && available < kLookahead))
            break;
        const std::uint8_t* bytes = &window_[offset];
        const auto header = syntax_ == FrameSyntax::adts ? parseAdts(bytes) : parseMpegAudio(bytes);
        const bool fits = header && static_cast<std::size_t>(header->length) <= available;
        const bool belongs = fits && (locked_ ? header->streamKey == streamKey_ : confirmed(offset, *header, final));
        if (!belongs) {
            if (header && !fits && final && locked_)
                break;  // the last frame is cut short
            // One byte on, and the next frame needs confirming again. Skipped bytes add nothing to
            // totalSamples_.
            locked_ = false;
            ++offset;
            continue;
        }
        onFrame_(windowPosition_ + static_cast<std::int64_t>(offset), totalSamples_, header->sampleRate);
        totalSamples_ += header->samples;
        streamKey_ = header->streamKey;
        locked_ = true;
        offset += static_cast<std::size_t>(header->length);
    }
    window_.erase(window_.begin(), window_.begin() + static_cast<std::ptrdiff_t>(offset));
    windowPosition_ += static_cast<std::int64_t>(offset);
}

}  // namespace orvanta
