#pragma once

#include "models/pass_gaps.h"
#include "models/tempo_setting.h"
#include "platform/audio/audio_decoder.h"
#include "platform/audio/audio_output.h"
#include "platform/audio/loop_region.h"
#include "platform/audio/looping_reader.h"
#include "platform/audio/pass_gap_source.h"
#include "platform/audio/play_history.h"
#include "platform/audio/spsc_queue.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace orvanta {

class TempoStage;

// One prepared track on its way to an output. A decoder thread runs the chain
// decoder -> loop wrap (in track time) -> stages (tempo and pitch) and keeps a
// small ring of finished blocks filled, so memory does not depend on the
// track's length; the output pulls them through render(), which only copies
// samples and applies the volume. Each block carries the track position of its
// first frame and the track frames per frame (the speed), so the play cursor
// maps back to track time at any speed.
//
// A seek starts a new serial: the output drops everything older unplayed. A
// change of the loop region or the tempo keeps the audio the output is about
// to play (23 ms beyond its current block while it runs, 46 ms where stretched
// audio is involved, none while it stands) and replaces the rest from there,
// crossfaded where stretched audio meets other audio: the change is heard
// within 100 ms, without a gap. At 100 % and 0 cents no stage runs: the blocks
// hold the decoder's samples bit for bit.
//
// Between passes the decoder may put a gap (a rest, a count-in) made on the
// spot: blocks in which the track stands still at A. A pass that is to end
// the playback stops the output at the wrap instead (parked), until the
// control side pauses it.
//
// The control side (seek, region, tempo, volume, cursor) belongs to one thread,
// render() to the output's thread.
class PlaybackStream final : public AudioRenderer {
public:
    // Starts at the decoder's position with the tempo.
    explicit PlaybackStream(std::unique_ptr<AudioDecoder> decoder, const TempoSetting& tempo = {});
    ~PlaybackStream() override;
    PlaybackStream(const PlaybackStream&) = delete;
    PlaybackStream& operator=(const PlaybackStream&) = delete;

    const AudioFormat& format() const { return format_; }
    std::int64_t length() const { return length_; }

    enum class Start { atOnce, afterCountIn };
    // Moves to the frame (clamped to the track); returns when the decoder
    // stands there. After a count-in, the track's audio starts one beat after
    // the last click. Throws AudioError when the file fails or the decoder
    // does not become free within the timeout.
    void seek(std::int64_t frame, Start start = Start::atOnce);
    // Where the latest seek put playback.
    std::int64_t standing() const { return standing_; }
    // Returns when the decoder has taken the region: whether it loops.
    bool setLoopRegion(const LoopRegion& region);
    // Returns when the decoder has taken the setting.
    void setTempo(const TempoSetting& tempo);
    // The setting from the first loop wrap the decoder has not reached yet on:
    // the pass before it plays out at the tempo it had. Without a loop it waits
    // for one; setTempo() and seek() let it go.
    void setTempoAtNextWrap(const TempoSetting& tempo);
    // The rest and the count-in at every wrap the decoder has not reached yet
    // (and the count-in's clicks for the next seek that asks for one).
    void setPassGaps(const PassGaps& gaps);
    // The output stops at the next wrap it reaches, parked at A. It acts once.
    void pauseAtNextWrap(bool on);
    // Whether an output is pulling: changes made while it does keep the audio
    // it is about to play. While none does, the decoder leaves a full ring be.
    void setRunning(bool running);
    void setVolume(float volume);

    struct Cursor {
        std::int64_t position = 0;
        bool ended = false;  // the last frame of the track has been heard
        std::uint64_t wraps = 0;  // loop wraps heard so far
        PassGap gap = PassGap::none;
        bool parked = false;  // a pass ended at B and the output stands at A
    };
    // Where playback stands after `playedFrames` output frames have been
    // heard. Until audio of the latest seek is heard, that is the seek target.
    Cursor cursor(std::int64_t playedFrames) const;
    // What started being heard after output frame `after`, up to and with
    // `playedFrames`, in order: the wraps heard so far with each, and the gap
    // (none: the track's audio, or audio from before the latest seek).
    struct Heard {
        std::uint64_t wraps = 0;
        PassGap gap = PassGap::none;
    };
    std::vector<Heard> heardBetween(std::int64_t after, std::int64_t playedFrames) const;

    int render(float* destination, int frames, Pacing pacing) noexcept override;

private:
    struct Block {
        std::uint64_t stamp = 0;  // serial << 32 | the number of changes since
        std::uint64_t sequence = 0;
        double start = 0;
        double step = 1;
        int frames = 0;
        bool endOfStream = false;
        bool wrapped = false;  // starts a new pass of the loop
        PassGap gap = PassGap::none;
        float* samples = nullptr;
    };
    // What the decoder thread remembers of a block it queued.
    struct Queued {
        std::uint64_t stamp = 0;
        std::uint64_t sequence = 0;
        double start = 0;
        int frames = 0;
        bool wrapped = false;
        bool gap = false;
        const float* samples = nullptr;
    };
    // Where a change replaces queued audio, and the start of what it replaces:
    // stretched audio on either side fades over it.
    struct Cut {
        std::uint64_t sequence = 0;
        double start = 0;
        bool wrapped = false;
        bool stretched = false;
        std::vector<float> replaced;
    };

    // Decoder thread (and the control side under the lock).
    void decodeLoop() noexcept;
    bool applyChanges();
    void waitForRoom(std::unique_lock<std::timed_mutex>& lock);
    bool queueOutlivesRegion() const;
    void switchOver();
    std::optional<Cut> pickCut() const;
    std::vector<float> continuation();
    void reposition(double start);
    bool produceBlock();
    int fillDirect(Block& block);
    int fillStretched(Block& block);
    void feedStage();
    void applyTempoAtWrap();
    bool atPassStart(bool firstOfStamp);
    bool gapsAtWrap() const;
    void planGap(bool rest, bool countIn, double place);
    int fillGap(Block& block);
    void crossfade(Block& block);
    void remember(const Block& block);
    Block* blockToFill();
    void startStamp(std::uint64_t stamp);
    bool stretching() const { return stage_ != nullptr && stageInUse_; }
    bool isLive(const Queued& queued) const;
    std::unique_lock<std::timed_mutex> lockDecoder();
    void waitForDecoder(std::unique_lock<std::timed_mutex>& lock);

    // Output thread.
    void adoptSeek() noexcept;
    int copyFromRing(float* destination, int frames, float volume, std::int64_t outputFrame, Pacing pacing) noexcept;
    bool takeBlock(Pacing pacing) noexcept;
    bool isStale(const Block& block) const noexcept;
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
    std::condition_variable_any applied_;
    std::unique_ptr<AudioDecoder> decoder_;
    LoopingReader reader_;
    std::unique_ptr<TempoStage> stage_;  // made when a tempo first asks for it
    bool stageInUse_ = false;
    TempoSetting tempo_;
    std::optional<TempoSetting> tempoAtWrap_;
    PassGaps gaps_;
    PassGapSource gapSource_;
    double gapPlace_ = 0;  // where the track stands still during the gap
    bool finishingPass_ = false;  // the stage lets the pass out before the tempo changes
    LoopRegion region_;
    bool regionLoops_ = false;
    LoopRegion wantedRegion_;
    TempoSetting wantedTempo_;
    std::uint64_t wantedVersion_ = 0;
    std::uint64_t appliedVersion_ = 0;
    std::uint64_t decoderStamp_ = 0;
    std::uint64_t nextSequence_ = 1;
    std::uint64_t firstSequenceOfStamp_ = 1;
    std::optional<Cut> pendingCut_;  // the last cut, until the output has reached it
    std::deque<Queued> queued_;
    double producedEnd_ = 0;   // where the next block continues the track
    bool nextWrapped_ = false;  // the next block starts a pass
    std::vector<float> fadeFrom_;  // the replaced audio the next block fades in over
    std::vector<float> input_;
    std::vector<float> leadIn_;
    // A block the decoder keeps back for the first audio after a seek or a
    // change: the ring is full of stale audio then, and without a spare the
    // output would play a period of silence before the decoder could start.
    Block* spare_ = nullptr;
    bool producedForStamp_ = false;
    bool endQueued_ = false;
    bool broken_ = false;
    bool quit_ = false;

    // Control side only.
    std::uint32_t serial_ = 0;
    std::int64_t standing_ = 0;  // where the latest seek put playback

    // Handed between the threads without locks.
    std::unique_ptr<float[]> blockSamples_;
    std::vector<Block> blocks_;
    SpscQueue<Block*> free_;    // output -> decoder
    SpscQueue<Block*> filled_;  // decoder -> output
    std::atomic<std::uint64_t> seekRequest_{0};   // serial << 40 | target
    std::atomic<std::uint64_t> latestStamp_{0};   // decoder -> output
    std::atomic<std::uint64_t> cutSequence_{0};   // older stamps' blocks from here on are stale
    std::atomic<std::uint64_t> taken_{0};         // output -> decoder: the last block played
    std::atomic<bool> running_{false};
    std::atomic<bool> pauseAtWrap_{false};
    std::atomic<float> volume_{1.0f};
    PlayHistory history_;
    std::mutex audioMutex_;
    std::condition_variable audioReady_;

    // Output thread only.
    std::uint64_t stamp_ = 0;
    double position_ = 0;
    double step_ = 1;
    Block* current_ = nullptr;
    int currentOffset_ = 0;
    bool ended_ = false;
    bool parked_ = false;
    PassGap gap_ = PassGap::none;  // of the block being played
    PassGap lastGap_ = PassGap::none;
    std::int64_t rendered_ = 0;
    bool noted_ = false;
    PlayHistory::Kind lastKind_ = PlayHistory::Kind::silence;
    std::uint32_t lastSerial_ = 0;
    std::uint64_t wraps_ = 0;  // taken blocks that start a pass
    std::uint64_t lastWraps_ = 0;
    double expectedPosition_ = -1;  // where the last audio stretch would go on
    double expectedStep_ = 1;

    std::thread decoderThread_;
};

}  // namespace orvanta
