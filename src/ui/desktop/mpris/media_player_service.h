#pragma once

#include "models/tempo_setting.h"
#include "models/track_item.h"
#include "ui/controllers/player_actions.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <chrono>
#include <functional>

namespace orvanta {

class PlayerController;

// The player on the session bus under the media-player interface (MPRIS 2), so that
// media keys, the desktop's sound menu and remote controls drive it. Every call goes
// to the controller, like a page's control does; what the player shows goes out as
// PropertiesChanged (QtDBus sends none by itself) for every property but Position,
// and as Seeked whenever the position jumps: a seek, a loop's jump back to A.
//
// The object is /org/mpris/MediaPlayer2; the bus name org.mpris.MediaPlayer2.orvanta,
// or with ".instance<pid>" when another process has it.
class MediaPlayerService : public QObject {
    Q_OBJECT

public:
    using microseconds = std::chrono::microseconds;

    struct Window {
        std::function<void()> raise;
        std::function<void()> quit;
    };

    static constexpr char kObjectPath[] = "/org/mpris/MediaPlayer2";
    static constexpr char kServiceName[] = "org.mpris.MediaPlayer2.orvanta";
    static constexpr char kPlayerInterface[] = "org.mpris.MediaPlayer2.Player";
    static constexpr char kNoTrack[] = "/org/mpris/MediaPlayer2/TrackList/NoTrack";
    // The rate is the loaded track's tempo, within the tempo's own range.
    static constexpr double kMinimumRate = TempoSetting::kMinSpeed;
    static constexpr double kMaximumRate = TempoSetting::kMaxSpeed;

    MediaPlayerService(PlayerController& controller, Window window, QString desktopEntry);
    ~MediaPlayerService() override;

    // Puts the player on `bus`. False when the bus is not connected or no name could
    // be had; the player works on without.
    bool publish(QDBusConnection bus);
    // The bus name taken, empty before publish.
    const QString& serviceName() const { return serviceName_; }

    // ---- what the two interfaces read and call (see media_player_adaptors.h) -----
    QString desktopEntry() const { return desktopEntry_; }
    void raise();
    void quit();

    QString playbackStatus() const;
    QVariantMap metadata() const;
    qlonglong position() const;
    double rate() const;
    // A rate of 0 pauses, as the interface asks; others go to the nearest tempo step
    // inside the range, and one that is not a finite number is ignored. Without a track
    // nothing changes.
    void setRate(double rate);
    double volume() const;
    void setVolume(double volume);
    bool canGoNext() const;
    bool canGoPrevious() const;
    bool canPlay() const;
    bool canSeek() const;

    void next();
    void previous();
    void pause();
    void playPause();
    void stop();
    void play();
    void seek(qlonglong offsetMicros);
    void setPosition(const QString& trackId, qlonglong positionMicros);
    void openUri(const QString& uri);

signals:
    // The position jumped (microseconds); the player adaptor relays it as Seeked.
    void seeked(qlonglong positionMicros);

private:
    QString trackId() const;
    QVariantMap playerProperties() const;
    void scheduleAnnouncement();
    void announceChanges();

    PlayerController& controller_;
    PlayerActions actions_;
    Window window_;
    const QString desktopEntry_;
    QDBusConnection bus_;
    QString serviceName_;
    // The id of the loaded track changes with every load, also of the same file.
    mutable TrackItemPtr identifiedTrack_;
    mutable quint64 trackSerial_ = 0;
    QVariantMap announced_;
    bool announcementPending_ = false;
    int volumeListener_ = 0;
};

}  // namespace orvanta
