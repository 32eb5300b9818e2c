/*
 * Plays one track at a time through an audio output and turns the output's count of heard frames
 * into signals. resume() opens a stream on demand and starts the output and a timer; each tick
 * maps the played frames to a track position through the stream's cursor, then tells wraps and
 * gaps before the position. Loop, tempo, volume and gap settings are stored here as well as in the
 * stream, so that a stream opened after the end of a track takes them over. Paths that drop the
 * stream halt the output first.
 */
#include "platform/audio/audio_engine.h"

#include "platform/audio/audio_decoder.h"
#include "platform/audio/playback_stream.h"
#include "platform/audio/sdl_audio_output.h"
#include "utils/guard.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScopedValueRollback>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

namespace orvanta {
namespace {

using std::chrono::microseconds;

// 60 Hz gives 16.67, rounded to 17 ms, and 144 Hz gives 7 ms. The floor of 1 matters above 2000
// Hz, where an interval of 0 would fire on every pass of the event loop.
int frameIntervalMilliseconds()
{
    const QScreen* screen =
        qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr ? QGuiApplication::primaryScreen() : nullptr;
    const double refreshRate = screen != nullptr && screen->refreshRate() > 0 ? screen->refreshRate() : 60.0;
    return std::max(1, static_cast<int>(std::lround(1000.0 / refreshRate)));
}

std::filesystem::path toPath(const QString& path)
{
    // Going through UTF-16 keeps names outside the local narrow character set intact.
    return std::filesystem::path(path.toStdU16String());
}

}  // namespace

AudioEngine::AudioEngine(std::unique_ptr<AudioOutput> output, QObject* parent)
    : AudioComponent(parent), output_(std::move(output))
{
    // Qt's default coarse timer may be off by five percent, which would make the reports drift
    // against the display.
    frameTimer_.setTimerType(Qt::PreciseTimer);
    frameTimer_.setInterval(frameIntervalMilliseconds());
    connect(&frameTimer_, &QTimer::timeout, this, [this] { guarded([this] { reportFrame(); }); });
}

AudioEngine::~AudioEngine()
{
    // Members are destroyed in reverse order, the stream before the output, so the output has to
    // let go of its renderer here. After dispose() there is no output left.
    if (output_)
        output_->release();
}

void AudioEngine::setVolume(double volume)
{
    // NaN fails the comparison with 0.0 and so becomes silence, as does -0.2; 1.5 becomes 1.0.
    requireUsable();
    // Out of range (or NaN) would overdrive or poison every sample.
    volume_ = static_cast<float>(volume >= 0.0 ? std::min(volume, 1.0) : 0.0);
    if (stream_)
        stream_->setVolume(volume_);
}

// The stream stays open and is only rewound, so the next resume() need not open the file again.
void AudioEngine::stop()
{
    requireUsable();
    halt();
    withdrawPauseAtWrap();
    announceGap(PassGap::none);
    if (stream_)
        stream_->seek(0);
    restartFrame_ = 0;
    changeState(PlayerState::stopped);
    reportPosition(0);
}

void AudioEngine::setSource(const QString& path)
{
    requireUsable();
    halt();
    withdrawPauseAtWrap();
    announceGap(PassGap::none);
    // openStream() returns an existing stream as it is, so the old one has to go before the new
    // path can take effect.
    dropStream();
    format_.reset();
    loop_ = LoopRegion{};
    tempo_ = TempoSetting{};
    restartFrame_ = 0;
    if (state_ != PlayerState::stopped)
        changeState(PlayerState::stopped);
    path_ = path;
    try {
        openStream();
    } catch (...) {
        path_.clear();  // no playable source now
        throw;
    }
    // positionOf() gives 0 without a format, so this comes before the duration is told.
    format_ = stream_->format();
    length_ = stream_->length();
    emit durationChanged(positionOf(length_));
    reportPosition(0);
}

void AudioEngine::resume()
{
    requireUsable();
    PlaybackStream& stream = openStream();
    // A call while already playing must not seek, or it would put a count-in into the running
    // sound.
    if (state_ != PlayerState::playing && countsInFrom(stream.standing()))
        stream.seek(stream.standing(), PlaybackStream::Start::afterCountIn);
    stream.setRunning(true);
    output_->start(stream, stream.format());
    changeState(PlayerState::playing);
    frameTimer_.start();
}

void AudioEngine::pause()
{
    requireUsable();
    // In these two states a stream exists; after completion there is none to ask for a cursor.
    if (state_ != PlayerState::playing && state_ != PlayerState::paused)
        return;
    // Halted before the count is read, so that no more frames are handed over while the heard
    // position is worked out.
    halt();
    const std::int64_t played = output_->playedFrames();
    const PlaybackStream::Cursor cursor = stream_->cursor(played);
    announceHeard(played);
    announceWraps(cursor.wraps);
    if (cursor.ended) {
        finishTrack(cursor.position);
        return;
    }
    // A parked stream has already carried out the requested pause, so the request is used up.
    if (cursor.parked)
        pauseAtNextWrap_ = false;
    announceGap(PassGap::none);
    // Resuming goes on with exactly the frame that was heard last.
    stream_->seek(cursor.position);
    reportPosition(cursor.position);
    changeState(PlayerState::paused);
}

void AudioEngine::seek(microseconds position)
{
    requireUsable();
    if (path_.isEmpty())
        throw AudioError("No audio source is set");
    // Millisecond resolution; rounding up keeps every report at or after the target.
    const std::int64_t milliseconds = std::max<std::int64_t>(position.count() / 1000, 0);
    const std::int64_t rate = format_->sampleRate;
    // At 44100 Hz, 1 ms becomes 45 frames, which positionOf() reports as 1 ms again; 44 frames
    // would be reported as 0 ms. Targets past the end stop at the track's length.
    const std::int64_t frame = std::min((milliseconds * rate + 999) / 1000, length_);
    withdrawPauseAtWrap();
    announceGap(PassGap::none);
    // Unless playing, the seek asks for no count-in, since resume() decides on it later. Without a
    // stream the target waits in restartFrame_ for openStream().
    if (stream_)
        stream_->seek(frame, state_ == PlayerState::playing && countsInFrom(frame)
                                 ? PlaybackStream::Start::afterCountIn
                                 : PlaybackStream::Start::atOnce);
    else
        restartFrame_ = frame;
    reportPosition(frame);
}

void AudioEngine::setTempo(const TempoSetting& tempo)
{
    requireUsable();
    tempo_ = tempo.normalized();
    if (stream_)
        stream_->setTempo(tempo_);
}

void AudioEngine::setTempoAtNextWrap(const TempoSetting& tempo)
{
    requireUsable();
    // Stored at once although the stream waits for the wrap: a stream opened in the meantime
    // starts with the new tempo.
    tempo_ = tempo.normalized();
    if (stream_)
        stream_->setTempoAtNextWrap(tempo_);
}

void AudioEngine::setPassGaps(const PassGaps& gaps)
{
    requireUsable();
    gaps_ = gaps.normalized();
    if (stream_)
        stream_->setPassGaps(gaps_);
}

void AudioEngine::pauseAtNextWrap(bool on)
{
    requireUsable();
    pauseAtNextWrap_ = on;
    if (stream_)
        stream_->pauseAtNextWrap(on);
}

void AudioEngine::withdrawPauseAtWrap()
{
    pauseAtNextWrap(false);
}

// Playback that sets off from A (to the millisecond the positions have) is
// counted in; elsewhere it starts at once.
bool AudioEngine::countsInFrom(std::int64_t frame) const
{
    // At 44100 Hz this is 45 frames. With A at frame 44123, the reported position is 1000 ms and
    // seeking there lands on frame 44100, 23 frames early, which still counts as A.
    const std::int64_t millisecond = format_ ? format_->sampleRate / 1000 + 1 : 0;
    return gaps_.countInClicks > 0 && loop_.enabled && std::abs(frame - loop_.a) <= millisecond;
}

void AudioEngine::dispose()
{
    if (state_ == PlayerState::disposed)
        return;
    halt();
    dropStream();
    output_.reset();
    changeState(PlayerState::disposed);
    // Blocked only after the disposed state has gone out, or listeners would miss it.
    blockSignals(true);
}

void AudioEngine::setLoopRegion(const std::optional<LoopBounds>& bounds)
{
    requireUsable();
    if (!bounds) {
        useRegion(LoopRegion{});
        return;
    }
    if (path_.isEmpty())
        throw AudioError("No audio source is set");
    const std::optional<LoopRegion> region = framesOf(*bounds);
    // useRegion() runs only when there is a region. Either refusal switches looping off, so the
    // previous loop does not stay in force.
    const char* refusal = !region              ? "The loop does not start inside the track"
                          : !useRegion(*region) ? "The start of the loop could not be decoded"
                                                : nullptr;
    if (refusal != nullptr) {
        useRegion(LoopRegion{});
        throw AudioError(refusal);
    }
}

// Whether the region loops; a stream made later takes it over.
bool AudioEngine::useRegion(const LoopRegion& region)
{
    loop_ = LoopRegion{};  // stays off when preparing the region fails
    // Without a stream nothing can be prepared yet, so the region is accepted and openStream()
    // passes it on.
    const bool loops = !stream_ || stream_->setLoopRegion(region);
    loop_ = region;
    return loops;
}

// The nearest frames; none unless A lies inside the track and before B.
std::optional<LoopRegion> AudioEngine::framesOf(const LoopBounds& bounds) const
{
    const double rate = format_->sampleRate;
    const auto length = static_cast<double>(length_);
    const double a = bounds.a * rate;
    const double end = bounds.b ? std::min(*bounds.b * rate, length) : length;
    if (!(a >= 0 && a < end))  // also false for NaN
        return std::nullopt;
    const LoopRegion region{std::llround(a), std::llround(end), true};
    // Rounding can close a tiny region: 10.2 and 10.4 frames both become 10, which leaves nothing
    // to repeat.
    return region.a < region.b ? std::optional(region) : std::nullopt;
}

void AudioEngine::reportFrame()
{
    if (!stream_)
        return;
    const std::int64_t played = output_->playedFrames();
    const PlaybackStream::Cursor cursor = stream_->cursor(played);
    announceHeard(played);
    // The wraps are a running count, so those already told by announceHeard() are not told twice.
    announceWraps(cursor.wraps);
    if (cursor.parked)
        pauseAtWrap(cursor.position);
    else if (cursor.ended)
        finishTrack(cursor.position);
    else
        reportFramePosition(cursor.position);
}

// The frame's position goes last, so that a listener acting on it at once finds
// the frame's work done.
void AudioEngine::reportFramePosition(std::int64_t frame)
{
    // The rollback restores the flag even when a listener throws.
    const QScopedValueRollback framing(reportingFrame_, true);
    reportPosition(frame);
}

// The wraps and gaps heard since the last report, in the order they were heard.
void AudioEngine::announceHeard(std::int64_t playedFrames)
{
    for (const PlaybackStream::Heard& heard : stream_->heardBetween(announcedUpTo_, playedFrames)) {
        announceWraps(heard.wraps);
        announceGap(heard.gap);
    }
    // The mark never moves back, so a smaller count from the output cannot make old changes be
    // told again.
    announcedUpTo_ = std::max(announcedUpTo_, playedFrames);
}

void AudioEngine::announceWraps(std::uint64_t heard)
{
    // One signal for each wrap: with 2 told and 4 heard, it is emitted twice.
    for (; heardWraps_ < heard; ++heardWraps_)
        emit loopWrapped();
}

void AudioEngine::announceGap(PassGap gap)
{
    if (gap == heardGap_)
        return;
    heardGap_ = gap;
    emit passGapChanged(gap);
}

// The pass asked to be the last one has ended at B; the player stands at A.
void AudioEngine::pauseAtWrap(std::int64_t a)
{
    halt();
    pauseAtNextWrap_ = false;
    announceGap(PassGap::none);
    stream_->seek(a);
    reportPosition(a);
    changeState(PlayerState::paused);
}

void AudioEngine::finishTrack(std::int64_t end)
{
    // The stream is dropped and the restart frame cleared before completion is told, so a listener
    // that calls resume() right then reopens the track at its beginning.
    halt();
    reportPosition(end);
    dropStream();
    restartFrame_ = 0;
    changeState(PlayerState::completed);
    emit completed();
}

void AudioEngine::requireUsable() const
{
    // dispose() leaves output_ empty, and halt() would dereference it.
    if (state_ == PlayerState::disposed)
        throw AudioError("The audio player has been disposed");
}

PlaybackStream& AudioEngine::openStream()
{
    if (stream_)
        return *stream_;
    if (path_.isEmpty())
        throw AudioError("No audio source is set");
    // Built in a local and moved into place last, so a failure to open or seek leaves stream_
    // empty instead of half set up.
    auto stream = std::make_unique<PlaybackStream>(std::make_unique<AudioDecoder>(toPath(path_)), tempo_);
    stream->setVolume(volume_);
    stream->setLoopRegion(loop_);
    stream->setPassGaps(gaps_);
    stream->pauseAtNextWrap(pauseAtNextWrap_);
    if (restartFrame_ != 0)
        stream->seek(restartFrame_);
    stream_ = std::move(stream);
    heardWraps_ = 0;
    // The output counts from zero after release(), so the mark starts before frame 0.
    announcedUpTo_ = -1;
    return *stream_;
}

void AudioEngine::halt()
{
    frameTimer_.stop();
    // The output stops first, so render() is no longer running when the stream is told to stand
    // still.
    output_->stop();
    if (stream_)
        stream_->setRunning(false);
}

void AudioEngine::dropStream()
{
    // The output still refers to the stream as its renderer and must forget it before it is
    // destroyed.
    output_->release();
    stream_.reset();
}

void AudioEngine::changeState(PlayerState state)
{
    state_ = state;
    emit stateChanged(state);
}

void AudioEngine::reportPosition(std::int64_t frame)
{
    emit positionChanged(positionOf(frame));
}

// Positions are reported at millisecond precision, cut off, never rounded up.
microseconds AudioEngine::positionOf(std::int64_t frame) const
{
    // Multiplied before dividing: 66150 frames at 44100 Hz give 1500 ms, where the other order
    // would lose the half second.
    const std::int64_t milliseconds = format_ ? frame * 1000 / format_->sampleRate : 0;
    return microseconds(milliseconds * 1000);
}

std::unique_ptr<AudioComponent> createAudioEngine()
{
    return std::make_unique<AudioEngine>(std::make_unique<SdlAudioOutput>());
}

}  // namespace orvanta
