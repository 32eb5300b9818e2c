#include "services/audio_player_service.h"

#include "utils/guard.h"

namespace orvanta {

template <typename Fn> void AudioPlayerService::post(Fn fn)
{
    QMetaObject::invokeMethod(this, guard([this, fn] { if (!_closed) fn(); }), Qt::QueuedConnection);
}

AudioPlayerService::AudioPlayerService(std::unique_ptr<AudioComponent> player) : _player(std::move(player))
{
    connect(_player.get(), &AudioComponent::positionChanged, this,
            [this](std::chrono::microseconds p) { post([this, p] { emit positionStream(p); }); });
    connect(_player.get(), &AudioComponent::durationChanged, this,
            [this](std::chrono::microseconds d) { post([this, d] { emit durationStream(d); }); });
    connect(_player.get(), &AudioComponent::completed, this,
            [this] { post([this] { emit playbackStateStream(AudioPlaybackState::stopped); }); });
    connect(_player.get(), &AudioComponent::stateChanged, this, [this](PlayerState s) {
        const AudioPlaybackState mapped = s == PlayerState::playing  ? AudioPlaybackState::playing
                                          : s == PlayerState::paused ? AudioPlaybackState::paused
                                                                     : AudioPlaybackState::stopped;
        post([this, mapped] { emit playbackStateStream(mapped); });
    });
}

AudioPlayerService::~AudioPlayerService() = default;

void AudioPlayerService::loadFile(const QString& path, double volume)
{
    _player->setVolume(volume);
    _player->stop();
    _player->setSource(path);
}

void AudioPlayerService::play() { _player->resume(); }
void AudioPlayerService::pause() { _player->pause(); }
void AudioPlayerService::stop() { _player->stop(); }
void AudioPlayerService::seek(std::chrono::microseconds position) { _player->seek(position); }
void AudioPlayerService::setVolume(double volume) { _player->setVolume(volume); }

void AudioPlayerService::dispose()
{
    _player->dispose();
    _closed = true;
}

}  // namespace orvanta
