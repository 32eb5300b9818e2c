#pragma once

#include "models/pass_gaps.h"
#include "models/tempo_setting.h"
#include "platform/audio/loop_bounds.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <optional>
#include <stdexcept>

namespace orvanta {

enum class PlayerState { stopped, playing, paused, completed, disposed };

// A failure of the audio component; what() is the component's own description
// (the decoder's or the audio device's text).
class AudioError : public std::runtime_error {
public:
    using runtime_error::runtime_error;
};

// One player instance of the audio component: plays one local file at a time.
// Every operation returns when it has been carried out; signals are emitted on
// the thread that owns the instance.
class AudioComponent : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void setVolume(double volume) = 0;
    virtual void stop() = 0;
    // Returns when the file is prepared; throws AudioError when it cannot be
    // opened or decoded, or when preparing takes longer than 30 s.
    virtual void setSource(const QString& path) = 0;
    virtual void resume() = 0;
    virtual void pause() = 0;
    virtual void seek(std::chrono::microseconds position) = 0;
    // Speed and pitch from the next frame heard on (within a few tens of
    // milliseconds while playing), until the next setSource, which goes back to
    // the untouched tempo.
    virtual void setTempo(const TempoSetting& tempo) = 0;
    // Speed and pitch from the next loop wrap on that playback has not yet
    // passed: the pass before it plays out at the tempo it had, the next one
    // starts at A with the new one. Audio up to about 0.7 s ahead is prepared, so
    // a wrap closer than that may be passed already. Without a loop it waits for one;
    // setTempo, seek and setSource let it go.
    virtual void setTempoAtNextWrap(const TempoSetting& tempo) = 0;
    virtual void dispose() = 0;
    // The gapless loop region of the current source (none: no region), which
    // setSource clears. Returns when the region is in effect for the audio
    // played next; throws AudioError saying why when the component cannot
    // loop there, and then no region is in effect.
    virtual void setLoopRegion(const std::optional<LoopBounds>& region) = 0;
    // The count-in and the rest played around the loop region's passes, from
    // the next pass on that has not been prepared yet. Kept across setSource
    // (a new source has no region, so nothing is played until one is set).
    // The count-in is played whenever playback sets off from A with a region
    // in effect: a resume while standing at A (within a millisecond), a seek
    // to A while playing, and with countInEveryPass after every wrap too
    // (after the rest). Playback that sets off elsewhere starts at once.
    // During both the track stands still at A: positions report A, and no
    // seek or jump is announced.
    virtual void setPassGaps(const PassGaps& gaps) = 0;
    // On: the pass playing now ends exactly at B; the wrap is announced, then
    // the player stands paused at A, reported as any pause is, and the next
    // resume starts there (with the count-in, if one is set). Off withdraws
    // it; seek, setSource and stop withdraw it too. It acts once.
    virtual void pauseAtNextWrap(bool on) = 0;
    // True while the position being emitted is a displayed frame's report made
    // as the last step of the component's own frame work (never inside one of
    // the operations above): a listener may act on it at once, calls included.
    virtual bool reportingFrame() const { return false; }

signals:
    void positionChanged(std::chrono::microseconds position);
    void durationChanged(std::chrono::microseconds duration);
    void completed();
    void stateChanged(orvanta::PlayerState state);
    // Once for every turn from B back to A that has been heard, before the
    // first position report that lies after it.
    void loopWrapped();
    // What is heard from now on: a count-in or a rest starting, or the
    // track's audio again (none). As heard, in order with the positions and
    // loopWrapped: a rest at a wrap comes after the wrap. A gap that a pause,
    // seek, stop or setSource breaks off ends with none as well.
    void passGapChanged(orvanta::PassGap gap);
};

}  // namespace orvanta
