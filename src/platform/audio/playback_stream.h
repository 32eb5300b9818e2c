#pragma once

#include "platform/audio/audio_decoder.h"
#include "platform/audio/audio_output.h"
#include "platform/audio/loop_region.h"
#include "platform/audio/play_history.h"
#include "platform/audio/spsc_queue.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace orvanta {

// One prepared track on its way to an output. A decoder thread keeps a small
// ring of decoded blocks filled (so memory does not depend on the track's
// length); the output pulls them through render(), which only copies samples
// and applies the volume.
//
// Seeks and loop wraps start a new stamp (seek serial, wrap count); blocks
// decoded for an older stamp are dropped by the output unplayed. The loop
// region's first half second is decoded ahead into a cache, so the output
// wraps from B to A within one callback while the decoder moves on behind A.
//
// The control side (seek, loop region, volume, cursor) belongs to one thread,
// render() to the output's thread.
class PlaybackStream final : public AudioRenderer {
public:
    explicit PlaybackStream(std::unique_ptr<AudioDecoder> decoder);
    ~PlaybackStream() override;
    PlaybackStream(const PlaybackStream&) = delete;
    PlaybackStream& operator=(const PlaybackStream&) = delete;

    const AudioFormat& format() const { return format_; }
    std::int64_t length() const { return length_; }

    // Moves to the frame (clamped to the track); returns when the decoder
    // stands there. Throws AudioError when the file fails or the decoder does
    // not become free within the timeout.
    void seek(std::int64_t frame);
    // Returns when the region is in effect for the next frames rendered.
    void setLoopRegion(const LoopRegion& region);
    void setVolume(float volume);

    struct Cursor {
        std::int64_t position = 0;
        bool ended = false;  // the last frame of the track has been heard
    };
    // Where playback stands after `playedFrames` output frames have been
    // heard. Until audio of the latest seek is heard, that is the seek target.
    Cursor cursor(std::int64_t playedFrames) const;

    int render(float* destination, int frames, Pacing pacing) noexcept override;

private:
    struct Block {
        std::uint64_t stamp = 0;
        std::int64_t start = 0;
        int frames = 0;
        bool endOfStream = false;
        float* samples = nullptr;
    };
    struct LoopCache {
        std::int64_t a = 0;
        std::int64_t end = 0;     // B, or the end of the track
        std::int64_t frames = 0;  // decoded ahead from A
        std::vector<float> samples;
    };
    struct ActiveRegion {
        int slot = -1;
        std::int64_t a = 0;
        std::int64_t end = 0;
        std::int64_t cached = 0;
    };

    // Decoder thread.
    void decodeLoop() noexcept;
    bool prepareLoopCache();
    int fillLoopCache(const LoopRegion& region);
    bool followWrap();
    bool produceBlock();
    Block* blockToFill();
    void startStamp(std::uint64_t stamp);
    int freeCacheSlot() const;
    std::unique_lock<std::timed_mutex> lockDecoder();

    // Output thread.
    void adoptSeek() noexcept;
    void adoptRegion() noexcept;
    bool atLoopEnd() const noexcept;
    void wrap() noexcept;
    int copyFromCache(float* destination, int frames, float volume, std::int64_t outputFrame) noexcept;
    int copyFromRing(float* destination, int frames, float volume, std::int64_t outputFrame, Pacing pacing) noexcept;
    bool takeBlock(Pacing pacing) noexcept;
    void releaseBlock() noexcept;
    bool waitForAudio() noexcept;
    void copy(float* destination, const float* source, int frames, float volume, std::int64_t outputFrame) noexcept;
    void note(PlayHistory::Kind kind, std::int64_t outputFrame) noexcept;

    const AudioFormat format_;
    const std::int64_t length_;
    const std::size_t channels_;

    // Shared by the control side and the decoder thread, under mutex_.
    std::timed_mutex mutex_;
    std::atomic<bool> controlWaiting_{false};
    std::condition_variable_any wake_;
    std::condition_variable_any regionBuilt_;
    std::unique_ptr<AudioDecoder> decoder_;
    std::uint64_t decoderStamp_ = 0;
    // A block the decoder keeps back for the first audio after a seek or wrap: the
    // ring is full of stale audio then, and without a spare the output would play
    // a period of silence before the decoder could start on the new position.
    Block* spare_ = nullptr;
    bool producedForStamp_ = false;
    bool endQueued_ = false;
    bool broken_ = false;
    bool quit_ = false;
    LoopRegion wantedRegion_;
    std::uint64_t wantedRegionVersion_ = 0;
    std::uint64_t builtRegionVersion_ = 0;

    // Control side only.
    std::uint32_t serial_ = 0;
    std::int64_t standing_ = 0;  // where the latest seek put playback

    // Handed between the threads without locks.
    std::unique_ptr<float[]> blockSamples_;
    std::vector<Block> blocks_;
    SpscQueue<Block*> free_;    // output -> decoder
    SpscQueue<Block*> filled_;  // decoder -> output
    std::array<LoopCache, 3> caches_;
    std::atomic<int> activeCache_{-1};  // published by the decoder thread
    std::atomic<int> cacheInUse_{-1};   // announced by the output before it reads a cache
    std::atomic<std::uint64_t> seekRequest_{0};  // serial << 40 | target
    std::atomic<std::uint64_t> wrapStamp_{0};
    std::atomic<std::int64_t> wrapTarget_{0};
    std::atomic<float> volume_{1.0f};
    PlayHistory history_;
    std::mutex audioMutex_;
    std::condition_variable audioReady_;

    // Output thread only.
    std::uint64_t stamp_ = 0;
    std::int64_t position_ = 0;
    std::int64_t stampStart_ = 0;  // where the ring's audio for stamp_ begins
    bool ringConsumed_ = false;
    Block* current_ = nullptr;
    int currentOffset_ = 0;
    ActiveRegion region_;
    bool inCache_ = false;
    bool ended_ = false;
    std::int64_t rendered_ = 0;
    bool noted_ = false;
    PlayHistory::Kind lastKind_ = PlayHistory::Kind::silence;
    std::uint32_t lastSerial_ = 0;
    std::int64_t expectedPosition_ = -1;  // where the last audio stretch would go on

    std::thread decoderThread_;
};

}  // namespace orvanta
