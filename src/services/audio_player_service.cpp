/*
 * Stands between the audio component and its listeners. Operations go straight down to the
 * component inside an InOperation; its events come back through add, which emits them at once or
 * queues them in _waiting and posts one deliverWaiting to the event loop. emitNow turns an event
 * into its signal. The queue and its counters have no lock, so operations and events belong on the
 * service's own thread.
 */
#include "services/audio_player_service.h"

#include "utils/guard.h"

#include <stdexcept>

namespace orvanta {
namespace {

// Completed and disposed both look like stopped from outside; only paused tells listeners that
// playback can be resumed.
AudioPlaybackState mapped(PlayerState state)
{
    switch (state) {
    case PlayerState::playing:
        return AudioPlaybackState::playing;
    case PlayerState::paused:
        return AudioPlaybackState::paused;
    case PlayerState::stopped:
    case PlayerState::completed:
    case PlayerState::disposed:
        break;
    }
    return AudioPlaybackState::stopped;
}

// Runs in the member initializer, so a null player is refused before the constructor body connects
// to it.
std::unique_ptr<AudioComponent> required(std::unique_ptr<AudioComponent> player)
{
    if (!player)
        throw std::invalid_argument("AudioPlayerService needs a player for _player");
    return player;
}

}  // namespace

// Marks an operation under way: what the component emits meanwhile is caused by
// the call and must wait until it has returned.
class AudioPlayerService::InOperation {
public:
    // A count rather than a flag, because a listener or nested call may start another operation
    // before the first has ended. The destructor lowers it also when the component throws, so a
    // failed call does not hold back later frame positions.
    explicit InOperation(AudioPlayerService& service) : _service(service) { ++_service._operations; }
    ~InOperation() { --_service._operations; }
    InOperation(const InOperation&) = delete;
    InOperation& operator=(const InOperation&) = delete;

private:
    AudioPlayerService& _service;
};

AudioPlayerService::AudioPlayerService(std::unique_ptr<AudioComponent> player) : _player(required(std::move(player)))
{
    using Kind = Event::Kind;
    connect(_player.get(), &AudioComponent::positionChanged, this,
            [this](std::chrono::microseconds position) { add({Kind::position, position}); });
    connect(_player.get(), &AudioComponent::durationChanged, this, [this](std::chrono::microseconds duration) {
        // Stored at once while the event still waits in the queue, so sourceDuration() can answer
        // before listeners hear the duration.
        _sourceDuration = duration;
        add({Kind::duration, duration});
    });
    connect(_player.get(), &AudioComponent::completed, this,
            [this] { add({.kind = Kind::state, .state = AudioPlaybackState::stopped}); });
    connect(_player.get(), &AudioComponent::stateChanged, this,
            [this](PlayerState state) { add({.kind = Kind::state, .state = mapped(state)}); });
    connect(_player.get(), &AudioComponent::loopWrapped, this, [this] { add({.kind = Kind::wrap}); });
    connect(_player.get(), &AudioComponent::passGapChanged, this,
            [this](PassGap gap) { add({.kind = Kind::gap, .gap = gap}); });
}

void AudioPlayerService::loadFile(const QString& path, double volume)
{
    const InOperation inside(*this);
    _player->setVolume(volume);
    _player->stop();
    // Cleared before setSource, which may report the new duration while it runs; clearing
    // afterwards would wipe that out. If setSource throws, the old file's length is gone as well.
    _sourceDuration.reset();
    _player->setSource(path);
}

void AudioPlayerService::play()
{
    const InOperation inside(*this);
    _player->resume();
}

void AudioPlayerService::pause()
{
    const InOperation inside(*this);
    _player->pause();
}

void AudioPlayerService::stop()
{
    const InOperation inside(*this);
    _player->stop();
}

void AudioPlayerService::seek(std::chrono::microseconds position)
{
    const InOperation inside(*this);
    _player->seek(position);
}

void AudioPlayerService::setVolume(double volume)
{
    const InOperation inside(*this);
    _player->setVolume(volume);
}

void AudioPlayerService::setTempo(const TempoSetting& tempo)
{
    const InOperation inside(*this);
    _player->setTempo(tempo);
}

void AudioPlayerService::setTempoAtNextWrap(const TempoSetting& tempo)
{
    const InOperation inside(*this);
    _player->setTempoAtNextWrap(tempo);
}

void AudioPlayerService::setLoopRegion(const std::optional<LoopBounds>& region)
{
    const InOperation inside(*this);
    _player->setLoopRegion(region);
}

void AudioPlayerService::setPassGaps(const PassGaps& gaps)
{
    const InOperation inside(*this);
    _player->setPassGaps(gaps);
}

void AudioPlayerService::pauseAtNextWrap(bool on)
{
    const InOperation inside(*this);
    _player->pauseAtNextWrap(on);
}

void AudioPlayerService::dispose()
{
    const InOperation inside(*this);
    _player->dispose();
    // What the component raises during its own dispose is still queued, but the delivery pass
    // checks _closed and emits none of it.
    _closed = true;
}

void AudioPlayerService::add(const Event& event)
{
    if (_closed)
        return;
    // A frame's position needs no second pass of the event loop: the component's
    // timer raised it there with its frame work done, and nothing waits that it
    // could overtake.
    if (event.kind == Event::Kind::position && _player->reportingFrame() && _operations == 0 && _waiting.empty()) {
        // _waiting is cleared only at the end of a delivery pass, so a position raised while that
        // pass is calling a listener queues behind the others.
        emitNow(event);
        return;
    }
    _waiting.push_back(event);
    if (_deliveryPosted)
        return;
    // One posted pass serves whatever is added before it runs.
    _deliveryPosted = true;
    QMetaObject::invokeMethod(this, [this] { deliverWaiting(); }, Qt::QueuedConnection);
}

// Suppose three events wait and the listener of the first opens a nested event loop in which a
// fourth arrives. That posts a new pass, which goes on from _next = 1, delivers the remaining
// three, clears the queue and sets _next to 0. Back in the outer pass, 0 < 0 ends the loop, so
// nothing is delivered twice.
void AudioPlayerService::deliverWaiting()
{
    // Reset before the first listener runs; otherwise an event added inside a nested event loop
    // would post no pass and wait until the outer listener returned.
    _deliveryPosted = false;
    while (_next < _waiting.size() && !_closed) {
        // A copy: a listener's operation may add to the queue while it runs.
        const Event event = _waiting[_next++];
        emitNow(event);
    }
    _waiting.clear();
    _next = 0;
}

void AudioPlayerService::emitNow(const Event& event)
{
    if (_closed)
        return;
    guarded([&] {
        switch (event.kind) {
        case Event::Kind::position:
            emit positionStream(event.time);
            break;
        case Event::Kind::duration:
            emit durationStream(event.time);
            break;
        case Event::Kind::state:
            emit playbackStateStream(event.state);
            break;
        case Event::Kind::wrap:
            emit loopWrapStream();
            break;
        case Event::Kind::gap:
            emit passGapStream(event.gap);
            break;
        }
    });
}

}  // namespace orvanta
