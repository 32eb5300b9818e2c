#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace orvanta {

// Raw streams of compressed frames whose container states neither an exact
// length nor a seek table.
enum class FrameSyntax { adts, mpegAudio };

// Walks the frame headers of a raw ADTS or MPEG audio stream without decoding
// anything and reports each frame's byte position and first sample. Bytes that
// are no frame (tags, damage) are skipped once two consecutive headers agree
// with the stream again; a frame cut short by the end of the data is not
// counted, because no decoder can play it either.
class FrameScanner {
public:
    // firstSample counts in units of sampleRate, the rate the frame headers state.
    using FrameHandler = std::function<void(std::int64_t bytePosition, std::int64_t firstSample, int sampleRate)>;

    FrameScanner(FrameSyntax syntax, std::int64_t startPosition, FrameHandler onFrame);

    void feed(std::span<const std::uint8_t> bytes);
    // No more bytes will come.
    void finish();

    std::int64_t totalSamples() const { return totalSamples_; }

    struct Header {
        int length = 0;
        int samples = 0;
        int sampleRate = 0;
        std::uint32_t streamKey = 0;  // the fields every frame of one stream shares
    };

private:
    void scan(bool final);
    bool confirmed(std::size_t offset, const Header& header, bool final) const;

    FrameSyntax syntax_;
    FrameHandler onFrame_;
    std::vector<std::uint8_t> window_;
    std::int64_t windowPosition_;
    std::int64_t totalSamples_ = 0;
    std::uint32_t streamKey_ = 0;
    bool locked_ = false;
};

}  // namespace orvanta
