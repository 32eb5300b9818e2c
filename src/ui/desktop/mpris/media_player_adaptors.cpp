/*
 * Offers the media player service on D-Bus through two adaptors, one for the application and one
 * for playback. Neither keeps playback state: apart from a few fixed values, property reads ask
 * the service each time. Method calls and property writes run inside guarded and are passed on to
 * the service, which decides what they do. In the other direction, the service's seeked signal
 * goes out as Seeked.
 */
#include "ui/desktop/mpris/media_player_adaptors.h"

#include "ui/desktop/mpris/media_player_service.h"
#include "utils/guard.h"

namespace orvanta {


// Qt looks for adaptors among the children of the registered object, so the service has to be the
// parent as well as the target of the calls.
MediaPlayerRootAdaptor::MediaPlayerRootAdaptor(MediaPlayerService& service)
    : QDBusAbstractAdaptor(&service), service_(service)
{
}

QString MediaPlayerRootAdaptor::identity() const
{
    return QStringLiteral("orvanta");
}

QString MediaPlayerRootAdaptor::desktopEntry() const
{
    return service_.desktopEntry();
}

QStringList MediaPlayerRootAdaptor::supportedUriSchemes() const
{
    return {QStringLiteral("file")};
}

// The media types of the offered formats, as the desktop entry lists them.
QStringList MediaPlayerRootAdaptor::supportedMimeTypes() const
{
    // Empty parts are skipped, so a list such as "a,b," yields two types and no blank one.
    return QString::fromLatin1(ORVANTA_MIME_TYPES).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// Qt exports slots under their C++ names, so the capitalised names here are what bus clients call;
// renaming one breaks them.
void MediaPlayerRootAdaptor::Raise()
{
    guarded([this] { service_.raise(); });
}

void MediaPlayerRootAdaptor::Quit()
{
    guarded([this] { service_.quit(); });
}

MediaPlayerPlayerAdaptor::MediaPlayerPlayerAdaptor(MediaPlayerService& service)
    : QDBusAbstractAdaptor(&service), service_(service)
{
    connect(&service, &MediaPlayerService::seeked, this, &MediaPlayerPlayerAdaptor::Seeked);
}

QString MediaPlayerPlayerAdaptor::playbackStatus() const
{
    return service_.playbackStatus();
}

QVariantMap MediaPlayerPlayerAdaptor::metadata() const
{
    return service_.metadata();
}

double MediaPlayerPlayerAdaptor::rate() const
{
    return service_.rate();
}

void MediaPlayerPlayerAdaptor::setRate(double rate)
{
    guarded([&] { service_.setRate(rate); });
}

double MediaPlayerPlayerAdaptor::minimumRate() const
{
    return MediaPlayerService::kMinimumRate;
}

double MediaPlayerPlayerAdaptor::maximumRate() const
{
    return MediaPlayerService::kMaximumRate;
}

double MediaPlayerPlayerAdaptor::volume() const
{
    return service_.volume();
}

void MediaPlayerPlayerAdaptor::setVolume(double volume)
{
    guarded([&] { service_.setVolume(volume); });
}

qlonglong MediaPlayerPlayerAdaptor::position() const
{
    return service_.position();
}

bool MediaPlayerPlayerAdaptor::canGoNext() const
{
    return service_.canGoNext();
}

bool MediaPlayerPlayerAdaptor::canGoPrevious() const
{
    return service_.canGoPrevious();
}

bool MediaPlayerPlayerAdaptor::canPlay() const
{
    return service_.canPlay();
}

bool MediaPlayerPlayerAdaptor::canSeek() const
{
    return service_.canSeek();
}

void MediaPlayerPlayerAdaptor::Next()
{
    guarded([this] { service_.next(); });
}

void MediaPlayerPlayerAdaptor::Previous()
{
    guarded([this] { service_.previous(); });
}

void MediaPlayerPlayerAdaptor::Pause()
{
    guarded([this] { service_.pause(); });
}

void MediaPlayerPlayerAdaptor::PlayPause()
{
    guarded([this] { service_.playPause(); });
}

void MediaPlayerPlayerAdaptor::Stop()
{
    guarded([this] { service_.stop(); });
}

void MediaPlayerPlayerAdaptor::Play()
{
    guarded([this] { service_.play(); });
}

// Offset is relative to the current position, and a negative one goes back.
void MediaPlayerPlayerAdaptor::Seek(qlonglong Offset)
{
    guarded([&] { service_.seek(Offset); });
}

// Position is absolute, unlike the offset of Seek. The track id goes along so that a request meant
// for an earlier track can be told apart.
void MediaPlayerPlayerAdaptor::SetPosition(const QDBusObjectPath& TrackId, qlonglong Position)
{
    guarded([&] { service_.setPosition(TrackId.path(), Position); });
}

void MediaPlayerPlayerAdaptor::OpenUri(const QString& Uri)
{
    guarded([&] { service_.openUri(Uri); });
}

}  // namespace orvanta
