#include "platform/audio/playback_stream.h"

#include "platform/audio/audio_component.h"
#include "platform/audio/tempo_stage.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <numbers>

namespace orvanta {
namespace {

using namespace std::chrono_literals;

constexpr int kBlockFrames = 1024;
// About three quarters of a second at 44.1 kHz: far more than a callback or a
// decoder hiccup, far less than a track.
constexpr std::size_t kBlockCount = 32;
// While the output runs, a change keeps this much of the queued audio besides
// the block it plays: time for the decoder to seek and finish the first new
// block before the output gets there (23 ms at 44.1 kHz), and to prime the
// stretcher too where one is involved (46 ms; priming takes 10 to 25 ms here).
constexpr std::int64_t kChangeLeadFrames = kBlockFrames;
constexpr std::int64_t kStretchedChangeLeadFrames = 2 * kBlockFrames;
// Stretched audio meets other audio in a crossfade of 10 ms.
constexpr int kCrossfadesPerSecond = 100;
// The output's callback must not signal the decoder, so the decoder sleeps
// while the output plays this share of the audio queued, then refills: half
// leaves the output as much again to play while the decoder catches up.
constexpr double kRefillAfterShare = 0.5;
// An output that was held up catches up in a burst, faster than real time: the
// decoder looks at least this often.
constexpr auto kLongestRefillWait = 100ms;
// Stale blocks queued (after a seek or a change) are freed by the output's next
// callback, while it plays the first new block: the decoder looks again this soon.
constexpr auto kStaleQueueWait = 5ms;
// How long the decoder lets a control call that waits for the lock go first.
constexpr auto kControlYield = 10ms;
// A control call waits this long for the decoder thread.
constexpr auto kDecoderTimeout = 30s;
// A waiting output gives up after this and plays silence.
constexpr auto kAudioWaitLimit = 5s;
// Track positions closer than this (in frames) continue each other.
constexpr double kSamePlace = 1e-3;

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

PlaybackStream::PlaybackStream(std::unique_ptr<AudioDecoder> decoder, const TempoSetting& tempo)
    : format_(decoder->format()),
      length_(decoder->length()),
      channels_(static_cast<std::size_t>(format_.channels)),
      decoder_(std::move(decoder)),
      reader_(*decoder_),
      gapSource_(format_.sampleRate, format_.channels),
      input_(static_cast<std::size_t>(kBlockFrames) * channels_),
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
    producedEnd_ = static_cast<double>(standing_);
    tempo_ = wantedTempo_ = tempo.normalized();
    if (!tempo_.neutral())
        reposition(producedEnd_);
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
// flag a control call could wait behind a whole refill of the ring.
std::unique_lock<std::timed_mutex> PlaybackStream::lockDecoder()
{
    controlWaiting_.store(true);
    std::unique_lock lock(mutex_, kDecoderTimeout);
    controlWaiting_.store(false);
    if (!lock.owns_lock())
        throw AudioError("Timed out waiting for the decoder");
    return lock;
}

void PlaybackStream::waitForDecoder(std::unique_lock<std::timed_mutex>& lock)
{
    const std::uint64_t version = ++wantedVersion_;
    wake_.notify_one();
    if (!applied_.wait_for(lock, kDecoderTimeout, [&] { return appliedVersion_ >= version; }))
        throw AudioError("Timed out waiting for the decoder");
}

void PlaybackStream::seek(std::int64_t frame, Start start)
{
    auto lock = lockDecoder();
    const std::int64_t target = std::clamp<std::int64_t>(frame, 0, length_);
    tempoAtWrap_.reset();
    gapSource_.clear();
    try {
        reposition(static_cast<double>(target));
    } catch (const std::exception&) {
        broken_ = true;  // where the decoder stands is unknown now: end the track
        throw;
    }
    serial_ = (serial_ + 1) & kSerialMask;
    startStamp(firstStamp(serial_));
    queued_.clear();
    pendingCut_.reset();
    broken_ = false;
    standing_ = target;
    producedEnd_ = static_cast<double>(target);
    nextWrapped_ = false;
    if (start == Start::afterCountIn)
        planGap(false, true, static_cast<double>(target));
    seekRequest_.store((static_cast<std::uint64_t>(serial_) << kTargetBits) | static_cast<std::uint64_t>(standing_),
                       std::memory_order_release);
    lock.unlock();
    wake_.notify_one();
}

bool PlaybackStream::setLoopRegion(const LoopRegion& region)
{
    auto lock = lockDecoder();
    if (region != wantedRegion_) {
        wantedRegion_ = region;
        waitForDecoder(lock);
    }
    return regionLoops_;
}

void PlaybackStream::setTempo(const TempoSetting& tempo)
{
    auto lock = lockDecoder();
    const TempoSetting wanted = tempo.normalized();
    if (wanted == wantedTempo_ && !tempoAtWrap_)
        return;
    wantedTempo_ = wanted;
    tempoAtWrap_.reset();
    waitForDecoder(lock);
}

void PlaybackStream::setTempoAtNextWrap(const TempoSetting& tempo)
{
    auto lock = lockDecoder();
    tempoAtWrap_ = tempo.normalized();
    wake_.notify_one();
}

void PlaybackStream::setPassGaps(const PassGaps& gaps)
{
    auto lock = lockDecoder();
    gaps_ = gaps.normalized();
}

void PlaybackStream::pauseAtNextWrap(bool on)
{
    pauseAtWrap_.store(on);
}

void PlaybackStream::setRunning(bool running)
{
    // Under the lock: a decoder that saw the output standing waits for this.
    auto lock = lockDecoder();
    running_.store(running);
    lock.unlock();
    wake_.notify_one();
}

void PlaybackStream::setVolume(float volume)
{
    volume_.store(volume, std::memory_order_relaxed);
}

PlaybackStream::Cursor PlaybackStream::cursor(std::int64_t playedFrames) const
{
    const auto entry = history_.at(playedFrames);
    if (!entry)
        return {standing_, false, 0};
    if (entry->serial != serial_)
        return {standing_, false, entry->wraps};
    const auto at = [](double position) { return static_cast<std::int64_t>(std::floor(position + kSamePlace)); };
    switch (entry->kind) {
    case PlayHistory::Kind::audio:
        return {at(entry->position + static_cast<double>(playedFrames - entry->outputFrame) * entry->step), false,
                entry->wraps, entry->gap};
    case PlayHistory::Kind::silence:
        return {at(entry->position), false, entry->wraps};
    case PlayHistory::Kind::end:
        return {at(entry->position), true, entry->wraps};
    case PlayHistory::Kind::parked:
        return {at(entry->position), false, entry->wraps, PassGap::none, true};
    }
    return {standing_, false, entry->wraps};
}

std::vector<PlaybackStream::Heard> PlaybackStream::heardBetween(std::int64_t after, std::int64_t playedFrames) const
{
    std::vector<Heard> heard;
    for (const PlayHistory::Entry& entry : history_.between(after, playedFrames))
        heard.push_back({entry.wraps, entry.serial == serial_ ? entry.gap : PassGap::none});
    return heard;
}

// ---- decoder thread ----

void PlaybackStream::decodeLoop() noexcept
{
    std::unique_lock lock(mutex_);
    while (!quit_) {
        if (controlWaiting_.load())
            wake_.wait_for(lock, kControlYield, [this] { return !controlWaiting_.load() || quit_; });
        const bool worked = applyChanges();
        const bool produced = produceBlock();
        if (produced) {
            lock.unlock();
            { const std::lock_guard audioLock(audioMutex_); }
            audioReady_.notify_all();
            lock.lock();
        } else if (!worked) {
            waitForRoom(lock);
        }
    }
}

// Nothing to make until the output frees blocks, and it cannot say when it
// does: the wait is computed from the frames actually queued (blocks may be
// short, at a loop's end), so the output never runs dry in the meantime. A
// control call, a start of the output and a starving offline output wake the
// decoder early; with the end queued or the output standing only they do.
void PlaybackStream::waitForRoom(std::unique_lock<std::timed_mutex>& lock)
{
    if (endQueued_ || !running_.load()) {
        wake_.wait(lock);
        return;
    }
    std::int64_t live = 0;
    std::size_t liveBlocks = 0;
    for (const Queued& queued : queued_) {
        if (isLive(queued)) {
            live += queued.frames;
            ++liveBlocks;
        }
    }
    // Besides the live blocks, the spare and the one the output plays: the others
    // in the ring are stale.
    if (liveBlocks + 2 < kBlockCount) {
        wake_.wait_for(lock, kStaleQueueWait);
        return;
    }
    const auto playing = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(kRefillAfterShare * static_cast<double>(live) / format_.sampleRate));
    wake_.wait_for(lock, std::min<std::chrono::steady_clock::duration>(playing, kLongestRefillWait));
}

bool PlaybackStream::applyChanges()
{
    if (appliedVersion_ == wantedVersion_)
        return false;
    try {
        const bool regionChanged = region_ != wantedRegion_;
        region_ = wantedRegion_;
        regionLoops_ = reader_.setRegion(region_);
        const bool tempoChanged = tempo_ != wantedTempo_;
        tempo_ = wantedTempo_;
        if (tempoChanged || (regionChanged && queueOutlivesRegion()))
            switchOver();
    } catch (const std::exception&) {
        broken_ = true;  // the file failed underneath: the track ends here
        regionLoops_ = false;
    }
    appliedVersion_ = wantedVersion_;
    applied_.notify_all();
    return true;
}

// Whether audio already made for the old region would be wrong under the new
// one: a wrap, or audio past the new end that the output reaches from before
// it (from beyond B playback goes on to the end). Stretched audio is always
// made again: the stretcher holds input the queue does not show yet.
bool PlaybackStream::queueOutlivesRegion() const
{
    if (stretching())
        return true;
    const auto end = static_cast<double>(reader_.regionEnd());
    std::optional<bool> comesFromBefore;
    for (const Queued& queued : queued_) {
        if (!isLive(queued))
            continue;
        if (queued.wrapped)
            return true;
        if (queued.gap)
            continue;  // the track stands still there
        if (!comesFromBefore)
            comesFromBefore = queued.start < end;
        if (reader_.loops() && *comesFromBefore && queued.start + queued.frames > end)
            return true;
    }
    return false;
}

bool PlaybackStream::isLive(const Queued& queued) const
{
    return queued.sequence > taken_.load() &&
           !(queued.stamp < decoderStamp_ && queued.sequence >= cutSequence_.load(std::memory_order_relaxed));
}

// The first queued block the output has not taken, past the lead it is about to
// play; none when the queue is shorter. The cut keeps the block's first 10 ms,
// which the output will drop unplayed and the decoder may then fill anew.
std::optional<PlaybackStream::Cut> PlaybackStream::pickCut() const
{
    const bool stretched = stretching() || !tempo_.neutral();
    const std::int64_t lead = !running_.load() ? 0 : stretched ? kStretchedChangeLeadFrames : kChangeLeadFrames;
    std::int64_t ahead = 0;
    for (const Queued& queued : queued_) {
        if (!isLive(queued))
            continue;
        // A gap goes on as planned: a change takes effect after it.
        if (ahead < lead || queued.gap) {
            ahead += queued.frames;
            continue;
        }
        const int frames = std::min(queued.frames, format_.sampleRate / kCrossfadesPerSecond);
        return Cut{queued.sequence, queued.start, queued.wrapped, stretching(),
                   std::vector<float>(queued.samples, queued.samples + static_cast<std::size_t>(frames) * channels_)};
    }
    return std::nullopt;
}

// Replaces the queued audio from a cut on with audio of the current region and
// tempo. A cut the output has not reached yet stays where it is.
void PlaybackStream::switchOver()
{
    const bool cutPending = pendingCut_ && taken_.load() < firstSequenceOfStamp_;
    std::optional<Cut> cut = cutPending ? std::move(pendingCut_) : pickCut();
    // Without a cut nothing queued is replaced: the new audio follows the queue,
    // fading over what the old chain would have made next.
    const double start = cut ? cut->start : producedEnd_;
    if (cut)
        gapSource_.clear();  // a gap in the replaced audio comes again at its wrap
    const bool stretchedBefore = cut ? cut->stretched : stretching();
    std::vector<float> replaced = cut ? cut->replaced : continuation();
    reposition(start);
    fadeFrom_.clear();
    if (stretchedBefore || stretching())
        fadeFrom_ = std::move(replaced);
    producedEnd_ = start;
    nextWrapped_ = cut && cut->wrapped;
    cutSequence_.store(cut ? cut->sequence : nextSequence_, std::memory_order_relaxed);
    pendingCut_ = std::move(cut);
    startStamp(decoderStamp_ + 1);
    latestStamp_.store(decoderStamp_, std::memory_order_release);
}

// The next 10 ms the chain would make as it stands, taken from it unqueued.
std::vector<float> PlaybackStream::continuation()
{
    const int wanted = format_.sampleRate / kCrossfadesPerSecond;
    std::vector<float> frames(static_cast<std::size_t>(wanted) * channels_);
    int got = 0;
    if (!stretching()) {
        bool wrapped = false;
        got = reader_.read(frames.data(), wanted, wrapped);
    }
    while (stretching() && got < wanted) {
        if (const int ready = stage_->available())
            got += stage_->pull(frames.data() + static_cast<std::size_t>(got) * channels_, std::min(ready, wanted - got));
        else if (!stage_->drained())
            feedStage();
        else
            break;
    }
    frames.resize(static_cast<std::size_t>(got) * channels_);
    return frames;
}

// Puts the reader (and, when stretching, the primed stage) at the track
// position; the blocks' bookkeeping is the caller's.
void PlaybackStream::reposition(double start)
{
    const auto frame = std::clamp<std::int64_t>(std::llround(start), 0, length_);
    finishingPass_ = false;
    stageInUse_ = !tempo_.neutral();
    if (!stageInUse_) {
        reader_.seek(frame);
        return;
    }
    if (!stage_)
        stage_ = std::make_unique<TempoStage>(format_);
    stage_->setTempo(tempo_);
    const int leadIn = stage_->leadInFrames();
    leadIn_.resize(static_cast<std::size_t>(leadIn) * channels_);
    const int got = reader_.seekWithLeadIn(frame, leadIn_.data(), leadIn);
    stage_->restart(leadIn_.data(), got);
}

void PlaybackStream::startStamp(std::uint64_t stamp)
{
    decoderStamp_ = stamp;
    firstSequenceOfStamp_ = nextSequence_;
    producedForStamp_ = false;
    endQueued_ = false;
    latestStamp_.store(stamp, std::memory_order_release);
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
    const bool firstOfStamp = !producedForStamp_;
    producedForStamp_ = true;
    block->stamp = decoderStamp_;
    block->sequence = nextSequence_++;
    block->start = producedEnd_;
    block->step = 1;
    block->wrapped = false;
    block->gap = PassGap::none;
    try {
        if (!broken_ && tempoAtWrap_ && !stretching() && reader_.atWrap())
            applyTempoAtWrap();
        if (!broken_ && gapsAtWrap() && !gapSource_.active() && atPassStart(firstOfStamp))
            planGap(gaps_.restSeconds > 0, gaps_.countInEveryPass, static_cast<double>(reader_.regionStart()));
        block->frames = broken_                  ? 0
                        : gapSource_.active()    ? fillGap(*block)
                        : stretching()           ? fillStretched(*block)
                                                 : fillDirect(*block);
    } catch (const std::exception&) {
        broken_ = true;  // the file failed underneath: the track ends here
        block->frames = 0;
    }
    block->endOfStream = block->frames == 0;
    if (!block->endOfStream) {
        const bool jumped = std::abs(block->start - producedEnd_) > kSamePlace;
        block->wrapped = firstOfStamp ? nextWrapped_ || block->wrapped : jumped;
        if (firstOfStamp)
            crossfade(*block);
        producedEnd_ = block->start + block->frames * block->step;
    }
    endQueued_ = block->endOfStream;
    remember(*block);
    filled_.push(block);
    return true;
}

int PlaybackStream::fillDirect(Block& block)
{
    bool wrapped = false;
    const int frames = reader_.read(block.samples, kBlockFrames, wrapped);
    block.start = static_cast<double>(reader_.position() - frames);
    block.wrapped = wrapped;
    return frames;
}

// One block of the stage's output, never across a jump in the track.
int PlaybackStream::fillStretched(Block& block)
{
    int got = 0;
    TrackSpan first;
    while (got < kBlockFrames) {
        const int ready = stage_->available();
        if (ready > 0) {
            const TrackSpan span = stage_->next();
            if (got > 0 && (span.step != first.step || std::abs(first.at(got) - span.start) > kSamePlace))
                break;
            if (got == 0)
                first = span;
            got += stage_->pull(block.samples + static_cast<std::size_t>(got) * channels_,
                                std::min(ready, kBlockFrames - got));
        } else if (!stage_->drained()) {
            feedStage();
        } else if (finishingPass_) {
            applyTempoAtWrap();
            if (!stretching())
                break;
        } else {
            break;  // the end of the track
        }
    }
    if (got == 0 && !stretching())
        return fillDirect(block);  // the pass ended and the next one is not stretched
    block.start = first.start;
    block.step = first.step;
    return got;
}

void PlaybackStream::feedStage()
{
    if (tempoAtWrap_ && reader_.atWrap()) {
        // The pass comes out whole at the tempo it had; the next one starts anew.
        stage_->finish();
        finishingPass_ = true;
        return;
    }
    bool wrapped = false;
    const int frames = reader_.read(input_.data(), kBlockFrames, wrapped);
    if (frames == 0) {
        stage_->finish();
        return;
    }
    stage_->push(input_.data(), frames, {static_cast<double>(reader_.position() - frames), 1.0});
}

// Whether the next block starts a pass (the turn from B back to A). A tempo
// that waits for the wrap is in force when it says so.
bool PlaybackStream::atPassStart(bool firstOfStamp)
{
    if (firstOfStamp)
        return nextWrapped_;
    if (!stretching())
        return reader_.atWrap();
    while (stage_->available() == 0 && !stage_->drained())
        feedStage();
    if (stage_->available() > 0)
        return std::abs(stage_->next().start - producedEnd_) > kSamePlace;
    if (!finishingPass_)
        return false;  // the end of the track
    applyTempoAtWrap();
    return true;
}

bool PlaybackStream::gapsAtWrap() const
{
    return gaps_.restSeconds > 0 || (gaps_.countInEveryPass && gaps_.countInClicks > 0);
}

// A rest, then a count-in whose clicks follow the recording's beat at the
// speed it plays. The reader makes the turn to A now, so the pass after the
// gap continues it without another wrap.
void PlaybackStream::planGap(bool rest, bool countIn, double place)
{
    const std::int64_t restFrames = rest ? std::llround(gaps_.restSeconds * format_.sampleRate) : 0;
    const int clicks = countIn ? gaps_.countInClicks : 0;
    const double beatFrames = 60.0 * format_.sampleRate / (gaps_.countInBpm * tempo_.speed);
    gapSource_.start(restFrames, clicks, beatFrames);
    gapPlace_ = place;
    if (!stretching() && reader_.atWrap())
        reader_.seek(reader_.regionStart());
}

int PlaybackStream::fillGap(Block& block)
{
    block.gap = gapSource_.current();
    block.start = gapPlace_;
    block.step = 0;
    return gapSource_.fill(block.samples, kBlockFrames);
}

// At the wrap: the next pass starts at A with the tempo asked for.
void PlaybackStream::applyTempoAtWrap()
{
    tempo_ = *tempoAtWrap_;
    wantedTempo_ = tempo_;
    tempoAtWrap_.reset();
    finishingPass_ = false;
    if (tempo_.neutral()) {
        stageInUse_ = false;  // the reader wraps with its next read
        return;
    }
    reposition(static_cast<double>(reader_.regionStart()));
}

// The first block after a change fades in over the audio it replaces, where
// stretched audio is involved: two stretchers never meet in phase.
void PlaybackStream::crossfade(Block& block)
{
    if (block.gap != PassGap::none) {
        fadeFrom_.clear();  // a gap starts from silence
        return;
    }
    const auto frames = static_cast<int>(std::min<std::size_t>(fadeFrom_.size() / channels_,
                                                               static_cast<std::size_t>(block.frames)));
    for (int i = 0; i < frames; ++i) {
        const double rising = 0.5 - 0.5 * std::cos(std::numbers::pi * (i + 0.5) / frames);
        for (std::size_t c = 0; c < channels_; ++c) {
            const std::size_t at = static_cast<std::size_t>(i) * channels_ + c;
            block.samples[at] = static_cast<float>(block.samples[at] * rising + fadeFrom_[at] * (1.0 - rising));
        }
    }
    fadeFrom_.clear();
}

void PlaybackStream::remember(const Block& block)
{
    const std::uint64_t taken = taken_.load();
    while (!queued_.empty() && (queued_.front().sequence <= taken || queued_.size() >= 2 * kBlockCount))
        queued_.pop_front();
    queued_.push_back({block.stamp, block.sequence, block.start, block.frames, block.wrapped,
                       block.gap != PassGap::none, block.samples});
}

// ---- output thread ----

int PlaybackStream::render(float* destination, int frames, Pacing pacing) noexcept
{
    adoptSeek();
    const float volume = volume_.load(std::memory_order_relaxed);
    int done = 0;
    while (done < frames && !ended_ && !parked_) {
        const int copied = copyFromRing(destination + static_cast<std::size_t>(done) * channels_, frames - done,
                                        volume, rendered_ + done, pacing);
        if (copied == 0)
            break;
        done += copied;
    }
    if (done < frames) {
        note(ended_ ? PlayHistory::Kind::end : parked_ ? PlayHistory::Kind::parked : PlayHistory::Kind::silence,
             rendered_ + done);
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
    position_ = static_cast<double>(request & ((std::uint64_t{1} << kTargetBits) - 1));
    step_ = 1;
    ended_ = false;
    parked_ = false;
    gap_ = PassGap::none;
}

int PlaybackStream::copyFromRing(float* destination, int frames, float volume, std::int64_t outputFrame,
                                 Pacing pacing) noexcept
{
    if (current_ == nullptr && !takeBlock(pacing))
        return 0;
    if (current_->endOfStream) {
        releaseBlock();
        ended_ = true;
        return 0;
    }
    const int count = std::min(frames, current_->frames - currentOffset_);
    copy(destination, current_->samples + static_cast<std::size_t>(currentOffset_) * channels_, count, volume,
         outputFrame);
    currentOffset_ += count;
    if (currentOffset_ == current_->frames)
        releaseBlock();
    return count;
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
        if (isStale(*block)) {
            free_.push(block);
            continue;
        }
        stamp_ = block->stamp;
        if (block->wrapped)
            ++wraps_;
        if (block->wrapped && pauseAtWrap_.exchange(false)) {
            // The pass has ended at B: the output waits at A for the pause.
            position_ = block->start;
            gap_ = PassGap::none;
            free_.push(block);
            parked_ = true;
            return false;
        }
        gap_ = block->gap;
        current_ = block;
        currentOffset_ = 0;
        position_ = block->start;
        step_ = block->step;
        taken_.store(block->sequence);
        return true;
    }
}

// Decoded for an older seek, or replaced by a change.
bool PlaybackStream::isStale(const Block& block) const noexcept
{
    if (serialOf(block.stamp) != serialOf(stamp_) || block.stamp < stamp_)
        return true;
    const std::uint64_t latest = latestStamp_.load(std::memory_order_acquire);
    return block.stamp < latest && block.sequence >= cutSequence_.load(std::memory_order_relaxed);
}

void PlaybackStream::releaseBlock() noexcept
{
    if (current_ != nullptr)
        free_.push(current_);
    current_ = nullptr;
}

// Only an offline output waits, so it may take the decoder's lock: that way
// the wake-up cannot fall between the decoder's look at the queue and its wait.
bool PlaybackStream::waitForAudio() noexcept
{
    { const std::lock_guard decoderLock(mutex_); }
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
    position_ += frames * step_;
    expectedPosition_ = position_;
    expectedStep_ = step_;
}

// Starts a new history entry wherever the output stops continuing the last one.
void PlaybackStream::note(PlayHistory::Kind kind, std::int64_t outputFrame) noexcept
{
    const std::uint32_t serial = serialOf(stamp_);
    const PassGap gap = kind == PlayHistory::Kind::audio ? gap_ : PassGap::none;
    const bool continues = noted_ && kind == lastKind_ && serial == lastSerial_ && wraps_ == lastWraps_ &&
                           gap == lastGap_ &&
                           (kind != PlayHistory::Kind::audio ||
                            (std::abs(position_ - expectedPosition_) < kSamePlace && step_ == expectedStep_));
    if (continues)
        return;
    history_.append({outputFrame, position_, step_, serial, kind, wraps_, gap});
    lastKind_ = kind;
    lastGap_ = gap;
    lastWraps_ = wraps_;
    lastSerial_ = serial;
    noted_ = true;
}

}  // namespace orvanta
