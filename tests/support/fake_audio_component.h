#pragma once

#include "platform/audio/audio_component.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cmath>
#include <map>
#include <optional>

namespace orvanta::test {

// An audio component that plays nothing: it records every request, fails the ones a
// test asks it to, and reports positions, durations, states and completion the way
// the real engine does. The test moves playback along with reportPosition and finish.
class FakeAudioComponent : public AudioComponent {
public:
    using microseconds = std::chrono::microseconds;

    // Every request in order: "setVolume 0.5", "stop", "setSource /m/a.mp3", "resume",
    // "pause", "seek 10000ms", "setTempo 0.75 -2", "dispose".
    QStringList calls;
    // Every loop region asked for, kept apart from the transport, as described.
    QStringList loopRegionCalls;
    // Every count-in and rest setting asked for, and every pauseAtNextWrap, in
    // order, kept apart from the transport as well.
    QList<PassGaps> passGapsCalls;
    QList<bool> pauseAtNextWrapCalls;

    // "10.5..20.25", "10.5..end" (B at the end of the track), "none".
    static QString describe(const std::optional<LoopBounds>& region)
    {
        if (!region)
            return QStringLiteral("none");
        const QString end = region->b ? QString::number(*region->b) : QStringLiteral("end");
        return QString::number(region->a) + QStringLiteral("..") + end;
    }

    // The next call of that operation throws AudioError with the text.
    void failNext(const QString& operation, const QString& text) { _failures[operation] = text; }

    // The duration reported after a source has been prepared (180 s unless set);
    // nullopt: no duration is reported for that file.
    void setDurationFor(const QString& path, std::optional<microseconds> duration) { _durations[path] = duration; }

    microseconds currentPosition() const { return _position; }
    // The region in effect: setSource clears it, a refused one is none.
    std::optional<LoopBounds> loopRegion() const { return _loopRegion; }
    double currentVolume() const { return _volume; }
    PassGaps passGaps() const { return _passGaps; }
    // Asked for and not yet withdrawn or carried out.
    bool pausingAtNextWrap() const { return _pauseAtNextWrap; }

    // While playing: a per-frame report.
    void reportPosition(microseconds position)
    {
        _position = position;
        emit positionChanged(position);
    }

    // A turn from B back to A was heard. When a pause at the wrap was asked
    // for, the player then stands paused at A, as the engine does.
    void wrap()
    {
        emit loopWrapped();
        if (!_pauseAtNextWrap)
            return;
        _pauseAtNextWrap = false;
        _position = _loopRegion ? microseconds(std::llround(_loopRegion->a * 1e6)) : _position;
        emit stateChanged(PlayerState::paused);
        emit positionChanged(_position);
    }

    // A count-in or rest starts being heard, or the track's audio again.
    void hearGap(PassGap gap) { emit passGapChanged(gap); }

    // The end of the track: final position, completed state, completion.
    void finish(microseconds end)
    {
        reportPosition(end);
        emit stateChanged(PlayerState::completed);
        emit completed();
    }

    void setVolume(double volume) override
    {
        record("setVolume", QString::number(volume));
        _volume = volume;
    }

    void stop() override
    {
        record("stop");
        _pauseAtNextWrap = false;
        emit stateChanged(PlayerState::stopped);
        emit positionChanged(_position);
    }

    void setSource(const QString& path) override
    {
        record("setSource", path);
        _pauseAtNextWrap = false;
        _loopRegion.reset();
        _position = microseconds{0};
        emit positionChanged(_position);
        const auto known = _durations.find(path);
        const std::optional<microseconds> duration =
            known != _durations.end() ? known->second : std::optional(microseconds{180'000'000});
        if (duration)
            emit durationChanged(*duration);
    }

    void resume() override
    {
        record("resume");
        emit stateChanged(PlayerState::playing);
    }

    void pause() override
    {
        record("pause");
        emit stateChanged(PlayerState::paused);
        emit positionChanged(_position);
    }

    void seek(microseconds position) override
    {
        record("seek", QStringLiteral("%1ms").arg(position.count() / 1000));
        _pauseAtNextWrap = false;
        _position = position;
        emit positionChanged(position);
    }

    void setTempo(const TempoSetting& tempo) override
    {
        record("setTempo", QStringLiteral("%1 %2").arg(tempo.speed).arg(tempo.pitch));
    }

    void setTempoAtNextWrap(const TempoSetting& tempo) override
    {
        record("setTempoAtNextWrap", QStringLiteral("%1 %2").arg(tempo.speed).arg(tempo.pitch));
    }

    void dispose() override
    {
        record("dispose");
        emit stateChanged(PlayerState::disposed);
    }

    void setLoopRegion(const std::optional<LoopBounds>& region) override
    {
        loopRegionCalls.append(describe(region));
        _loopRegion.reset();
        failIfAsked("setLoopRegion");
        _loopRegion = region;
    }

    void setPassGaps(const PassGaps& gaps) override
    {
        passGapsCalls.append(gaps);
        failIfAsked("setPassGaps");
        _passGaps = gaps;
    }

    void pauseAtNextWrap(bool on) override
    {
        pauseAtNextWrapCalls.append(on);
        failIfAsked("pauseAtNextWrap");
        _pauseAtNextWrap = on;
    }

private:
    void record(const QString& operation, const QString& argument = {})
    {
        calls.append(argument.isEmpty() ? operation : operation + QLatin1Char(' ') + argument);
        failIfAsked(operation);
    }

    void failIfAsked(const QString& operation)
    {
        const auto failure = _failures.find(operation);
        if (failure != _failures.end()) {
            const QString text = failure->second;
            _failures.erase(failure);
            throw AudioError(text.toStdString());
        }
    }

    std::map<QString, QString> _failures;
    std::map<QString, std::optional<microseconds>> _durations;
    std::optional<LoopBounds> _loopRegion;
    PassGaps _passGaps;
    bool _pauseAtNextWrap = false;
    microseconds _position{0};
    double _volume = 1.0;
};

}  // namespace orvanta::test
