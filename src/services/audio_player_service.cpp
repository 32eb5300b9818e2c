#include "services/audio_player_service.h"

#include "utils/guard.h"

#include <stdexcept>

namespace orvanta {
namespace {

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

std::unique_ptr<AudioComponent> required(std::unique_ptr<AudioComponent> player)
{
    if (!player)
        throw std::invalid_argument("AudioPlayerService needs a player for _player");
    return player;
}

}  // namespace

AudioPlayerService::AudioPlayerService(std::unique_ptr<AudioComponent> player) : _player(required(std::move(player)))
{
    connect(_player.get(), &AudioComponent::positionChanged, this, &AudioPlayerService::addPosition);
    connect(_player.get(), &AudioComponent::durationChanged, this, &AudioPlayerService::addDuration);
    connect(_player.get(), &AudioComponent::completed, this,
            [this] { addPlaybackState(AudioPlaybackState::stopped); });
    connect(_player.get(), &AudioComponent::stateChanged, this,
            [this](PlayerState state) { addPlaybackState(mapped(state)); });
    connect(_player.get(), &AudioComponent::loopWrapped, this, [this] { deliver([this] { emit loopWrapStream(); }); });
    connect(_player.get(), &AudioComponent::passGapChanged, this,
            [this](PassGap gap) { deliver([this, gap] { emit passGapStream(gap); }); });
}

void AudioPlayerService::loadFile(const QString& path, double volume)
{
    _player->setVolume(volume);
    _player->stop();
    _sourceDuration.reset();
    _player->setSource(path);
}

void AudioPlayerService::play()
{
    _player->resume();
}

void AudioPlayerService::pause()
{
    _player->pause();
}

void AudioPlayerService::stop()
{
    _player->stop();
}

void AudioPlayerService::seek(std::chrono::microseconds position)
{
    _player->seek(position);
}

void AudioPlayerService::setVolume(double volume)
{
    _player->setVolume(volume);
}

void AudioPlayerService::setTempo(const TempoSetting& tempo)
{
    _player->setTempo(tempo);
}

void AudioPlayerService::setTempoAtNextWrap(const TempoSetting& tempo)
{
    _player->setTempoAtNextWrap(tempo);
}

void AudioPlayerService::setLoopRegion(const std::optional<LoopBounds>& region)
{
    _player->setLoopRegion(region);
}

void AudioPlayerService::setPassGaps(const PassGaps& gaps)
{
    _player->setPassGaps(gaps);
}

void AudioPlayerService::pauseAtNextWrap(bool on)
{
    _player->pauseAtNextWrap(on);
}

void AudioPlayerService::dispose()
{
    _player->dispose();
    _closed = true;
}

// A queued call, also when the event starts on this thread: the listener must
// never run inside the operation that caused the event.
template <typename Emit>
void AudioPlayerService::deliver(Emit emitEvent)
{
    if (_closed)
        return;
    QMetaObject::invokeMethod(
        this,
        [this, emitEvent] {
            if (!_closed)
                guarded(emitEvent);
        },
        Qt::QueuedConnection);
}

void AudioPlayerService::addPosition(std::chrono::microseconds position)
{
    deliver([this, position] { emit positionStream(position); });
}

void AudioPlayerService::addDuration(std::chrono::microseconds duration)
{
    _sourceDuration = duration;
    deliver([this, duration] { emit durationStream(duration); });
}

void AudioPlayerService::addPlaybackState(AudioPlaybackState state)
{
    deliver([this, state] { emit playbackStateStream(state); });
}

}  // namespace orvanta
