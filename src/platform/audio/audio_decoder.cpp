#include "platform/audio/audio_decoder.h"

#include "platform/audio/audio_component.h"
#include "platform/audio/frame_scanner.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

namespace orvanta {
namespace {

// Only local files, and only the containers the library offers: a path never
// reaches the network or a playlist that points elsewhere.
constexpr const char* kProtocolWhitelist = "file";
constexpr const char* kFormatWhitelist = "mp3,wav,aac,mov,mp4,m4a,ogg,flac";

// Decoded before a seek target so that codecs with inter-frame state (mp3's bit
// reservoir, AAC and opus overlap) have settled when the target is reached.
constexpr double kMinimumPrerollSeconds = 0.2;
// An mp3 frame may take its data from up to 511 bytes before it; at the lowest
// bit rates that reaches back about 20 frames, which must be in the decoder.
constexpr std::int64_t kMp3ReservoirSamples = 24 * 1152;
// Opus asks for 80 ms, after which its prediction still differs from a decode
// from the start by about -55 dB; after half a second it is below -100 dB.
constexpr double kOpusPrerollSeconds = 0.5;
// How much of the end is decoded to learn where the stream really stops.
constexpr double kTailSeconds = 0.5;
constexpr int kScanChunkBytes = 1 << 16;
constexpr std::int64_t kSmallestProbe = 32;

std::string errorText(int code)
{
    std::array<char, AV_ERROR_MAX_STRING_SIZE> text{};
    av_strerror(code, text.data(), text.size());
    return text.data();
}

struct FormatCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecFreer {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct ResamplerFreer {
    void operator()(SwrContext* context) const { swr_free(&context); }
};
struct IoCloser {
    void operator()(AVIOContext* context) const { avio_closep(&context); }
};

class Dictionary {
public:
    Dictionary() = default;
    ~Dictionary() { av_dict_free(&entries_); }
    Dictionary(const Dictionary&) = delete;
    Dictionary& operator=(const Dictionary&) = delete;
    void set(const char* key, const char* value) { av_dict_set(&entries_, key, value, 0); }
    AVDictionary** get() { return &entries_; }

private:
    AVDictionary* entries_ = nullptr;
};

// FFmpeg's log lines about damaged input would only clutter the diagnostic
// output; every failure that matters reaches the caller as an AudioError.
void silenceLibraryLog()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

std::string fileUrl(const std::filesystem::path& path)
{
    const std::u8string utf8 = path.u8string();
    return "file:" + std::string(utf8.begin(), utf8.end());
}

bool isMp4Family(const AVInputFormat* format)
{
    return std::strstr(format->name, "mp4") != nullptr;
}

std::optional<FrameSyntax> rawFrameSyntax(const AVInputFormat* format)
{
    if (std::strcmp(format->name, "aac") == 0)
        return FrameSyntax::adts;
    if (std::strcmp(format->name, "mp3") == 0)
        return FrameSyntax::mpegAudio;
    return std::nullopt;
}

}  // namespace

class AudioDecoder::Impl {
public:
    Impl(const std::filesystem::path& path, DecoderOptions options);
    ~Impl() { av_channel_layout_uninit(&resamplerInput_); }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    const AudioFormat& format() const { return output_; }
    std::int64_t length() const { return length_; }
    std::int64_t position() const { return pendingStart_ + pendingOffset_; }
    int read(float* destination, int maxFrames);
    void seek(std::int64_t frame);

private:
    void seekTo(std::int64_t frame);
    static int interrupted(void* opaque);
    void arm();
    [[noreturn]] void fail(int code) const;

    void open(const std::string& url);
    void openCodec();
    void indexRawFrames(const std::string& url, FrameSyntax syntax);
    void decodeFirstFrame();
    std::int64_t estimatedEnd() const;
    std::int64_t findEnd();

    bool decodeNext();
    bool sendNextPacket();
    bool beforePreroll() const;
    bool place();
    void convert();
    void configureResampler();
    void reposition(std::int64_t from);
    bool discardUntil(std::int64_t target);

    std::int64_t toFrames(std::int64_t timestamp) const;
    std::int64_t toTimestamp(std::int64_t frames) const;

    DecoderOptions options_;
    DecoderOptions::Clock::time_point deadline_{};
    bool timedOut_ = false;

    std::unique_ptr<AVFormatContext, FormatCloser> format_;
    AVStream* stream_ = nullptr;
    std::unique_ptr<AVCodecContext, CodecFreer> codec_;
    std::unique_ptr<AVPacket, PacketFreer> packet_{av_packet_alloc()};
    std::unique_ptr<AVFrame, FrameFreer> frame_{av_frame_alloc()};
    std::unique_ptr<SwrContext, ResamplerFreer> resampler_;
    AVChannelLayout resamplerInput_{};
    int resamplerInputFormat_ = -1;
    int resamplerInputRate_ = 0;

    AudioFormat output_;
    std::int64_t dataStart_ = 0;
    std::int64_t origin_ = 0;  // stream time of frame 0, in frames
    bool originKnown_ = false;
    std::int64_t startTimestamp_ = AV_NOPTS_VALUE;
    std::int64_t preroll_ = 0;
    std::int64_t rawSamples_ = -1;  // length of a scanned raw stream, counted at rawRate_
    int rawRate_ = 0;
    std::int64_t containerEnd_ = std::numeric_limits<std::int64_t>::max();
    std::int64_t length_ = std::numeric_limits<std::int64_t>::max();

    std::vector<float> pending_;  // the last decoded frame, converted
    int pendingFrames_ = 0;
    int pendingOffset_ = 0;
    std::int64_t pendingStart_ = 0;
    std::int64_t nextStart_ = 0;
    bool positionKnown_ = false;
    bool landedAtStart_ = true;
    static constexpr std::int64_t kUnknownPacket = -2;
    std::int64_t landingPacket_ = kUnknownPacket;
    static constexpr std::int64_t kNoLimit = std::numeric_limits<std::int64_t>::min();
    std::int64_t decodeFrom_ = kNoLimit;
    bool draining_ = false;
};

AudioDecoder::Impl::Impl(const std::filesystem::path& path, DecoderOptions options) : options_(std::move(options))
{
    if (!packet_ || !frame_)
        throw AudioError(errorText(AVERROR(ENOMEM)));
    silenceLibraryLog();
    arm();
    const std::string url = fileUrl(path);
    open(url);
    openCodec();
    if (const auto syntax = rawFrameSyntax(format_->iformat))
        indexRawFrames(url, *syntax);
    decodeFirstFrame();
    length_ = findEnd();
    seekTo(0);
}

int AudioDecoder::Impl::interrupted(void* opaque)
{
    auto* self = static_cast<Impl*>(opaque);
    if (self->options_.now() <= self->deadline_)
        return 0;
    self->timedOut_ = true;
    return 1;
}

void AudioDecoder::Impl::arm()
{
    deadline_ = options_.now() + options_.timeout;
    timedOut_ = false;
}

void AudioDecoder::Impl::fail(int code) const
{
    if (timedOut_)
        throw AudioError("Timed out reading the file");
    throw AudioError(errorText(code));
}

void AudioDecoder::Impl::open(const std::string& url)
{
    AVFormatContext* context = avformat_alloc_context();
    if (context == nullptr)
        fail(AVERROR(ENOMEM));
    context->interrupt_callback = {&Impl::interrupted, this};
    Dictionary settings;
    settings.set("protocol_whitelist", kProtocolWhitelist);
    settings.set("format_whitelist", kFormatWhitelist);
    const int opened = avformat_open_input(&context, url.c_str(), nullptr, settings.get());
    if (opened < 0)  // a container outside the whitelist is refused as EINVAL: say what it means
        fail(opened == AVERROR(EINVAL) ? AVERROR_INVALIDDATA : opened);
    format_.reset(context);
    dataStart_ = avio_tell(format_->pb);

    int index = av_find_best_stream(format_.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    const bool complete = index >= 0 && format_->streams[index]->codecpar->sample_rate > 0 &&
                          format_->streams[index]->codecpar->ch_layout.nb_channels > 0;
    if (!complete) {
        if (const int probed = avformat_find_stream_info(format_.get(), nullptr); probed < 0)
            fail(probed);
        index = av_find_best_stream(format_.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    }
    if (index < 0)
        fail(index);
    stream_ = format_->streams[index];
    // The WAV demuxer would otherwise keep probing the PCM of the first packets
    // (up to megabytes) for other codecs hidden inside: 10-20 ms for nothing.
    format_->probesize = kSmallestProbe;
    for (unsigned i = 0; i < format_->nb_streams; ++i) {
        if (static_cast<int>(i) != index)
            format_->streams[i]->discard = AVDISCARD_ALL;
    }
}

void AudioDecoder::Impl::openCodec()
{
    const AVCodec* codec = avcodec_find_decoder(stream_->codecpar->codec_id);
    if (codec == nullptr)
        fail(AVERROR_DECODER_NOT_FOUND);
    codec_.reset(avcodec_alloc_context3(codec));
    if (!codec_)
        fail(AVERROR(ENOMEM));
    if (const int copied = avcodec_parameters_to_context(codec_.get(), stream_->codecpar); copied < 0)
        fail(copied);
    // Without the packet time base the decoder trims the priming samples but
    // leaves the frame timestamps unshifted, and every seek lands off by them.
    codec_->pkt_timebase = stream_->time_base;
    if (const int opened = avcodec_open2(codec_.get(), codec, nullptr); opened < 0)
        fail(opened);
}

// Raw ADTS and MPEG audio carry no seek table, and FFmpeg only estimates their
// length. One pass over the frame headers gives both: every frame goes into the
// demuxer's index, so a seek jumps straight to the right frame with its exact
// timestamp instead of reading the file up to it.
void AudioDecoder::Impl::indexRawFrames(const std::string& url, FrameSyntax syntax)
{
    AVIOContext* raw = nullptr;
    Dictionary settings;
    settings.set("protocol_whitelist", kProtocolWhitelist);
    const AVIOInterruptCB interrupt{&Impl::interrupted, this};
    if (const int opened = avio_open2(&raw, url.c_str(), AVIO_FLAG_READ, &interrupt, settings.get()); opened < 0)
        fail(opened);
    const std::unique_ptr<AVIOContext, IoCloser> io(raw);
    if (const std::int64_t moved = avio_seek(io.get(), dataStart_, SEEK_SET); moved < 0)
        fail(static_cast<int>(moved));

    int entries = 0;
    int headerRate = 0;
    FrameScanner scanner(syntax, dataStart_, [&](std::int64_t position, std::int64_t firstSample, int rate) {
        headerRate = rate;
        av_add_index_entry(stream_, position, av_rescale_q(firstSample, AVRational{1, rate}, stream_->time_base), 0, 0,
                           AVINDEX_KEYFRAME);
        ++entries;
    });
    std::vector<std::uint8_t> chunk(kScanChunkBytes);
    while (true) {
        const int got = avio_read(io.get(), chunk.data(), kScanChunkBytes);
        if (got <= 0)
            break;
        scanner.feed(std::span(chunk.data(), static_cast<std::size_t>(got)));
    }
    scanner.finish();
    if (timedOut_)
        fail(AVERROR_EXIT);
    if (entries == 0)
        return;
    // The demuxer thins out an index that outgrows this size; a complete one
    // means reading never has to insert entries either.
    format_->max_index_size = static_cast<unsigned>((entries + 1024) * sizeof(AVIndexEntry));
    rawSamples_ = scanner.totalSamples();
    rawRate_ = headerRate;
}

void AudioDecoder::Impl::decodeFirstFrame()
{
    if (!decodeNext())
        fail(AVERROR_INVALIDDATA);
    preroll_ = std::max(av_rescale(stream_->codecpar->seek_preroll, output_.sampleRate,
                                   std::max(stream_->codecpar->sample_rate, 1)),
                        static_cast<std::int64_t>(kMinimumPrerollSeconds * output_.sampleRate));
    if (stream_->codecpar->codec_id == AV_CODEC_ID_MP3)
        preroll_ = std::max(preroll_, kMp3ReservoirSamples);
    if (stream_->codecpar->codec_id == AV_CODEC_ID_OPUS)
        preroll_ = std::max(preroll_, static_cast<std::int64_t>(kOpusPrerollSeconds * output_.sampleRate));
    // An MP4 edit list states where the track really ends; the AAC decoder
    // otherwise plays the encoder's padding after it.
    if (isMp4Family(format_->iformat) && stream_->duration != AV_NOPTS_VALUE) {
        const std::int64_t start = stream_->start_time != AV_NOPTS_VALUE ? stream_->start_time : 0;
        containerEnd_ = toFrames(start + stream_->duration) - origin_;
    }
}

std::int64_t AudioDecoder::Impl::estimatedEnd() const
{
    if (rawSamples_ >= 0)
        return av_rescale(rawSamples_, output_.sampleRate, rawRate_) - origin_;
    if (stream_->duration != AV_NOPTS_VALUE) {
        const std::int64_t start = stream_->start_time != AV_NOPTS_VALUE ? stream_->start_time : 0;
        return toFrames(start + stream_->duration) - origin_;
    }
    if (format_->duration != AV_NOPTS_VALUE)
        return av_rescale(format_->duration, output_.sampleRate, AV_TIME_BASE);
    return 0;  // nothing known: decode it all
}

// Containers state lengths that include priming or padding, or only estimate
// them (ADTS); the decoder is the authority. Decode the last moments and see
// where the frames stop, backing off when the estimate lies past a broken-off end.
std::int64_t AudioDecoder::Impl::findEnd()
{
    const std::int64_t estimate = estimatedEnd();
    for (std::int64_t back = static_cast<std::int64_t>(kTailSeconds * output_.sampleRate);; back *= 2) {
        const std::int64_t from = std::max<std::int64_t>(estimate - back, 0);
        reposition(from);
        std::int64_t end = -1;
        while (decodeNext())
            end = pendingStart_ + pendingFrames_;
        if (end >= 0 || from == 0)
            return std::clamp<std::int64_t>(end, 0, containerEnd_);
    }
}

int AudioDecoder::Impl::read(float* destination, int maxFrames)
{
    arm();
    int done = 0;
    while (done < maxFrames) {
        if (pendingOffset_ == pendingFrames_) {
            if (!decodeNext())
                break;
            continue;
        }
        const std::int64_t left = length_ - position();
        const int count = static_cast<int>(std::min<std::int64_t>({maxFrames - done, pendingFrames_ - pendingOffset_, left}));
        if (count <= 0)
            break;
        const auto channels = static_cast<std::size_t>(output_.channels);
        std::memcpy(destination + static_cast<std::size_t>(done) * channels,
                    pending_.data() + static_cast<std::size_t>(pendingOffset_) * channels,
                    static_cast<std::size_t>(count) * channels * sizeof(float));
        pendingOffset_ += count;
        done += count;
    }
    return done;
}

void AudioDecoder::Impl::seek(std::int64_t frame)
{
    arm();
    seekTo(frame);
}

void AudioDecoder::Impl::seekTo(std::int64_t frame)
{
    const std::int64_t target = std::clamp<std::int64_t>(frame, 0, length_);
    for (std::int64_t distance = preroll_;; distance *= 2) {
        const std::int64_t from = target - distance;
        reposition(from);
        decodeFrom_ = target - preroll_;
        const bool found = discardUntil(target);
        decodeFrom_ = kNoLimit;
        if (found || from <= 0)
            return;
    }
}

// Decodes the next frame with a known place on the timeline into pending_.
// False at the end of the stream.
bool AudioDecoder::Impl::decodeNext()
{
    while (true) {
        const int received = avcodec_receive_frame(codec_.get(), frame_.get());
        if (received == 0) {
            const bool placed = place();
            if (placed)
                convert();
            av_frame_unref(frame_.get());
            if (placed)
                return true;
            continue;
        }
        if (received != AVERROR(EAGAIN) || draining_)
            return false;
        if (!sendNextPacket()) {
            avcodec_send_packet(codec_.get(), nullptr);
            draining_ = true;
        }
    }
}

bool AudioDecoder::Impl::sendNextPacket()
{
    while (av_read_frame(format_.get(), packet_.get()) >= 0) {
        const bool ours = packet_->stream_index == stream_->index;
        if (ours && startTimestamp_ == AV_NOPTS_VALUE)
            startTimestamp_ = packet_->dts != AV_NOPTS_VALUE ? packet_->dts : packet_->pts;
        if (ours && landingPacket_ == kUnknownPacket)
            landingPacket_ = packet_->pos;
        const int sent = ours && !beforePreroll() ? avcodec_send_packet(codec_.get(), packet_.get()) : -1;
        av_packet_unref(packet_.get());
        if (sent == 0)
            return true;
        // A packet the decoder refuses is damage: skip it and go on.
    }
    if (timedOut_)
        fail(AVERROR_EXIT);
    return false;  // the end, or a file that breaks off: the stream ends here
}

// A seek lands up to a whole Ogg page (about a second) before its target;
// decoding all of that would cost more than the seek. Packets that end well
// before the pre-roll are dropped unread. Their timestamps may be a packet off
// (see place()), which the pre-roll easily absorbs.
bool AudioDecoder::Impl::beforePreroll() const
{
    if (decodeFrom_ == kNoLimit || packet_->pts == AV_NOPTS_VALUE)
        return false;
    return toFrames(packet_->pts + packet_->duration) - origin_ < decodeFrom_;
}

// Gives the received frame its place: the first frame of the file defines
// frame 0, the first one after a reposition is placed by its timestamp, and
// the rest follow on without gaps. Right after a reposition into the middle of
// a file the demuxer may label the packets of the page it landed on wrongly
// (Ogg Vorbis: one packet late, because the first packet's length depends on
// the one before it), so frames from the byte position it landed on are not
// used to find the place.
bool AudioDecoder::Impl::place()
{
    if (positionKnown_)
        return true;
    const std::int64_t timestamp = frame_->pts;
    if (!originKnown_) {
        output_ = AudioFormat{frame_->sample_rate, std::min(frame_->ch_layout.nb_channels, 2)};
        if (output_.sampleRate <= 0 || output_.channels <= 0)
            return false;
        origin_ = timestamp != AV_NOPTS_VALUE ? toFrames(timestamp) : 0;
        originKnown_ = true;
    } else if (!landedAtStart_) {
        if (timestamp == AV_NOPTS_VALUE || (frame_->pkt_pos != -1 && frame_->pkt_pos == landingPacket_))
            return false;
    }
    nextStart_ = timestamp != AV_NOPTS_VALUE ? toFrames(timestamp) - origin_ : 0;
    positionKnown_ = true;
    return true;
}

void AudioDecoder::Impl::convert()
{
    configureResampler();
    const int capacity = swr_get_out_samples(resampler_.get(), frame_->nb_samples);
    pending_.resize(static_cast<std::size_t>(std::max(capacity, 0)) * static_cast<std::size_t>(output_.channels));
    auto* out = reinterpret_cast<std::uint8_t*>(pending_.data());
    const int converted = swr_convert(resampler_.get(), &out, capacity,
                                      const_cast<const std::uint8_t**>(frame_->extended_data), frame_->nb_samples);
    pendingFrames_ = std::max(converted, 0);
    pendingOffset_ = 0;
    pendingStart_ = nextStart_;
    nextStart_ += pendingFrames_;
}

void AudioDecoder::Impl::configureResampler()
{
    const bool unchanged = resampler_ && resamplerInputFormat_ == frame_->format &&
                           resamplerInputRate_ == frame_->sample_rate &&
                           av_channel_layout_compare(&resamplerInput_, &frame_->ch_layout) == 0;
    if (unchanged)
        return;
    av_channel_layout_uninit(&resamplerInput_);
    av_channel_layout_copy(&resamplerInput_, &frame_->ch_layout);
    resamplerInputFormat_ = frame_->format;
    resamplerInputRate_ = frame_->sample_rate;

    AVChannelLayout input{};
    if (frame_->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_default(&input, frame_->ch_layout.nb_channels);
    else
        av_channel_layout_copy(&input, &frame_->ch_layout);
    AVChannelLayout output{};
    av_channel_layout_default(&output, output_.channels);
    SwrContext* context = nullptr;
    const int allocated = swr_alloc_set_opts2(&context, &output, AV_SAMPLE_FMT_FLT, output_.sampleRate, &input,
                                              static_cast<AVSampleFormat>(frame_->format), frame_->sample_rate, 0,
                                              nullptr);
    av_channel_layout_uninit(&input);
    resampler_.reset(context);
    if (allocated < 0)
        fail(allocated);
    if (const int initialised = swr_init(resampler_.get()); initialised < 0)
        fail(initialised);
}

void AudioDecoder::Impl::reposition(std::int64_t from)
{
    int moved = -1;
    if (from > 0)
        moved = av_seek_frame(format_.get(), stream_->index, toTimestamp(from + origin_), AVSEEK_FLAG_BACKWARD);
    landedAtStart_ = moved < 0;
    if (landedAtStart_ && startTimestamp_ != AV_NOPTS_VALUE)
        moved = av_seek_frame(format_.get(), stream_->index, startTimestamp_, AVSEEK_FLAG_BACKWARD);
    if (moved < 0)
        fail(moved);
    avcodec_flush_buffers(codec_.get());
    if (resampler_)
        swr_init(resampler_.get());
    pendingFrames_ = pendingOffset_ = 0;
    positionKnown_ = false;
    landingPacket_ = kUnknownPacket;
    draining_ = false;
}

// Decodes up to the target frame and keeps the rest of its decoded frame.
// False when the reposition landed too late to find the target.
bool AudioDecoder::Impl::discardUntil(std::int64_t target)
{
    if (!decodeNext()) {
        pendingStart_ = nextStart_ = length_;
        return landedAtStart_;
    }
    if (pendingStart_ > target)
        return false;
    while (pendingStart_ + pendingFrames_ <= target) {
        if (!decodeNext()) {
            pendingStart_ = nextStart_;
            pendingFrames_ = pendingOffset_ = 0;
            return true;
        }
    }
    pendingOffset_ = static_cast<int>(target - pendingStart_);
    return true;
}

std::int64_t AudioDecoder::Impl::toFrames(std::int64_t timestamp) const
{
    return av_rescale_q(timestamp, stream_->time_base, AVRational{1, output_.sampleRate});
}

std::int64_t AudioDecoder::Impl::toTimestamp(std::int64_t frames) const
{
    return av_rescale_q(frames, AVRational{1, output_.sampleRate}, stream_->time_base);
}

AudioDecoder::AudioDecoder(const std::filesystem::path& path, DecoderOptions options)
    : impl_(std::make_unique<Impl>(path, std::move(options)))
{
}

AudioDecoder::~AudioDecoder() = default;

const AudioFormat& AudioDecoder::format() const
{
    return impl_->format();
}

std::int64_t AudioDecoder::length() const
{
    return impl_->length();
}

std::int64_t AudioDecoder::position() const
{
    return impl_->position();
}

int AudioDecoder::read(float* destination, int maxFrames)
{
    return impl_->read(destination, maxFrames);
}

void AudioDecoder::seek(std::int64_t frame)
{
    impl_->seek(frame);
}

}  // namespace orvanta
