/*
 * Builds small MPEG and ADTS streams in memory and checks which frames the scanner reports, at
 * which byte and with which first sample. The scan helper feeds a stream in chunks of a chosen
 * size and collects the callbacks, so one stream can be tried with several chunkings.
 */
#include "platform/audio/frame_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace orvanta {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Frames = std::vector<std::pair<std::int64_t, std::int64_t>>;  // byte position, first sample

// MPEG-1 layer III, 128 kbit/s, 44.1 kHz: 417 bytes, 1152 samples.
Bytes mpegFrame()
{
    // The length follows from the header: 144 * 128000 / 44100 = 417.96, cut to 417 without
    // padding. A different size would put the next frame where the scanner does not expect it.
    Bytes frame(417, 0);
    frame[0] = 0xFF;
    frame[1] = 0xFB;
    frame[2] = 0x90;
    return frame;
}

// ADTS, AAC LC, 44.1 kHz, stereo, without CRC: 1024 samples.
Bytes adtsFrame(int length = 300)
{
    Bytes frame(static_cast<std::size_t>(length), 0);
    frame[0] = 0xFF;
    frame[1] = 0xF1;
    frame[2] = 0x50;
    // The frame length, header included, is 13 bits spread over three bytes. For 300 these are 0,
    // then 300 >> 3 = 37, then the low bits 4 at the top of byte 5.
    frame[3] = static_cast<std::uint8_t>(0x80 | ((length >> 11) & 0x03));
    frame[4] = static_cast<std::uint8_t>((length >> 3) & 0xFF);
    frame[5] = static_cast<std::uint8_t>(((length & 0x07) << 5) | 0x1F);
    frame[6] = 0xFC;
    return frame;
}

struct Scan {
    Frames frames;
    std::int64_t totalSamples;
    int sampleRate = 0;
};

Scan scan(FrameSyntax syntax, const Bytes& bytes, std::size_t chunk, std::int64_t start = 0)
{
    Scan result{};
    FrameScanner scanner(syntax, start, [&](std::int64_t position, std::int64_t sample, int rate) {
        result.frames.emplace_back(position, sample);
        result.sampleRate = rate;
    });
    // The last chunk may be shorter: 1251 bytes in chunks of 100 end with one of 51. The total is
    // read after finish, when the scanner knows that no more bytes come.
    for (std::size_t offset = 0; offset < bytes.size(); offset += chunk)
        scanner.feed(std::span(bytes).subspan(offset, std::min(chunk, bytes.size() - offset)));
    scanner.finish();
    result.totalSamples = scanner.totalSamples();
    return result;
}

Bytes join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The 0xFF 0xFB inside looks like the start of an MPEG frame, so the scanner has to reject a false
// sync too.
const Bytes kText{'T', 'A', 'G', 'j', 'u', 'n', 'k', ' ', 0xFF, 0xFB, 'x', 'y', 'z'};

TEST(FrameScanner, FindsEveryFrameWithItsPositionAndFirstSample)
{
    struct Case {
        FrameSyntax syntax;
        Bytes frame;
        int samples;
    };
    const Case cases[] = {{FrameSyntax::mpegAudio, mpegFrame(), 1152}, {FrameSyntax::adts, adtsFrame(), 1024}};
    for (const Case& c : cases) {
        const auto size = static_cast<std::int64_t>(c.frame.size());
        const Bytes stream = join({c.frame, c.frame, c.frame});
        // However the bytes arrive, the result is the same.
        for (const std::size_t chunk : {stream.size(), std::size_t{1}, std::size_t{100}}) {
            // The start of 228 shifts byte positions but not samples: MPEG frames lie at 228, 645
            // and 1062, with first samples 0, 1152 and 2304.
            const Scan result = scan(c.syntax, stream, chunk, 228);
            EXPECT_EQ(result.frames, (Frames{{228, 0}, {228 + size, c.samples}, {228 + 2 * size, 2 * c.samples}}));
            EXPECT_EQ(result.totalSamples, 3 * c.samples);
            EXPECT_EQ(result.sampleRate, 44100);
        }
    }
}

TEST(FrameScanner, SkipsWhatIsNoFrameAndDropsACutLastFrame)
{
    const Bytes frame = mpegFrame();
    const Bytes cut(frame.begin(), frame.begin() + 200);
    const Bytes stream = join({kText, frame, frame, kText, frame, cut});
    const Scan result = scan(FrameSyntax::mpegAudio, stream, 64);
    const auto text = static_cast<std::int64_t>(kText.size());
    // With 13 bytes of text the frames lie at 13, 430 and 860. Skipped text takes up bytes but no
    // samples, so the third frame still begins at 2304.
    EXPECT_EQ(result.frames, (Frames{{text, 0}, {text + 417, 1152}, {2 * text + 2 * 417, 2304}}));
    EXPECT_EQ(result.totalSamples, 3 * 1152);
}

TEST(FrameScanner, ALoneHeaderInGarbageIsNoFrame)
{
    // A sync word with nothing valid where its frame would end.
    Bytes garbage(2000, 0x20);
    const Bytes header = adtsFrame();
    // The copied header claims 300 bytes, so the next one would be due at byte 800, where there is
    // filler.
    std::copy(header.begin(), header.begin() + 7, garbage.begin() + 500);
    EXPECT_TRUE(scan(FrameSyntax::adts, garbage, 256).frames.empty());
}

}  // namespace
}  // namespace orvanta
