#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <stdexcept>

namespace orvanta {

enum class PlayerState { stopped, playing, paused, completed, disposed };

class AudioError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class AudioComponent : public QObject {
    Q_OBJECT
public:
    virtual void setVolume(double volume) = 0;
    virtual void stop() = 0;
    virtual void setSource(const QString& path) = 0;
    virtual void resume() = 0;
    virtual void pause() = 0;
    virtual void seek(std::chrono::microseconds position) = 0;
    virtual void dispose() = 0;

signals:
    void positionChanged(std::chrono::microseconds position);
    void durationChanged(std::chrono::microseconds duration);
    void completed();
    void stateChanged(orvanta::PlayerState state);
};

}  // namespace orvanta
