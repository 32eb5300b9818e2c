#pragma once

#include "platform/audio/audio_component.h"
#include "services/audio_playback_state.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace orvanta {

// The one place that touches the audio component: it owns one player
// instance, passes the controller's requests on and turns the component's
// events into three streams of its own.
//
// Every operation returns when the component has carried it out and lets the
// component's failure through unchanged. Every event reaches the listeners
// later, from the event loop, never inside the call that caused it; the three
// streams share one queue, so their order is the order of emission. After
// dispose() nothing more is emitted.
class AudioPlayerService : public QObject {
    Q_OBJECT

public:
    explicit AudioPlayerService(std::unique_ptr<AudioComponent> player);

    // Sets the volume, stops, then sets the source; a failing step ends it there.
    void loadFile(const QString& path, double volume);
    void play();
    void pause();
    void stop();
    void seek(std::chrono::microseconds position);
    void setVolume(double volume);
    // Speed and pitch of the loaded file; loading another file goes back to 100 % and 0.
    void setTempo(const TempoSetting& tempo);
    // The tempo from the next loop wrap on (a trainer that speeds up pass by pass).
    void setTempoAtNextWrap(const TempoSetting& tempo);
    void dispose();

signals:
    void positionStream(std::chrono::microseconds position);
    void durationStream(std::optional<std::chrono::microseconds> duration);
    void playbackStateStream(orvanta::AudioPlaybackState state);

private:
    template <typename Emit>
    void deliver(Emit emitEvent);
    void addPosition(std::chrono::microseconds position);
    void addDuration(std::chrono::microseconds duration);
    void addPlaybackState(AudioPlaybackState state);

    const std::unique_ptr<AudioComponent> _player;
    bool _closed = false;
};

}  // namespace orvanta
