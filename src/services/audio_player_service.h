#pragma once

#include "platform/audio/audio_component.h"
#include "services/audio_playback_state.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace orvanta {

// The one place that touches the audio component: it owns one player
// instance, passes the controller's requests on and turns the component's
// events into streams of its own.
//
// Every operation returns when the component has carried it out and lets the
// component's failure through unchanged. Every event reaches the listeners
// from the event loop, never inside the call that caused it; the streams
// share one queue, so their order is the order of emission. A displayed
// frame's position (the component's reportingFrame) while nothing waits is
// already on the event loop and goes out at once; the other events wait for
// the loop's next pass. After dispose() nothing more is emitted.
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
    // The length of the current source as the component reported it while
    // preparing it (the durations stream brings it later); none until then.
    std::optional<std::chrono::microseconds> sourceDuration() const { return _sourceDuration; }
    // The component's gapless loop region, in seconds (none: no region).
    // Returns when it is in effect; the component's refusal comes through,
    // its text saying why, and then no region is in effect.
    void setLoopRegion(const std::optional<LoopBounds>& region);
    // The count-in and the rest around the loop's passes; kept when another
    // file is loaded.
    void setPassGaps(const PassGaps& gaps);
    // The pass playing now ends at B and the player stands paused at A (stop
    // after N passes); false withdraws it, and so do seek, stop and loading.
    void pauseAtNextWrap(bool on);
    void dispose();

signals:
    void positionStream(std::chrono::microseconds position);
    void durationStream(std::optional<std::chrono::microseconds> duration);
    void playbackStateStream(orvanta::AudioPlaybackState state);
    // A turn from B back to A was heard; it comes before the first position
    // of the new pass, in the same queue as the other streams.
    void loopWrapStream();
    // A count-in or a rest starts being heard, or the track's audio again
    // (none); in the same queue as the other streams.
    void passGapStream(orvanta::PassGap gap);

private:
    // An event of any of the streams, as it waits in the queue.
    struct Event {
        enum class Kind { position, duration, state, wrap, gap } kind;
        std::chrono::microseconds time{0};
        AudioPlaybackState state = AudioPlaybackState::stopped;
        PassGap gap = PassGap::none;
    };
    class InOperation;

    void add(const Event& event);
    void deliverWaiting();
    void emitNow(const Event& event);

    const std::unique_ptr<AudioComponent> _player;
    std::optional<std::chrono::microseconds> _sourceDuration;
    // Events wait here in order; the delivery pass works from _next, so a nested
    // event loop inside a listener goes on with the same queue in the same order.
    std::vector<Event> _waiting;
    std::size_t _next = 0;
    bool _deliveryPosted = false;
    int _operations = 0;  // operations under way, nested
    bool _closed = false;
};

}  // namespace orvanta
