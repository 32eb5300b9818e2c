#pragma once

#include "platform/audio/audio_component.h"
#include "services/audio_playback_state.h"

#include <QObject>

#include <chrono>
#include <memory>
#include <optional>

namespace orvanta {

class AudioPlayerService : public QObject {
    Q_OBJECT
public:
    explicit AudioPlayerService(std::unique_ptr<AudioComponent> player);
    ~AudioPlayerService() override;

    void loadFile(const QString& path, double volume);
    void play();
    void pause();
    void stop();
    void seek(std::chrono::microseconds position);
    void setVolume(double volume);
    void dispose();

signals:
    void positionStream(std::chrono::microseconds position);
    void durationStream(std::optional<std::chrono::microseconds> duration);
    void playbackStateStream(orvanta::AudioPlaybackState state);

private:
    template <typename Fn> void post(Fn fn);
    std::unique_ptr<AudioComponent> _player;
    bool _closed = false;
};

}  // namespace orvanta
