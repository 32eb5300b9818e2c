/*
 * Translates between the player's controller and the D-Bus adaptors. Calls from the bus are
 * checked here, for a loaded track, a known length or a usable number, and then go to controller_
 * or actions_. In the other direction, a change in the controller queues one comparison of the
 * present properties with announced_, and the differences go out in a single signal. Construction
 * prepares the adaptors and listeners, but nothing is sent until publish has taken a bus name;
 * serviceName_ stays empty until then and serves as the test for it.
 */
#include "ui/desktop/mpris/media_player_service.h"

#include "ui/controllers/player_controller.h"
#include "ui/desktop/mpris/media_player_adaptors.h"
#include "utils/guard.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {

using std::chrono::microseconds;

constexpr char kPropertiesInterface[] = "org.freedesktop.DBus.Properties";

}  // namespace

MediaPlayerService::MediaPlayerService(PlayerController& controller, Window window, QString desktopEntry)
    : controller_(controller), actions_(controller), window_(std::move(window)),
      desktopEntry_(std::move(desktopEntry)), bus_(QString())
{
    // QtDBus looks for adaptors among the children of the exported object, so both must exist
    // before publish registers it. As children they are also deleted with the service.
    new MediaPlayerRootAdaptor(*this);
    new MediaPlayerPlayerAdaptor(*this);
    connect(&controller_, &PlayerController::changed, this, [this] { scheduleAnnouncement(); });
    connect(&controller_, &PlayerController::seeked, this,
            [this](microseconds position) { emit seeked(static_cast<qlonglong>(position.count())); });
    // Volume has its own listener besides the changed signal. The token is kept because the
    // destructor must remove this listener by hand, whereas Qt drops the two connections above
    // together with their context object.
    volumeListener_ = controller_.volume.addListener([this] { scheduleAnnouncement(); });
    announced_ = playerProperties();
}

MediaPlayerService::~MediaPlayerService()
{
    controller_.volume.removeListener(volumeListener_);
    // An empty name means that publish did not succeed, and then there is nothing to take off the
    // bus.
    if (!serviceName_.isEmpty()) {
        bus_.unregisterService(serviceName_);
        bus_.unregisterObject(QString::fromLatin1(kObjectPath));
    }
}

bool MediaPlayerService::publish(QDBusConnection bus)
{
    // The object is registered before the name, so that a client that reacts to the new name
    // already finds the object there.
    if (!bus.isConnected() || !bus.registerObject(QString::fromLatin1(kObjectPath), this, QDBusConnection::ExportAdaptors))
        return false;
    // The plain name is tried first. If it is taken, a process with pid 4711 asks for the same
    // name followed by ".instance4711".
    for (const QString& name : {QString::fromLatin1(kServiceName),
                                QStringLiteral("%1.instance%2").arg(QString::fromLatin1(kServiceName))
                                    .arg(QCoreApplication::applicationPid())}) {
        if (bus.registerService(name)) {
            bus_ = bus;
            serviceName_ = name;
            // A client that finds the new name reads the properties itself, so later signals need
            // to carry only what differs from this moment.
            announced_ = playerProperties();
            return true;
        }
    }
    // No name was available: the object registered above is withdrawn again, and serviceName_
    // stays empty.
    bus.unregisterObject(QString::fromLatin1(kObjectPath));
    return false;
}

void MediaPlayerService::raise()
{
    if (window_.raise)
        window_.raise();
}

void MediaPlayerService::quit()
{
    if (window_.quit)
        window_.quit();
}

// ---- properties ------------------------------------------------------------------

QString MediaPlayerService::trackId() const
{
    const TrackItemPtr& track = controller_.currentTrack();
    if (!track)
        return QString::fromLatin1(kNoTrack);
    // The id is made on demand: a pointer other than the remembered one counts as a new load and
    // raises the serial, so the first track gets /org/orvanta/track/1 and the next one 2. Asking
    // again for the same track gives the same id, which setPosition relies on.
    if (track != identifiedTrack_) {
        identifiedTrack_ = track;
        ++trackSerial_;
    }
    return QStringLiteral("/org/orvanta/track/%1").arg(trackSerial_);
}

QString MediaPlayerService::playbackStatus() const
{
    switch (controller_.playbackState.value()) {
    case AudioPlaybackState::playing: return QStringLiteral("Playing");
    case AudioPlaybackState::paused: return QStringLiteral("Paused");
    case AudioPlaybackState::stopped: break;
    }
    return QStringLiteral("Stopped");
}

QVariantMap MediaPlayerService::metadata() const
{
    // The track id is present even with nothing loaded, then as the kNoTrack path. It is wrapped
    // as an object path because a plain string would go out with a different D-Bus type.
    QVariantMap map{{QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(trackId()))}};
    const TrackItemPtr& track = controller_.currentTrack();
    if (!track)
        return map;
    map.insert(QStringLiteral("xesam:title"), track->name);
    map.insert(QStringLiteral("xesam:url"), QUrl::fromLocalFile(track->path).toString(QUrl::FullyEncoded));
    // While the length is unknown the entry is left out instead of being sent as 0. Once it is
    // known, the map differs from the announced one and Metadata goes out again.
    if (const std::optional<microseconds>& length = controller_.duration.value())
        map.insert(QStringLiteral("mpris:length"), static_cast<qlonglong>(length->count()));
    return map;
}

qlonglong MediaPlayerService::position() const
{
    return static_cast<qlonglong>(controller_.position.value().count());
}

double MediaPlayerService::rate() const
{
    return controller_.tempo.value().speed;
}

void MediaPlayerService::setRate(double rate)
{
    if (!std::isfinite(rate))
        return;
    // Zero has to be caught before setSpeed, because it is a request to pause and not a speed.
    if (rate == 0.0)
        actions_.pauseIfPlaying();
    else
        controller_.setSpeed(rate);
}

double MediaPlayerService::volume() const
{
    return controller_.volume.value();
}

void MediaPlayerService::setVolume(double volume)
{
    // Out-of-range requests are cut to the limits: 1.5 becomes 1.0 and -0.2 becomes 0.0.
    controller_.setVolume(std::clamp(volume, 0.0, 1.0));
}

bool MediaPlayerService::canGoNext() const
{
    return actions_.canGoNext();
}

bool MediaPlayerService::canGoPrevious() const
{
    return actions_.canGoPrevious();
}

bool MediaPlayerService::canPlay() const
{
    return actions_.hasTrack();
}

bool MediaPlayerService::canSeek() const
{
    // seek and setPosition test this first, and that is what allows them to dereference the
    // duration without a check of their own.
    return actions_.hasTrack() && controller_.duration.value().has_value();
}

QVariantMap MediaPlayerService::playerProperties() const
{
    // The keys must match the property names in the player adaptor, since they go out unchanged in
    // PropertiesChanged.
    return {
        {QStringLiteral("PlaybackStatus"), playbackStatus()},
        {QStringLiteral("Metadata"), metadata()},
        {QStringLiteral("Rate"), rate()},
        {QStringLiteral("Volume"), volume()},
        {QStringLiteral("CanGoNext"), canGoNext()},
        {QStringLiteral("CanGoPrevious"), canGoPrevious()},
        {QStringLiteral("CanPlay"), canPlay()},
        {QStringLiteral("CanPause"), canPlay()},
        {QStringLiteral("CanSeek"), canSeek()},
    };
}

// Changes come in bursts (a load changes the track, the state and the length one after
// another); they are announced together once the burst is over.
void MediaPlayerService::scheduleAnnouncement()
{
    if (announcementPending_)
        return;
    // Further changes find the flag set and return, so three changes during one load lead to one
    // queued call, which reads the values as they are by then.
    announcementPending_ = true;
    QMetaObject::invokeMethod(this, guard([this] { announceChanges(); }), Qt::QueuedConnection);
}

void MediaPlayerService::announceChanges()
{
    // Cleared before the values are read, so that a change arriving from here on queues a new
    // announcement instead of being lost.
    announcementPending_ = false;
    const QVariantMap now = playerProperties();
    QVariantMap changed;
    for (auto property = now.cbegin(); property != now.cend(); ++property) {
        // A key missing from announced_ yields an invalid QVariant, which differs from a real
        // value and so counts as changed.
        if (announced_.value(property.key()) != property.value())
            changed.insert(property.key(), property.value());
    }
    // Updated even when nothing can be sent, so that the comparison base follows the player before
    // it is published too.
    announced_ = now;
    if (changed.isEmpty() || serviceName_.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kObjectPath),
                                                     QString::fromLatin1(kPropertiesInterface),
                                                     QStringLiteral("PropertiesChanged"));
    // The signal carries the interface, the new values and a list of names without values. That
    // last list is empty because the new value is sent with each changed name.
    signal << QString::fromLatin1(kPlayerInterface) << changed << QStringList();
    bus_.send(signal);
}

// ---- calls -----------------------------------------------------------------------

void MediaPlayerService::next()
{
    actions_.goNext();
}

void MediaPlayerService::previous()
{
    actions_.goPrevious();
}

void MediaPlayerService::pause()
{
    actions_.pauseIfPlaying();
}

void MediaPlayerService::playPause()
{
    if (actions_.hasTrack())
        actions_.playPause();
}

void MediaPlayerService::stop()
{
    if (actions_.hasTrack())
        controller_.stop();
}

void MediaPlayerService::play()
{
    if (actions_.hasTrack())
        actions_.playUnlessPlaying();
}

// Past the end counts as Next; before the start as the start.
void MediaPlayerService::seek(qlonglong offsetMicros)
{
    if (!canSeek())
        return;
    const microseconds target = controller_.position.value() + microseconds{offsetMicros};
    // In a track of 180 s at 170 s, an offset of +15 s gives 185 s and goes to the next track,
    // while +10 s lands exactly on the end and is still a seek.
    if (target > *controller_.duration.value()) {
        actions_.goNext();
        return;
    }
    actions_.seekBy(microseconds{offsetMicros});
}

// Only for the loaded track and a position within it; anything else is ignored.
void MediaPlayerService::setPosition(const QString& trackId, qlonglong positionMicros)
{
    // The id check drops a late request: if the client saw track 4 and track 5 has been loaded
    // since, the ids differ and the new track is left alone.
    if (!canSeek() || trackId != this->trackId())
        return;
    const microseconds target{positionMicros};
    if (target < microseconds{0} || target > *controller_.duration.value())
        return;
    controller_.seek(target);
}

void MediaPlayerService::openUri(const QString& uri)
{
    const QUrl url(uri);
    if (url.isLocalFile())
        controller_.openFromOutside({url.toLocalFile()});
}

}  // namespace orvanta
