#pragma once

#include "platform/audio/audio_component.h"
#include "platform/audio/audio_format.h"
#include "platform/audio/audio_output.h"
#include "platform/audio/loop_region.h"

#include <QTimer>

#include <cstdint>
#include <memory>
#include <optional>

namespace orvanta {

class PlaybackStream;

// The audio component of our own: FFmpeg decodes, an AudioOutput plays.
//
// Positions are reported once per display frame while playing (a timer on the
// owning thread reads the play cursor), once after every seek, pause, stop and
// prepare, and once at the end of a track, followed by the completed state and
// the completion; then the source is dropped (the file is closed). Resuming
// after that opens the file again and starts at the beginning, or where a seek
// in the meantime pointed. Stop rewinds to the beginning.
//
// Gaps between passes are told as the positions are: a rest or count-in that
// started being heard since the last report comes before that report.
class AudioEngine final : public AudioComponent {
    Q_OBJECT

public:
    explicit AudioEngine(std::unique_ptr<AudioOutput> output, QObject* parent = nullptr);
    ~AudioEngine() override;

    void setVolume(double volume) override;
    void stop() override;
    void setSource(const QString& path) override;
    void resume() override;
    void pause() override;
    void seek(std::chrono::microseconds position) override;
    void setTempo(const TempoSetting& tempo) override;
    void setTempoAtNextWrap(const TempoSetting& tempo) override;
    void dispose() override;

    // Reaching B continues at A without a sample skipped, repeated or silent.
    // Refused for a region that does not start inside the track, or whose
    // start cannot be decoded. A region that ends past the track ends at its end.
    void setLoopRegion(const std::optional<LoopBounds>& region) override;
    void setPassGaps(const PassGaps& gaps) override;
    void pauseAtNextWrap(bool on) override;
    bool reportingFrame() const override { return reportingFrame_; }

    // Tells what has been heard up to now, as the frame timer does while
    // playing: for an output that runs ahead of real time (a render).
    void reportHeard() { reportFrame(); }

    PlayerState state() const { return state_; }
    // Sample rate and channel count of the current source's frames.
    std::optional<AudioFormat> sourceFormat() const { return format_; }

private:
    void reportFrame();
    void reportFramePosition(std::int64_t frame);
    void announceHeard(std::int64_t playedFrames);
    void announceWraps(std::uint64_t heard);
    void announceGap(PassGap gap);
    void withdrawPauseAtWrap();
    void pauseAtWrap(std::int64_t a);
    bool countsInFrom(std::int64_t frame) const;
    bool useRegion(const LoopRegion& region);
    std::optional<LoopRegion> framesOf(const LoopBounds& bounds) const;
    void finishTrack(std::int64_t end);
    void requireUsable() const;
    PlaybackStream& openStream();
    void halt();
    void dropStream();
    void changeState(PlayerState state);
    void reportPosition(std::int64_t frame);
    std::chrono::microseconds positionOf(std::int64_t frame) const;

    std::unique_ptr<AudioOutput> output_;
    std::unique_ptr<PlaybackStream> stream_;
    QString path_;  // kept when the end of the track drops the stream
    std::optional<AudioFormat> format_;
    std::int64_t length_ = 0;
    std::int64_t restartFrame_ = 0;  // where a dropped stream starts again
    LoopRegion loop_;
    TempoSetting tempo_;
    PassGaps gaps_;
    bool pauseAtNextWrap_ = false;
    std::uint64_t heardWraps_ = 0;  // of the current stream
    std::int64_t announcedUpTo_ = -1;  // the output frame up to which changes were told
    PassGap heardGap_ = PassGap::none;
    bool reportingFrame_ = false;
    float volume_ = 1.0f;
    PlayerState state_ = PlayerState::stopped;
    QTimer frameTimer_;
};

// The engine with the sound device, for the program.
std::unique_ptr<AudioComponent> createAudioEngine();

}  // namespace orvanta
