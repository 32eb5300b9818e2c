#include "platform/audio/playback_stream.h"

#include "platform/audio/audio_component.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace orvanta {
namespace {

using namespace std::chrono_literals;

constexpr int kBlockFrames = 1024;
// About three quarters of a second at 44.1 kHz: far more than a callback or a
// decoder hiccup, far less than a track.
constexpr std::size_t kBlockCount = 32;
// Long enough for the decoder to move behind A before the output has played it.
constexpr double kLoopCacheSeconds = 0.5;
// The output's callback must not signal the decoder, so the decoder looks for
// free blocks and loop wraps this often.
constexpr auto kDecoderPoll = 10ms;
// A seek waits this long for the decoder thread to let go of the decoder.
constexpr auto kDecoderTimeout = 30s;
// A waiting output gives up after this and plays silence.
constexpr auto kAudioWaitLimit = 5s;

// A seek request travels as one word: the serial above the target frame.
constexpr int kTargetBits = 40;
constexpr std::uint32_t kSerialMask = (1u << (64 - kTargetBits)) - 1;

std::uint32_t serialOf(std::uint64_t stamp)
{
    return static_cast<std::uint32_t>(stamp >> 32);
}

std::uint64_t firstStamp(std::uint32_t serial)
{
    return static_cast<std::uint64_t>(serial) << 32;
}

}  // namespace

PlaybackStream::PlaybackStream(std::unique_ptr<AudioDecoder> decoder)
    : format_(decoder->format()),
      length_(decoder->length()),
      channels_(static_cast<std::size_t>(format_.channels)),
      decoder_(std::move(decoder)),
      // Not zeroed: the decoder writes each block before the output reads it.
      blockSamples_(std::make_unique_for_overwrite<float[]>(kBlockCount * kBlockFrames * channels_)),
      blocks_(kBlockCount),
      free_(kBlockCount),
      filled_(kBlockCount)
{
    for (std::size_t i = 0; i < kBlockCount; ++i) {
        blocks_[i].samples = blockSamples_.get() + i * kBlockFrames * channels_;
        free_.push(&blocks_[i]);
    }
    free_.pop(spare_);
    standing_ = decoder_->position();
    decoderThread_ = std::thread([this] { decodeLoop(); });
}

PlaybackStream::~PlaybackStream()
{
    {
        const std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    decoderThread_.join();
}

// The decoder thread takes the lock again right after each block; without the
// flag a seek could wait behind a whole refill of the ring.
std::unique_lock<std::timed_mutex> PlaybackStream::lockDecoder()
{
    controlWaiting_.store(true);
    std::unique_lock lock(mutex_, kDecoderTimeout);
    controlWaiting_.store(false);
    if (!lock.owns_lock())
        throw AudioError("Timed out waiting for the decoder");
    return lock;
}

void PlaybackStream::seek(std::int64_t frame)
{
    auto lock = lockDecoder();
    try {
        decoder_->seek(frame);
    } catch (const std::exception&) {
        broken_ = true;  // where the decoder stands is unknown now: end the track
        throw;
    }
    serial_ = (serial_ + 1) & kSerialMask;
    startStamp(firstStamp(serial_));
    broken_ = false;
    standing_ = decoder_->position();
    seekRequest_.store((static_cast<std::uint64_t>(serial_) << kTargetBits) | static_cast<std::uint64_t>(standing_),
                       std::memory_order_release);
    lock.unlock();
    wake_.notify_one();
}

void PlaybackStream::setLoopRegion(const LoopRegion& region)
{
    auto lock = lockDecoder();
    if (region == wantedRegion_)
        return;
    wantedRegion_ = region;
    const std::uint64_t version = ++wantedRegionVersion_;
    wake_.notify_one();
    if (!regionBuilt_.wait_for(lock, kDecoderTimeout, [&] { return builtRegionVersion_ >= version; }))
        throw AudioError("Timed out preparing the loop");
}

void PlaybackStream::setVolume(float volume)
{
    volume_.store(volume, std::memory_order_relaxed);
}

PlaybackStream::Cursor PlaybackStream::cursor(std::int64_t playedFrames) const
{
    const auto entry = history_.at(playedFrames);
    if (!entry || entry->serial != serial_)
        return {standing_, false};
    switch (entry->kind) {
    case PlayHistory::Kind::audio:
        return {entry->position + (playedFrames - entry->outputFrame), false};
    case PlayHistory::Kind::silence:
        return {entry->position, false};
    case PlayHistory::Kind::end:
        return {entry->position, true};
    }
    return {standing_, false};
}

// ---- decoder thread ----

void PlaybackStream::decodeLoop() noexcept
{
    std::unique_lock lock(mutex_);
    while (!quit_) {
        if (controlWaiting_.load())
            wake_.wait_for(lock, kDecoderPoll, [this] { return !controlWaiting_.load() || quit_; });
        bool worked = prepareLoopCache();
        try {
            worked = followWrap() || worked;
        } catch (const std::exception&) {
            broken_ = true;  // the file failed underneath: the track ends here
        }
        const bool produced = produceBlock();
        if (produced) {
            lock.unlock();
            { const std::lock_guard audioLock(audioMutex_); }
            audioReady_.notify_all();
            lock.lock();
        } else if (!worked) {
            wake_.wait_for(lock, kDecoderPoll);
        }
    }
}

// With three caches one is always free: the output reads at most one, and at
// most one other is published.
int PlaybackStream::freeCacheSlot() const
{
    const int active = activeCache_.load(std::memory_order_seq_cst);
    const int inUse = cacheInUse_.load(std::memory_order_seq_cst);
    int slot = 0;
    while (slot == active || slot == inUse)
        ++slot;
    return slot;
}

bool PlaybackStream::prepareLoopCache()
{
    if (builtRegionVersion_ == wantedRegionVersion_)
        return false;
    int published = -1;
    try {
        published = fillLoopCache(wantedRegion_);
    } catch (const std::exception&) {
        broken_ = true;  // the file failed underneath: the track ends here
    }
    activeCache_.store(published, std::memory_order_seq_cst);
    builtRegionVersion_ = wantedRegionVersion_;
    regionBuilt_.notify_all();
    return true;
}

// Decodes the start of the region into a free cache and returns its number;
// -1 when the region does not loop.
int PlaybackStream::fillLoopCache(const LoopRegion& region)
{
    const std::int64_t end = std::min(region.b, length_);
    if (!region.enabled || region.a < 0 || region.a >= end)
        return -1;
    const int slot = freeCacheSlot();
    LoopCache& cache = caches_[static_cast<std::size_t>(slot)];
    // Only tracks that loop pay for the caches.
    const auto capacity = static_cast<std::int64_t>(kLoopCacheSeconds * format_.sampleRate);
    cache.samples.resize(static_cast<std::size_t>(capacity) * channels_);
    const std::int64_t resume = decoder_->position();
    decoder_->seek(region.a);
    const std::int64_t wanted = std::min(capacity, end - region.a);
    std::int64_t got = 0;
    while (got < wanted) {
        const int read = decoder_->read(cache.samples.data() + got * static_cast<std::int64_t>(channels_),
                                        static_cast<int>(wanted - got));
        if (read == 0)
            break;
        got += read;
    }
    decoder_->seek(resume);
    cache.a = region.a;
    cache.end = end;
    cache.frames = got;
    return got > 0 ? slot : -1;
}

// The output has wrapped to A and plays the cache; the ring must go on where
// the cache stops.
bool PlaybackStream::followWrap()
{
    const std::uint64_t wrap = wrapStamp_.load(std::memory_order_acquire);
    if (serialOf(wrap) != serialOf(decoderStamp_) || wrap <= decoderStamp_)
        return false;
    decoder_->seek(wrapTarget_.load(std::memory_order_relaxed));
    startStamp(wrap);
    return true;
}

void PlaybackStream::startStamp(std::uint64_t stamp)
{
    decoderStamp_ = stamp;
    producedForStamp_ = false;
    endQueued_ = false;
}

// The spare goes to the first block of a stamp; otherwise the spare is restored
// first and a free block is filled.
PlaybackStream::Block* PlaybackStream::blockToFill()
{
    Block* block = nullptr;
    if (!producedForStamp_ && spare_ != nullptr) {
        std::swap(block, spare_);
        return block;
    }
    if (spare_ == nullptr)
        free_.pop(spare_);
    return free_.pop(block) ? block : nullptr;
}

bool PlaybackStream::produceBlock()
{
    Block* block = endQueued_ ? nullptr : blockToFill();
    if (block == nullptr)
        return false;
    producedForStamp_ = true;
    block->stamp = decoderStamp_;
    block->start = decoder_->position();
    try {
        block->frames = broken_ ? 0 : decoder_->read(block->samples, kBlockFrames);
    } catch (const std::exception&) {
        broken_ = true;
        block->frames = 0;
    }
    block->endOfStream = block->frames == 0;
    endQueued_ = block->endOfStream;
    filled_.push(block);
    return true;
}

// ---- output thread ----

int PlaybackStream::render(float* destination, int frames, Pacing pacing) noexcept
{
    adoptSeek();
    if (!inCache_)
        adoptRegion();
    const float volume = volume_.load(std::memory_order_relaxed);
    int done = 0;
    while (done < frames && !ended_) {
        if (atLoopEnd()) {
            wrap();
            continue;
        }
        float* out = destination + static_cast<std::size_t>(done) * channels_;
        const std::int64_t outputFrame = rendered_ + done;
        const int copied = inCache_ ? copyFromCache(out, frames - done, volume, outputFrame)
                                    : copyFromRing(out, frames - done, volume, outputFrame, pacing);
        if (copied == 0)
            break;
        done += copied;
    }
    if (done < frames) {
        note(ended_ ? PlayHistory::Kind::end : PlayHistory::Kind::silence, rendered_ + done);
        std::memset(destination + static_cast<std::size_t>(done) * channels_, 0,
                    static_cast<std::size_t>(frames - done) * channels_ * sizeof(float));
    }
    rendered_ += frames;
    return done;
}

void PlaybackStream::adoptSeek() noexcept
{
    const std::uint64_t request = seekRequest_.load(std::memory_order_acquire);
    const auto serial = static_cast<std::uint32_t>(request >> kTargetBits);
    if (serial == serialOf(stamp_))
        return;
    releaseBlock();
    stamp_ = firstStamp(serial);
    position_ = static_cast<std::int64_t>(request & ((std::uint64_t{1} << kTargetBits) - 1));
    stampStart_ = position_;
    ringConsumed_ = false;
    inCache_ = false;
    ended_ = false;
    adoptRegion();
}

// Takes the region the decoder published last. The announcement in
// cacheInUse_ is checked against activeCache_ again, so the decoder can never
// refill a cache between our reading its number and our using it.
void PlaybackStream::adoptRegion() noexcept
{
    int slot = activeCache_.load(std::memory_order_seq_cst);
    while (true) {
        cacheInUse_.store(slot, std::memory_order_seq_cst);
        const int confirmed = activeCache_.load(std::memory_order_seq_cst);
        if (confirmed == slot)
            break;
        slot = confirmed;
    }
    if (slot < 0) {
        region_ = ActiveRegion{};
        return;
    }
    const LoopCache& cache = caches_[static_cast<std::size_t>(slot)];
    region_ = ActiveRegion{slot, cache.a, cache.end, cache.frames};
}

bool PlaybackStream::atLoopEnd() const noexcept
{
    return region_.slot >= 0 && position_ == region_.end;
}

void PlaybackStream::wrap() noexcept
{
    const std::int64_t resume = region_.a + region_.cached;
    if (ringConsumed_ || resume != stampStart_) {
        releaseBlock();
        ++stamp_;
        wrapTarget_.store(resume, std::memory_order_relaxed);
        wrapStamp_.store(stamp_, std::memory_order_release);
        stampStart_ = resume;
        ringConsumed_ = false;
    }
    position_ = region_.a;
    inCache_ = true;
}

int PlaybackStream::copyFromCache(float* destination, int frames, float volume, std::int64_t outputFrame) noexcept
{
    const LoopCache& cache = caches_[static_cast<std::size_t>(region_.slot)];
    const std::int64_t offset = position_ - region_.a;
    const int count = static_cast<int>(std::min<std::int64_t>(frames, region_.cached - offset));
    copy(destination, cache.samples.data() + offset * static_cast<std::int64_t>(channels_), count, volume,
         outputFrame);
    if (position_ == region_.a + region_.cached) {
        inCache_ = false;
        adoptRegion();
    }
    return count;
}

int PlaybackStream::copyFromRing(float* destination, int frames, float volume, std::int64_t outputFrame,
                                 Pacing pacing) noexcept
{
    if (current_ == nullptr && !takeBlock(pacing))
        return 0;
    if (current_->endOfStream) {
        releaseBlock();
        if (region_.slot >= 0 && position_ > region_.a && position_ < region_.end) {
            // The file broke off inside the loop: loop from there.
            region_.end = position_;
            region_.cached = std::min(region_.cached, region_.end - region_.a);
            wrap();
            return copyFromCache(destination, frames, volume, outputFrame);
        }
        ended_ = true;
        return 0;
    }
    std::int64_t count = std::min(frames, current_->frames - currentOffset_);
    if (region_.slot >= 0 && position_ < region_.end)
        count = std::min(count, region_.end - position_);
    copy(destination, current_->samples + static_cast<std::size_t>(currentOffset_) * channels_,
         static_cast<int>(count), volume, outputFrame);
    ringConsumed_ = true;
    currentOffset_ += static_cast<int>(count);
    if (currentOffset_ == current_->frames)
        releaseBlock();
    return static_cast<int>(count);
}

bool PlaybackStream::takeBlock(Pacing pacing) noexcept
{
    while (true) {
        Block* block = nullptr;
        if (!filled_.pop(block)) {
            if (pacing == Pacing::waitForAudio && waitForAudio())
                continue;
            return false;
        }
        if (serialOf(block->stamp) > serialOf(stamp_))
            adoptSeek();  // decoded for a seek this callback has not picked up yet
        if (block->stamp == stamp_) {
            current_ = block;
            currentOffset_ = 0;
            position_ = block->start;
            return true;
        }
        free_.push(block);
    }
}

void PlaybackStream::releaseBlock() noexcept
{
    if (current_ != nullptr)
        free_.push(current_);
    current_ = nullptr;
}

bool PlaybackStream::waitForAudio() noexcept
{
    wake_.notify_one();
    std::unique_lock lock(audioMutex_);
    return audioReady_.wait_for(lock, kAudioWaitLimit, [this] { return !filled_.empty(); });
}

void PlaybackStream::copy(float* destination, const float* source, int frames, float volume,
                          std::int64_t outputFrame) noexcept
{
    note(PlayHistory::Kind::audio, outputFrame);
    const std::size_t samples = static_cast<std::size_t>(frames) * channels_;
    for (std::size_t i = 0; i < samples; ++i)
        destination[i] = source[i] * volume;
    position_ += frames;
    expectedPosition_ = position_;
}

// Starts a new history entry wherever the output stops continuing the last one.
void PlaybackStream::note(PlayHistory::Kind kind, std::int64_t outputFrame) noexcept
{
    const std::uint32_t serial = serialOf(stamp_);
    const bool continues = noted_ && kind == lastKind_ && serial == lastSerial_ &&
                           (kind != PlayHistory::Kind::audio || position_ == expectedPosition_);
    if (continues)
        return;
    history_.append({outputFrame, position_, serial, kind});
    lastKind_ = kind;
    lastSerial_ = serial;
    noted_ = true;
}

}  // namespace orvanta
